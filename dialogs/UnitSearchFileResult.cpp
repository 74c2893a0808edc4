#include "dialogs/UnitSearchFileResult.h"

#include "controls/WindowPlacement.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormSearchFileResult::TFormSearchFileResult(QWidget* owner, kelnor::TFileListView* targetList)
    : TFormSearchFileResult(owner, FileListTargetOf(targetList))
{
}

TFormSearchFileResult::TFormSearchFileResult(QWidget* owner, FileListTarget target)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), TargetList(std::move(target))
{
    setObjectName(QStringLiteral("FormSearchFileResult"));
    setWindowTitle(QStringLiteral("FormSearchFileResult"));
    // FormClose: a closed result window deletes itself.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(492, 199);

    ListBoxFiles = new QListWidget(this);
    ListBoxFiles->setObjectName(QStringLiteral("ListBoxFiles"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    ButtonClose = new QPushButton(QStringLiteral("Close"), Panel1);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    connect(ButtonClose, &QPushButton::clicked, this, &TFormSearchFileResult::ButtonCloseClick);
    connect(ListBoxFiles, &QListWidget::itemClicked, this,
            &TFormSearchFileResult::ListBoxFilesClick);

    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addStretch();
    panelLayout->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListBoxFiles);
    layout->addWidget(Panel1);

    if (owner)
        CentreFormOn(this, owner->window()->frameGeometry());
}

void TFormSearchFileResult::SetLines(const QString& text)
{
    ListBoxFiles->clear();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A text ending in a line break has no empty last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ListBoxFiles->addItems(lines);
}

void TFormSearchFileResult::ListBoxFilesClick()
{
    QListWidgetItem* item = ListBoxFiles->currentItem();
    if (!item)
        return;
    // The pane whose list this was may have been closed since.
    if (!TargetList.Alive() || !TargetList.GoToFile)
        return;
    TargetList.GoToFile(item->text());
}

void TFormSearchFileResult::ButtonCloseClick()
{
    close();
}

void TFormSearchFileResult::keyPressEvent(QKeyEvent* event)
{
    // The Close button is the cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
