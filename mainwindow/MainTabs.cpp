// The window's tab sets: the frames of each side, switching, adding and
// removing tabs.
#include "mainwindow/UnitMain.h"

#include "filelist/FileListView.h"
#include "foundation/Log.h"
#include "mainwindow/ContextMenuActions.h"
#include "mainwindow/TabSet.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>

#include <functional>

namespace {

// The Menu key's context-menu event, which the window system sends ahead of
// the key itself: it runs the context-menu action rather than the mouse's
// pop-up.
class MenuKeyFilter : public QObject {
public:
    MenuKeyFilter(QObject* parent, std::function<void(const QPoint&)> run) : QObject(parent), run_(std::move(run)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::ContextMenu)
            return false;
        auto* menu = static_cast<QContextMenuEvent*>(e);
        if (menu->reason() != QContextMenuEvent::Keyboard)
            return false;
        run_(menu->globalPos());
        return true;
    }

private:
    std::function<void(const QPoint&)> run_;
};

const QString kFrameLeft = QStringLiteral("FrameFileListLeft");
const QString kFrameRight = QStringLiteral("FrameFileListRight");

// The file-list context menu of every pane.
const char* const kFrameContextActions[] = {
    "ActionOpen",   "ActionExtRun",  "ActionCopy",    "ActionCopyPreOption", "ActionMove",
    "ActionMovePreOption", "ActionDelete", "ActionDeletePreOption", "ActionMakeDir", "ActionMakeFile",
    "ActionUnPack", "ActionPack",    "ActionCalcDir", "ActionHash",          "ActionContextMenu"};

} // namespace

void TFormMain::CreatePaneFrames(int leftCount, int rightCount)
{
    CreateFrames(TabSetLeft, PanelLeft, kFrameLeft, leftCount);
    CreateFrames(TabSetRight, PanelRight, kFrameRight, rightCount);
}

void TFormMain::CreateFrames(TTabSet* tabs, QWidget* panel, const QString& prefix, int count)
{
    count = std::clamp(count, 1, 5);
    for (int i = 0; i < count; ++i) {
        TFrameFileList* f = NewFrame(tabs, panel, prefix + QString::number(i), i);
        tabs->AddTab(QStringLiteral("*"), f);
    }
    tabs->SetTabIndex(0);
}

TFrameFileList* TFormMain::NewFrame(TTabSet* tabs, QWidget*, const QString& name, int tag)
{
    QList<QAction*> contextActions;
    for (const char* n : kFrameContextActions)
        if (TVeskAction* a = Action(n))
            contextActions << a;
    auto* f = new TFrameFileList(tabs->Stack(), contextActions);
    f->setObjectName(name);
    f->Tag = tag;
    f->DefaultFolder = ProgramFolder();
    f->OnPathChanged = [this](TFrameFileList* frame) { OnFramePathChanged(frame); };
    f->OnPushPathHistory = [this](const QString& path) { AddPathHistory(path); };
    f->OnSelectionChanged = [this](bool anySelected) { SetFileActionsEnabled(anySelected); };
    // The right mouse button opens the context menu of the entries.
    f->FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(f->FileList, &QWidget::customContextMenuRequested, f, [this, f](const QPoint& at) {
        Guard([&] {
            contextMenu_->PopupFor(f, f->FileList->viewport()->mapToGlobal(at),
                                   TContextMenuActions::PopupCause::Mouse);
        });
    });
    auto* menuKey = new MenuKeyFilter(f, [this, f](const QPoint& at) {
        Guard([&] { contextMenu_->PopupFor(f, at, TContextMenuActions::PopupCause::Key); });
    });
    f->FileList->installEventFilter(menuKey);
    f->FileList->viewport()->installEventFilter(menuKey);
    f->OnOpen = [this] {
        if (TVeskAction* open = Action("ActionOpen"))
            open->trigger();
    };
    f->SetActive(false);
    tabs->Stack()->addWidget(f);
    return f;
}

void TFormMain::ApplyTabColours(bool boost, const QColor& selected, const QColor& unselected)
{
    // The key colour paints nothing, so the glass shows through the tab.
    auto css = [](const QColor& c) {
        return c == GlassKeyColor() || c.alpha() == 0 ? QStringLiteral("transparent") : c.name();
    };
    const QString sheet =
        boost ? QStringLiteral("QTabBar::tab { color: white; background: transparent; padding: 2px 8px; }"
                               "QTabBar::tab:selected { background: #808080; }")
              : QStringLiteral("QTabBar::tab { background: %1; padding: 2px 8px; border: 1px solid #a0a0a0; }"
                               "QTabBar::tab:selected { background: %2; }")
                    .arg(css(unselected), css(selected));
    for (TTabSet* tabs : {TabSetLeft, TabSetRight})
        tabs->Bar()->setStyleSheet(sheet);
}

void TFormMain::TabSetChange(TTabSet* tabs, int newIndex)
{
    if (TFrameFileList* f = tabs->Frame(newIndex)) {
        f->SetActive(true);
        tabs->Stack()->setCurrentWidget(f);
    }
    const int old = tabs->TabIndex();
    if (old != newIndex && old >= 0)
        if (TFrameFileList* f = tabs->Frame(old))
            f->SetActive(false);
}

void TFormMain::ActionListTabMove(int delta)
{
    TTabSet* tabs = ActiveTabSet();
    if (!tabs || tabs->Count() == 0)
        return;
    tabs->SetTabIndex((tabs->TabIndex() + delta + tabs->Count()) % tabs->Count());
    UpdateCaption();
}

TTabSet* TFormMain::ActiveTabSet(QWidget** panel, QString* prefix)
{
    if (PanelLeft->isEnabled()) {
        if (panel)
            *panel = PanelLeft;
        if (prefix)
            *prefix = kFrameLeft;
        return TabSetLeft;
    }
    if (PanelRight->isEnabled()) {
        if (panel)
            *panel = PanelRight;
        if (prefix)
            *prefix = kFrameRight;
        return TabSetRight;
    }
    return nullptr;
}

void TFormMain::ActionNewTabExecute()
{
    QWidget* panel = nullptr;
    QString prefix;
    TTabSet* tabs = ActiveTabSet(&panel, &prefix);
    if (!tabs)
        return;
    const int n = tabs->Count();
    TFrameFileList* f = NewFrame(tabs, panel, prefix + QString::number(n), n);
    tabs->AddTab(QStringLiteral("*"), f);
    f->ApplyConfig(true, false);
    // A new tab starts in the program's folder, as a first start does.
    try {
        f->FileList->SetPath(ProgramFolder() + QLatin1Char('*'));
    } catch (const Exception&) {
        // The tab stays empty; the list reported why.
    }
    tabs->SetTabIndex(tabs->Count() - 1);
    UpdateCaption();
}

void TFormMain::ActionDelTabExecute()
{
    QWidget* panel = nullptr;
    QString prefix;
    TTabSet* tabs = ActiveTabSet(&panel, &prefix);
    if (!tabs)
        return;
    if (tabs->Count() <= 1)
        throw Exception(QStringLiteral("これ以上タブを削除することは出来ません"));
    TFrameFileList* del = GetActiveFrame();
    del->setObjectName(QStringLiteral("del_frame"));
    const int index = tabs->TabIndex();
    tabs->SetTabIndex(index > 0 ? index - 1 : index + 1);
    for (int i = del->Tag + 1; i < tabs->Count(); ++i) {
        TFrameFileList* f = tabs->Frame(i);
        f->Tag = i - 1;
        f->setObjectName(prefix + QString::number(i - 1));
    }
    const int at = del->Tag;
    tabs->RemoveTab(at);
    if (at == 0)
        tabs->SetTabIndex(0);
    del->OnPathChanged = nullptr;
    delete del;
    UpdateCaption();
}

void TFormMain::ListTabFolder(TFrameFileList* frame)
{
    const QString saved = frame->LabelPath->text();
    try {
        frame->FileList->SetPath(saved);
        return;
    } catch (const kelnor::EListingIncomplete& e) {
        // The pane stands there, showing what could be read.
        OpLog()->Error(e);
        return;
    } catch (const Exception& e) {
        // A server's place stays, shown off line and saved as it was, until
        // the user connects (a refresh, or Enter on its address): a login
        // cancelled at the start or a server that is down takes no tab away.
        if (frame->FileList->ShowUnlisted(saved))
            return;
        // Any other place the pane cannot go back to is named, not silently
        // replaced.
        OpLog()->Error(e);
    }
    frame->FileList->SetPath(ProgramFolder() + QLatin1Char('*'));
}
