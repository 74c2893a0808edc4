#pragma once
// Every question the program asks the user goes through UserQuestions: the
// window layer installs the real dialogs, tests install a fake, so no test
// ever blocks on a modal window and the logic layers never include a widget.
//
// Questions are asked on the GUI thread only. A worker thread reaches them
// through its synchronous call (TFileOperationThread), never directly.
// Answers are the modal results of foundation/ModalResult.h.
//
// Every question has a default that answers Cancel (or "nothing chosen"), so a
// question added here later needs no change in the existing fakes, and a
// program without installed dialogs refuses rather than guesses.
#include "platform/FindFile.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace platform {
class Event;
}

// The copy-conflict dialog: an entry is about to be copied or moved onto an
// existing name.
struct CopyConflictQuestion {
    platform::FindData Source;      // the entry being copied
    platform::FindData Dest;        // the existing destination
    QString NewName;                // in: the destination's name; out: the name typed
    int ConfrictMode = 0;           // in: the preset choice; out: the chosen one (0..3)
    // The asking worker's stop request, or null. Once it is set the dialog
    // closes by itself with Cancel, so a stopped worker is never left waiting.
    const platform::Event* Cancel = nullptr;
};

// What the run-now-or-queue window answered.
struct ThreadAddAnswer {
    int ModalResult = 2;            // 1 OK; 2 closed (or the queue became empty)
    int Mode = 0;                   // 0 "即実行", 1 "スレッドキュー登録"
    // Identity of the thread in the first selected row (as the thread list
    // shows it), 0 when no row is selected. An identity and not a queue
    // position, because the queue may shift while the window is open.
    std::uint32_t SelectedThreadId = 0;
};

// What the progress window watches: the thread's state (0 waiting, 1 running,
// 2 ended) and how to ask it to stop.
struct ThreadProgressWatch {
    std::function<int()> State;
    std::function<void()> Stop;
};

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoCancelYesToAll };
enum class MsgIcon { None, Information, Question, Warning, Error };

class UserQuestions {
public:
    virtual ~UserQuestions() = default;

    // A message box; the result is the button's modal result (Cancel also
    // for closing the box).
    virtual int MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon);

    // "同名のファイルが存在します。": 6 this conflict, 14 this and every later
    // one, 2 abandon the operation. On 6 and 14 q.ConfrictMode and q.NewName
    // hold the choice.
    virtual int AskCopyConflict(CopyConflictQuestion& q);

    // "読取専用です。\n削除しますか？\n\n" + name: 6 yes, 7 no, 2 cancel,
    // 14 yes to all. cancel as in CopyConflictQuestion.
    virtual int AskDeleteReadOnly(const QString& name, const platform::Event* cancel);

    // "スレッド追加管理": where a new operation goes while others are queued.
    virtual ThreadAddAnswer AskThreadAdd();

    // "処理中...": waits for a synchronous operation's thread; 1 when it ended
    // on its own, 2 when the user stopped it or closed the window.
    virtual int ShowThreadProgress(const ThreadProgressWatch& watch);
};

// The questions in use. Never null: without an installed implementation a
// default one answers Cancel to everything.
UserQuestions& Questions();

// Installs q (not owned; null restores the default) and returns the previous
// one. For the main window at start-up and for tests.
UserQuestions* SetQuestions(UserQuestions* q);
