#pragma once
// TFormThreadProgress, "処理中...": waits for the thread of a synchronous
// operation, polling it every 500 ms. Closes with 1 when the thread ended on
// its own, with 2 when the user pressed "停止(&S)" (once the thread has
// really ended) or closed the window.
#include "controls/DialogForm.h"
#include "foundation/UserQuestions.h"

class QPushButton;
class QTimer;

class TFormThreadProgress : public DialogForm {
    Q_OBJECT
public:
    TFormThreadProgress(QWidget* owner, const ThreadProgressWatch& thread);

    QPushButton* ButtonStop;
    QTimer* Timer1;

    void Timer1Timer();
    void ButtonStopClick();

private:
    ThreadProgressWatch Thread;
    bool StopRequested = false;
};
