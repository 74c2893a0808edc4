#pragma once
// TFormThreadAdd, "スレッド追加管理": asked when an operation is added while
// others are queued. "即実行" starts it at once; "スレッドキュー登録" makes it
// wait behind the chain of the thread selected in the embedded list. The
// dialog closes itself (Cancel) when the queue becomes empty.
#include "controls/DialogForm.h"

#include <cstdint>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class RadioGroup;
class TFrameOperationThreads;

class TFormThreadAdd : public DialogForm {
    Q_OBJECT
public:
    explicit TFormThreadAdd(QWidget* owner = nullptr);

    QPlainTextEdit* Memo1;
    RadioGroup* RadioGroupMode;
    QWidget* Panel2;
    TFrameOperationThreads* Frame; // mode 1, owned by the dialog
    QPushButton* ButtonOk;

    void RadioGroupModeClick();
};
