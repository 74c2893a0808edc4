#include "dialogs/UnitThreadProgress.h"

#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFormThreadProgress::TFormThreadProgress(QWidget* owner, const ThreadProgressWatch& thread)
    : DialogForm(owner), Thread(thread)
{
    setObjectName(QStringLiteral("FormThreadProgress"));
    setWindowTitle(QStringLiteral("処理中..."));
    resize(251, 71);

    ButtonStop = new QPushButton(QStringLiteral("停止(&S)"), this);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStop->setFixedSize(153, 33);
    ButtonStop->setDefault(true);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormThreadProgress::ButtonStopClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ButtonStop, 0, Qt::AlignCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFormThreadProgress::Timer1Timer);
    Timer1->start();
}

void TFormThreadProgress::Timer1Timer()
{
    // Anything but running is the end, also a thread that never started.
    if (Thread.State() != ThreadRunning)
        SetModalResult(StopRequested ? mr::Cancel : mr::Ok);
}

void TFormThreadProgress::ButtonStopClick()
{
    StopRequested = true;
    Thread.Stop();
}
