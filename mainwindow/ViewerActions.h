#pragma once
// The actions that hand the cursor entry to another program or viewer, or
// show a piece of information: editor, file viewer, run by association,
// picture viewer, help, the command-line help and the macro tester. Programs
// start through the pane host as argument lists, never a shell. The file
// manager, trash and terminal are TShellProgramActions'.
#include "viewers/UnitGraphicViewer.h"
#include "mainwindow/ActionGroup.h"

#include <QPointer>
#include <QRect>

#include <exception>

class TViewerActions : public TActionGroup, public IGraphicViewerHost {
public:
    // bounds: the rectangle of the last picture viewer shown, which the
    // next new one takes (empty: the viewer's own size); the window keeps it.
    TViewerActions(IPaneHost& host, QRect& bounds) : TActionGroup(host), graphicViewerBounds_(bounds) {}
    void Connect() override;

    void ActionEditorExecute();
    void ActionFileViewerExecute();
    void ActionExtRunExecute();
    // sender: the action whose hand-over is read (ActionGraphicViewer).
    void ActionGraphicViewerExecute();
    void ActionHelpExecute();
    void ActionCmdLineOptionExecute();
    void ActionTestMacroExecute();

    // The application's help file ("" when there is none).
    QString HelpFile;

    // IGraphicViewerHost
    int MoveActiveCursor(const QString& from, int delta) override;
    void ShowInViewer(TFormGraphicViewer* viewer) override;
    QList<QKeySequence> CloseKeys() const override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    void HandleException(const std::exception& e) override;

private:
    // Starts program; throws OsError naming it when it does not start.
    void Start(const QString& program, const QStringList& args, const QString& folder);
    // The editor or file viewer: its path and parameters from the settings.
    void RunConfiguredProgram(const QString& pathSetting, const QString& paramSetting);

    QRect& graphicViewerBounds_;
    // The viewer that asked for its next picture; guarded, as it may be
    // closed before the hand-over is read.
    QPointer<TFormGraphicViewer> handOver_;
    // Set while a viewer's request runs: a picture that does not load then
    // goes back to it (handOverFailure_) instead of to the window.
    bool viewerAsked_ = false;
    // The list entry a picture was last tried from and its row then: a step
    // after the entry went (deleted, the list read again) goes on from there.
    struct TriedRow {
        QString Entry;
        int Row = -1;
    };
    TriedRow tried_;
    std::exception_ptr handOverFailure_;
};

// The command-line help box's text.
QString CommandLineHelpText();
