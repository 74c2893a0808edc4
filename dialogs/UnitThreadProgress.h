#pragma once
// TFormThreadProgress, "処理中...": waits for the thread of a synchronous
// operation, polling it every 500 ms. Closes with 1 when the thread ended on
// its own, with 2 when the user pressed "停止(&S)" (once the thread has
// really ended) or closed the window. Over an archiver's work (a watch that
// tells its progress) it shows how far the work is, looks every 100 ms, and
// Esc and the close box stop it as the button does: the window stays until
// the work has ended, so that nothing of it goes on unseen.
#include "controls/DialogForm.h"
#include "foundation/UserQuestions.h"

class QLabel;
class QPushButton;
class QTimer;

class TFormThreadProgress : public DialogForm {
    Q_OBJECT
public:
    TFormThreadProgress(QWidget* owner, const ThreadProgressWatch& thread);

    QLabel* LabelProgress = nullptr; // only over an archiver's work
    QPushButton* ButtonStop;
    QTimer* Timer1;

    void Timer1Timer();
    void ButtonStopClick();

public slots:
    void reject() override;

private:
    void ShowProgress();

    ThreadProgressWatch Thread;
    bool StopRequested = false;
};
