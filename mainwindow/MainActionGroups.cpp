// The window's action groups, and the window's own layout actions.
#include "mainwindow/UnitMain.h"

#include "mainwindow/AppServices.h"
#include "mainwindow/ArchiveActions.h"
#include "mainwindow/ContextMenuActions.h"
#include "mainwindow/FileOperationActions.h"
#include "mainwindow/FtpActions.h"
#include "mainwindow/NavigationActions.h"
#include "mainwindow/OtherWindowActions.h"
#include "mainwindow/PaneCommands.h"
#include "mainwindow/SettingsLibActions.h"
#include "mainwindow/ShellProgramActions.h"
#include "mainwindow/SoftUpdateActions.h"
#include "mainwindow/ShellFolderActions.h"
#include "platform/Exception.h"
#include "mainwindow/ViewerActions.h"

#include <QSplitter>

// Creates the eleven action groups, each with the window as host, then calls Connect on each in
// list order so they register their handlers, and only then RefuseUnbuiltActions. ConfLibrary is
// set before the settings group is built, though its accessor reads the pointer only when called.
void TFormMain::ConnectActionHandlers()
{
    navigation_ = std::make_unique<TNavigationActions>(*this);
    specialFolders_ = std::make_unique<TSpecialFolderActions>(*this);
    fileOperations_ = std::make_unique<TFileOperationActions>(*this);
    otherWindow_ = std::make_unique<TOtherWindowActions>(*this);
    archive_ = std::make_unique<TArchiveActions>(*this, *CmdArc());
    ConfLibrary = NewConfLibrary();
    settingsLib_ = std::make_unique<TSettingsLibActions>(*this, services_, *this,
                                                         [this]() -> IConfLibrary& { return *ConfLibrary; });
    shellPrograms_ = std::make_unique<TShellProgramActions>(
        *this, [this](const QStringList& why) { Guard([&] { throw Exception(why); }); });
    ftp_ = std::make_unique<TFtpActions>(*this);
    viewers_ = std::make_unique<TViewerActions>(*this, GraphicViewerBounds);
    contextMenu_ = std::make_unique<TContextMenuActions>(*this);
    softUpdate_ = std::make_unique<TSoftUpdateActions>(
        *this, services_, programPath_, [this] { KeepTempFolder = true; },
        [this] { return QueueCount ? QueueCount() : 0; });
    for (TActionGroup* group : std::initializer_list<TActionGroup*>{
             navigation_.get(), specialFolders_.get(), fileOperations_.get(), otherWindow_.get(), archive_.get(),
             settingsLib_.get(), shellPrograms_.get(), ftp_.get(), viewers_.get(), contextMenu_.get(),
             softUpdate_.get()})
        group->Connect();
    RefuseUnbuiltActions();
}

// Shifts pixels between the two parts of a splitter, keeping their sum: Splitter2 at {500, 100}
// with vertical 16 becomes {484, 116}; a splitter without exactly two parts is untouched.
void TFormMain::ActionMoveSplit(int horizontal, int vertical)
{
    if (horizontal != 0) {
        QList<int> sizes = Splitter1->sizes();
        if (sizes.size() == 2) {
            sizes[0] += horizontal;
            sizes[1] -= horizontal;
            Splitter1->setSizes(sizes);
        }
    }
    if (vertical != 0) {
        // The status area grows upwards.
        QList<int> sizes = Splitter2->sizes();
        if (sizes.size() == 2) {
            sizes[0] -= vertical;
            sizes[1] += vertical;
            Splitter2->setSizes(sizes);
        }
    }
}
