#include "dialogs/UnitSearchFileResult.h"

#include "controls/WindowPlacement.h"
#include "foundation/Log.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The path a row stands for; its text may show it with marks.
constexpr int kPathRole = Qt::UserRole;
} // namespace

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

void TFormSearchFileResult::SetLines(const QStringList& paths)
{
    ListBoxFiles->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(OneLineName(path), ListBoxFiles);
        item->setData(kPathRole, path);
    }
}

void TFormSearchFileResult::ListBoxFilesClick()
{
    QListWidgetItem* item = ListBoxFiles->currentItem();
    if (!item)
        return;
    // The pane whose list this was may have been closed since.
    if (!TargetList.Alive() || !TargetList.GoToFile)
        return;
    TargetList.GoToFile(item->data(kPathRole).toString());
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
