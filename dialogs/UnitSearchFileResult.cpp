/*
 * Shows a search's hits in a window that stays on top and sends each chosen hit to a file list.
 * HitList reports a row when Enter is pressed or a key moves the current row, and clicks reach
 * ListBoxFilesClick. Both paths go through GoTo, which reads the row's path and calls the target's
 * GoToFile only while the target is alive. Escape or the Close button closes the window, and the
 * window then deletes itself.
 */
#include "dialogs/UnitSearchFileResult.h"

#include "controls/WindowPlacement.h"
#include "foundation/widgets/OneLineNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The path a row stands for; its text may show it with marks.
constexpr int kPathRole = Qt::UserRole;

// A key that moves to another hit goes to it as a click does, and Enter
// goes to the hit the cursor is on.
class HitList : public QListView {
public:
    HitList(QWidget* parent, std::function<void(const QModelIndex&)> goTo)
        : QListView(parent), goTo_(std::move(goTo))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter with no modifier except the keypad one goes to the current row; Enter with any
        // other modifier is passed to the list.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier)) {
            goTo_(currentIndex());
            event->accept();
            return;
        }
        // A persistent index remembers the row from before the key, so any key that moves the
        // cursor goes to the new hit and other keys go nowhere.
        const QPersistentModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex() != before)
            goTo_(currentIndex());
    }

private:
    std::function<void(const QModelIndex&)> goTo_;
};

} // namespace

// Wraps the file list view into a FileListTarget and hands over to the other constructor.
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

    ListBoxFiles = new HitList(this, [this](const QModelIndex& row) { GoTo(row); });
    ListBoxFiles->setObjectName(QStringLiteral("ListBoxFiles"));
    rows_ = ShowOneLineRows(ListBoxFiles);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    ButtonClose = new QPushButton(QStringLiteral("Close"), Panel1);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    connect(ButtonClose, &QPushButton::clicked, this, &TFormSearchFileResult::ButtonCloseClick);
    connect(ListBoxFiles, &QListView::clicked, this, &TFormSearchFileResult::ListBoxFilesClick);

    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addStretch();
    panelLayout->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListBoxFiles);
    layout->addWidget(Panel1);

    // Without an owner, the window keeps its default position.
    if (owner)
        CentreFormOn(this, owner->window()->frameGeometry());
}

void TFormSearchFileResult::SetLines(const QStringList& paths)
{
    rows_->Show(paths);
}

void TFormSearchFileResult::ListBoxFilesClick()
{
    GoTo(ListBoxFiles->currentIndex());
}

void TFormSearchFileResult::GoTo(const QModelIndex& row)
{
    // An invalid row, as from Enter on an empty list, is ignored.
    if (!row.isValid())
        return;
    // The pane whose list this was may have been closed since.
    if (!TargetList.Alive() || !TargetList.GoToFile)
        return;
    // The path is read from kPathRole rather than from the row text.
    TargetList.GoToFile(row.data(kPathRole).toString());
}

void TFormSearchFileResult::ButtonCloseClick()
{
    close();
}

void TFormSearchFileResult::keyPressEvent(QKeyEvent* event)
{
    // The Close button is the cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Closing deletes the window because of WA_DeleteOnClose.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
