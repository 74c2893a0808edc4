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
#include "foundation/ColorText.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "foundation/ModalResult.h"
#include "platform/FindFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace platform {
class Event;
}
class TLog1;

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

// The run-now-or-queue window's choice.
inline constexpr int ThreadAddRunNow = 0; // "即実行"
inline constexpr int ThreadAddQueue = 1;  // "スレッドキュー登録"

// What the run-now-or-queue window answered.
struct ThreadAddAnswer {
    int ModalResult = mr::Cancel;   // mr::Ok; mr::Cancel when closed (or the queue became empty)
    int Mode = ThreadAddRunNow;
    // Identity of the thread in the first selected row (as the thread list
    // shows it), 0 when no row is selected. An identity and not a queue
    // position, because the queue may shift while the window is open.
    std::uint32_t SelectedThreadId = 0;
};

// A queued thread's state, as the progress window and the thread list see it.
inline constexpr int ThreadWaiting = 0;
inline constexpr int ThreadRunning = 1;
inline constexpr int ThreadEnded = 2; // ended, or dropped before its start

// What the progress window watches: the thread's state (ThreadWaiting,
// ThreadRunning, ThreadEnded) and how to ask it to stop. A work of the
// window's own (foundation/WindowWork.h) also tells how far it is
// (Progress: what it is on, on one line, the counts on the next), and there
// the window's Esc and close stop it as the button does: the window stays
// until the work has ended.
struct ThreadProgressWatch {
    std::function<int()> State;
    std::function<void()> Stop;
    std::function<QString()> Progress = {};
    // A work of the window's own: waits up to ms (negative: to the end) for the end
    // without looking again and again; true once it has ended.
    std::function<bool(int ms)> Wait = {};
};

// The modify dialog of one entry. The date and time edits come back as the
// user typed them: the caller converts them and reports a text that is no
// number.
struct ModifyQuestion {
    QString Name;                    // in: the entry's name; out: the name edit
    std::uint32_t Attributes = 0;    // in: the entry's bits; out: the four boxes (0x20, 0x02, 0x01, 0x04)
    std::array<int, 6> DateTime{};   // in: local year, month, day, hour, minute, second
    bool DateChanged = false;        // out: "現在の日付" or "任意" was pressed
    std::array<QString, 6> DateTexts; // out: the six edits, same order
    bool AttribChanged = false;      // out: an attribute box was clicked
    bool NameChanged = false;        // out: the name edit was edited
};

// The bulk-modify dialog's answer. DateTexts as in ModifyQuestion.
struct ModifyAllQuestion {
    bool DateChanged = false;
    std::array<QString, 6> DateTexts;
    bool AttribChanged = false;      // at least one attribute box is not grayed
    std::uint32_t AttribSet = 0;     // checked boxes
    std::uint32_t AttribClear = 0;   // unchecked boxes
    bool ChgFName = false;           // rename by Rule
    ModifyAllParams Rule;
    bool SubDir = false;
    bool ExecFile = false;
    bool ExecDir = false;
};

// The hash dialog: the algorithms to offer and the chosen one.
struct HashQuestion {
    QStringList HashTypes;           // in: in the library's order
    int ItemIndex = -1;              // in: preselected item, -1 none
    QString HashType;                // out: the chosen text
    QStringList VerifyValues;        // out: the expected values, one per line, when asked to compare
};

// A file dialog: which file, and for saving in which of the offered forms.
struct FileQuestion {
    QString Caption;        // empty: the dialog's own
    QString FileName;       // in: the proposed name or path; out: the chosen path
    QStringList Filters;    // "html形式(*.html)": a caption with its patterns
    int FilterIndex = 0;    // in: the filter offered first; out: the one chosen
};

// A password for an encrypted archive, or for one about to be made.
struct PasswordQuestion {
    QString Archive;        // in: the archive's file name
    bool NewArchive = false; // in: the password encrypts a new archive
    QString Password;       // out
};

// The archive-creation dialog: the archive's name, the archiver and its
// option and self-extracting switches.
struct PackQuestion {
    QString FileName;  // in: the proposed name; out: the name left in the dialog
    QString DllName;   // out
    QString PackOption;
    QString SfxOption;
};

// The MP3 encoding of the pack command: the files in order, each logged as
// an item of Log.
struct EncodeMp3Question {
    QString Options;         // the mp3 page's "NAME=VALUE" comma text
    QStringList InputFiles;  // full paths
    QStringList OutputFiles; // full paths, same count
    TLog1* Log = nullptr;
};

// A font picker that offers a name and a size only (no colour, underline
// or strike-out).
struct FontQuestion {
    QString Name; // in: the preset; out: the chosen family
    int Size = 0; // in: the preset in points; out: the chosen size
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
    // The same before a read-only folder is moved whole, where the move
    // wants the folder's write bit: "読取専用です。\n移動しますか？\n\n" + name.
    virtual int AskMoveReadOnly(const QString& name, const platform::Event* cancel);

    // "スレッド追加管理": where a new operation goes while others are queued.
    virtual ThreadAddAnswer AskThreadAdd();

    // "処理中...": waits for a synchronous operation's thread; 1 when it ended
    // on its own, 2 when the user stopped it or closed the window.
    virtual int ShowThreadProgress(const ThreadProgressWatch& watch);
    // The same window over a work of the window's own (an archiver's call, a
    // pane's FTP connect and listing), which runs on a thread of its own
    // meanwhile (foundation/WindowWork.h); it shows watch.Progress. 1
    // when the work ended on its own, 2 when the user asked it to stop (the
    // work has ended by then, or is told to stop when this returns). The
    // base waits for the end without a window and answers 1: the work was
    // asked for, and runs to its end as it did before there was a window.
    virtual int ShowWorkProgress(const ThreadProgressWatch& watch);

    // The modify, bulk-modify and hash dialogs: 1 (OK) with the answer in q,
    // anything else cancels. AskModifyAll throws Exception when a number
    // field of the rename page is no integer.
    virtual int AskModify(ModifyQuestion& q);
    virtual int AskModifyAll(ModifyAllQuestion& q);
    virtual int AskHash(HashQuestion& q);

    // True with q.FileName and q.FilterIndex set; false when cancelled. An
    // existing file is replaced only after the user has confirmed it.
    virtual bool AskSaveFile(FileQuestion& q);
    // An existing file to open: true with its path in q.FileName.
    virtual bool AskOpenFile(FileQuestion& q);
    // 1 (OK) with the password in q; anything else cancels. The password
    // is never logged or shown.
    virtual int AskPassword(PasswordQuestion& q);
    // 1 (OK) with the choice in q; anything else cancels. Throws Exception
    // "Support Packer is Nothing _|￣|○" when no archiver can pack.
    virtual int AskPack(PackQuestion& q);
    // 1 every file encoded, 2 cancelled, 3 an encoder error (logged). Throws
    // EConvertError for a malformed number in the options and OsError when
    // the encoder cannot be loaded; the base answers 2.
    virtual int AskEncodeMp3(EncodeMp3Question& q);
    // The FTP transfer options: 1 (OK) with the chosen mode (0 binary, 1
    // ASCII, 2 by extension) in transferMode, which comes in as the
    // connection's; anything else cancels the transfer.
    virtual int AskFtpTransferMode(int& transferMode);
    // The FTP modify and bulk-modify dialogs: 1 (OK) with the answer in q.
    virtual int AskFtpModify(FtpModifyQuestion& q);
    virtual int AskFtpModifyAll(FtpModifyAllQuestion& q);
    // An upload whose server will not take the new file through a hidden
    // name first: store it straight onto the existing remote path, which a
    // broken transfer leaves cut? 6 yes, 7 no (keep the server's file), 14
    // yes for every later such file, 2 abandon the operation. cancel as in
    // CopyConflictQuestion.
    virtual int AskFtpStoreInPlace(const QString& path, const platform::Event* cancel);
    // The font and colour pickers: true with the choice in q or color
    // (0x00BBGGRR), false (unchanged) when cancelled.
    virtual bool AskFont(FontQuestion& q);
    virtual bool AskColor(TColor& color);
};

// The questions in use. Never null: without an installed implementation a
// default one answers Cancel to everything.
UserQuestions& Questions();

// Installs q (not owned; null restores the default) and returns the previous
// one. For the main window at start-up and for tests.
UserQuestions* SetQuestions(UserQuestions* q);
