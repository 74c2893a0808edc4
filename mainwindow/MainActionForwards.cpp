// The window's action groups, and the handler names that the window keeps
// for the handlers that moved into them.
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

// Each group gets the window as host and is built before any is connected; Connect then registers
// every group's handlers by action name in list order, and RefuseUnbuiltActions runs only after
// all groups have connected.
void TFormMain::ConnectActionHandlers()
{
    navigation_ = std::make_unique<TNavigationActions>(*this);
    specialFolders_ = std::make_unique<TSpecialFolderActions>(*this);
    fileOperations_ = std::make_unique<TFileOperationActions>(*this);
    otherWindow_ = std::make_unique<TOtherWindowActions>(*this);
    // The archive group keeps a reference to the object CmdArc() returns, so that object must
    // outlive archive_.
    archive_ = std::make_unique<TArchiveActions>(*this, *CmdArc());
    // ConfLibrary is set before the settings group is built; its accessor dereferences the pointer
    // on each call, not at construction.
    ConfLibrary = NewConfLibrary();
    settingsLib_ = std::make_unique<TSettingsLibActions>(*this, services_, *this,
                                                         [this]() -> IConfLibrary& { return *ConfLibrary; });
    shellPrograms_ = std::make_unique<TShellProgramActions>(
        *this, [this](const QString& why) { Guard([&] { throw Exception(why); }); });
    ftp_ = std::make_unique<TFtpActions>(*this);
    viewers_ = std::make_unique<TViewerActions>(*this, GraphicViewerBounds, false);
    contextMenu_ = std::make_unique<TContextMenuActions>(*this);
    softUpdate_ = std::make_unique<TSoftUpdateActions>(
        *this, services_, programPath_, [this] { KeepTempFolder = true; },
        [this] { return QueueCount ? QueueCount() : 0; });
    // The list order is the connection order.
    for (TActionGroup* group : std::initializer_list<TActionGroup*>{
             navigation_.get(), specialFolders_.get(), fileOperations_.get(), otherWindow_.get(), archive_.get(),
             settingsLib_.get(), shellPrograms_.get(), ftp_.get(), viewers_.get(), contextMenu_.get(),
             softUpdate_.get()})
        group->Connect();
    RefuseUnbuiltActions();
}

// These handlers keep their names on the window and forward to the group that holds the body.
void TFormMain::ActionOpenExecute(TVeskAction* sender) { navigation_->ActionOpenExecute(sender); }
void TFormMain::ActionSyncExecute() { navigation_->ActionSyncExecute(); }
void TFormMain::ActionSyncReverseExecute() { navigation_->ActionSyncReverseExecute(); }
void TFormMain::ActionLogDiskExecute() { navigation_->ActionLogDiskExecute(); }
void TFormMain::ActionClearHistoryExecute() { navigation_->ActionClearHistoryExecute(); }

void TFormMain::ActionChDirExecute(TVeskAction* sender) { specialFolders_->ActionChDirExecute(sender); }
void TFormMain::ActionChDriveExecute(TVeskAction* sender) { specialFolders_->ActionChDriveExecute(sender); }

void TFormMain::ActionCopyExecute(TVeskAction* sender) { fileOperations_->ActionCopyExecute(sender); }
void TFormMain::ActionMoveExecute(TVeskAction* sender) { fileOperations_->ActionMoveExecute(sender); }
void TFormMain::ActionDeleteExecute(TVeskAction* sender) { fileOperations_->ActionDeleteExecute(sender); }
void TFormMain::ActionMakeDirExecute() { fileOperations_->ActionMakeDirExecute(); }
void TFormMain::ActionMakeFileExecute() { fileOperations_->ActionMakeFileExecute(); }
void TFormMain::ActionMakeShortCutExecute() { fileOperations_->ActionMakeShortCutExecute(); }
void TFormMain::ActionModifyExecute() { fileOperations_->ActionModifyExecute(); }
void TFormMain::ActionModifyAllExecute() { fileOperations_->ActionModifyAllExecute(); }
void TFormMain::ActionCalcDirExecute() { fileOperations_->ActionCalcDirExecute(); }
void TFormMain::ActionHashExecute() { fileOperations_->ActionHashExecute(); }
void TFormMain::ActionSearchFileExecute() { fileOperations_->ActionSearchFileExecute(); }
void TFormMain::ActionRenameVolumeLabelExecute() { fileOperations_->ActionRenameVolumeLabelExecute(); }

void TFormMain::ActionUpdateExecute() { otherWindow_->ActionUpdateExecute(); }
void TFormMain::ActionSortExecute() { otherWindow_->ActionSortExecute(); }
void TFormMain::ActionISearchExecute() { otherWindow_->ActionISearchExecute(); }
void TFormMain::ActionSelectPatternExecute() { otherWindow_->ActionSelectPatternExecute(); }
void TFormMain::ActionCopyCripboradExecute() { otherWindow_->ActionCopyCripboradExecute(); }

void TFormMain::ActionExplorerExecute() { shellPrograms_->ActionExplorerExecute(); }
void TFormMain::ActionDustBoxExecute() { shellPrograms_->ActionDustBoxExecute(); }
void TFormMain::ActionCmdPromptExecute() { shellPrograms_->ActionCmdPromptExecute(); }

void TFormMain::ActionUnPackExecute() { archive_->ActionUnPackExecute(); }
void TFormMain::ActionPackExecute() { archive_->ActionPackExecute(); }
void TFormMain::ActionTestFtpCommandExecute() { ftp_->ActionTestFtpCommandExecute(); }

void TFormMain::ActionConfigExecute() { settingsLib_->ActionConfigExecute(); }
void TFormMain::ActionKeyConfigExecute() { settingsLib_->ActionKeyConfigExecute(); }
void TFormMain::ActionKeyBindListExecute() { settingsLib_->ActionKeyBindListExecute(); }

void TFormMain::ActionUpdateConfigExecute() { softUpdate_->ActionUpdateConfigExecute(); }

// One step of 16 pixels, with no limit of the handler's own.
void TFormMain::ActionMoveSplitLeftExecute() { ActionMoveSplit(-16, 0); }
// Right is the same 16-pixel step as left with the sign reversed.
void TFormMain::ActionMoveSplitRightExecute() { ActionMoveSplit(16, 0); }
// Up passes +16, which the vertical branch turns into a larger second part of Splitter2.
void TFormMain::ActionMoveSplitUpExecute() { ActionMoveSplit(0, 16); }
void TFormMain::ActionMoveSplitDownExecute() { ActionMoveSplit(0, -16); }

// Moves a splitter boundary by the given pixels while keeping the total: Splitter1 at {400, 600}
// with horizontal -16 becomes {384, 616}. A splitter without exactly two parts is left alone, and
// both directions may apply in one call.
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
            // Vertical 16 on sizes {500, 100} gives {484, 116}.
            sizes[0] -= vertical;
            sizes[1] += vertical;
            Splitter2->setSizes(sizes);
        }
    }
}
