#include "dialogs/UnitThreadProgress.h"

#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Room for a path and its counts beside the stop button.
constexpr int kProgressWidth = 460;

} // namespace

TFormThreadProgress::TFormThreadProgress(QWidget* owner, const ThreadProgressWatch& thread)
    : DialogForm(owner), Thread(thread)
{
    setObjectName(QStringLiteral("FormThreadProgress"));
    setWindowTitle(QStringLiteral("処理中..."));
    resize(251, 71);

    auto* layout = new QVBoxLayout(this);
    if (Thread.Progress) {
        LabelProgress = new QLabel(this);
        LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
        LabelProgress->setFixedWidth(kProgressWidth);
        LabelProgress->setTextFormat(Qt::PlainText);
        layout->addWidget(LabelProgress);
    }
    ButtonStop = new QPushButton(QStringLiteral("停止(&S)"), this);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStop->setFixedSize(153, 33);
    ButtonStop->setDefault(true);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormThreadProgress::ButtonStopClick);
    layout->addWidget(ButtonStop, 0, Qt::AlignCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // An archiver's work is often one short call after another: looked at
    // more often, its window goes as soon as each has ended.
    Timer1->setInterval(Thread.Progress ? 100 : 500);
    connect(Timer1, &QTimer::timeout, this, &TFormThreadProgress::Timer1Timer);
    Timer1->start();
    ShowProgress();
}

void TFormThreadProgress::Timer1Timer()
{
    // Anything but running is the end, also a thread that never started.
    if (Thread.State() != ThreadRunning) {
        SetModalResult(StopRequested ? mr::Cancel : mr::Ok);
        return;
    }
    ShowProgress();
}

void TFormThreadProgress::ButtonStopClick()
{
    StopRequested = true;
    Thread.Stop();
    if (LabelProgress != nullptr)
        ButtonStop->setEnabled(false);
}

void TFormThreadProgress::reject()
{
    if (LabelProgress == nullptr) {
        DialogForm::reject();
        return;
    }
    if (!StopRequested)
        ButtonStopClick();
}

void TFormThreadProgress::ShowProgress()
{
    if (LabelProgress == nullptr)
        return;
    // Each line cut in its middle: a long path keeps its start and its name.
    const QFontMetrics metrics(LabelProgress->font());
    QStringList lines = Thread.Progress().split(u'\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, kProgressWidth);
    LabelProgress->setText(lines.join(u'\n'));
}
