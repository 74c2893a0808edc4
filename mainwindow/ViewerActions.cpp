#include "mainwindow/ViewerActions.h"

#include "dialogs/ShellContextMenu.h"
#include "platform/PathParts.h"
#include "viewers/UnitFileViewer.h"
#include "filelist/FileListView.h"
#include "foundation/AppLogs.h"
#include "foundation/ColorText.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/Config1.h"
#include "foundation/Log.h"
#include "foundation/Macros.h"
#include "foundation/ModalResult.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/ArgumentList.h"
#include "platform/DesktopApplications.h"
#include "platform/Exception.h"

#include <QFileInfo>

#include <cerrno>
#include <exception>
#include <memory>
#include <utility>

namespace {

const char kTextType[] = "text/plain";

} // namespace

QString CommandLineHelpText()
{
    return QStringLiteral("vesk2 /basedir=[dir] /cfg=[uname] /tempdir=[dir]\r\n\r\n"
                          "/basedir=[dir]:\t設定読み込みの基準ディレクトリ(省略時はインストールディレクトリ)\r\n"
                          "/cfg=[uname]:\t設定読み込みのファイル名(prefix)\r\n"
                          "/tempdir=[dir]:\tvesk2作業用ディレクトリ名(設定を無視します)\r\n\r\n"
                          "各種値には一部展開マクロが使用できます(macro.txt参照)\r\n\r\n");
}

void TViewerActions::Start(const QString& program, const QStringList& args, const QString& folder)
{
    if (host_.StartOutsideProgram(program, args, folder))
        return;
    if (folder.isEmpty())
        throw OsError(ENOENT, program);
    // The start fails alike for a missing program and a folder that is none:
    // both are named.
    throw Exception(QStringList{program + QStringLiteral(" を起動できません"),
                                QFileInfo(folder).isDir() ? QStringLiteral("フォルダ: ") + folder
                                                          : OsError(ENOENT, folder).Message()});
}

void TViewerActions::RunConfiguredProgram(const QString& pathSetting, const QString& paramSetting)
{
    TFrameFileList* frame = host_.GetActiveFrame();
    QString program = ExpandMacros(host_.Window(), pathSetting, nullptr, nullptr).trimmed();
    const QStringList args = platform::SplitArguments(ExpandMacros(host_.Window(), paramSetting, frame, nullptr));
    if (program.isEmpty()) {
        // No program set: the desktop's application for text files.
        const auto apps = platform::ApplicationsForMimeTypes({QString::fromLatin1(kTextType)},
                                                             platform::CurrentXdgPaths());
        if (!apps.isEmpty()) {
            StartDesktopApplication(apps.first(), args, QString(),
                                    [this](const QString& p, const QStringList& a, const QString& f) { Start(p, a, f); });
            return;
        }
        for (const QString& file : args)
            Start(QStringLiteral("xdg-open"), {file}, QString());
        return;
    }
    // A bare name is looked up on the search path; a path is made absolute.
    if (program.contains(u'/'))
        program = QFileInfo(program).absoluteFilePath();
    Start(program, args, QString());
}

void TViewerActions::ActionEditorExecute()
{
    RunConfiguredProgram(Config1()->GetEditorPath(), Config1()->GetEditorParam());
}

void TViewerActions::ActionFileViewerExecute()
{
    RunConfiguredProgram(Config1()->GetFileViewerPath(), Config1()->GetFileViewerParam());
}

void TViewerActions::ActionExtRunExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const QString path = CursorFilePath(host_, frame, true);
    if (path.isEmpty())
        return;
    if (Questions().MessageBox(path + QStringLiteral("\n\n関連付け実行します  よろしいですか？"), QStringLiteral("vesk2"),
                               MsgButtons::OkCancel, MsgIcon::Information) != mr::Ok)
        return;
    // The folder of the file handed over: inside an archive or on a server
    // that is its local copy's, the pane's own being no folder on disk.
    const QString folder = QFileInfo(path).absolutePath();
    // A shortcut opens what it points to, as the program's own shortcuts
    // are made; the desktop's opener may well show it as text instead. One
    // the program will not run never goes to the opener, which might.
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        const platform::DesktopRun run = platform::ReadDesktopRun(path);
        switch (run.What) {
        case platform::DesktopRun::StartApplication:
            StartDesktopApplication(run.App, {}, folder,
                                    [this](const QString& p, const QStringList& a, const QString& f) { Start(p, a, f); });
            return;
        case platform::DesktopRun::OpenUrl:
            Start(QStringLiteral("xdg-open"), {run.Url}, folder);
            return;
        case platform::DesktopRun::Refused:
            throw Exception(QStringList{QStringLiteral("関連付け実行できません: ") + path, run.Reason});
        case platform::DesktopRun::OpenFile:
            break;
        }
    }
    Start(QStringLiteral("xdg-open"), {path}, folder);
}

void TViewerActions::ActionGraphicViewerExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    // A hand-over is used once, whatever comes of it.
    QPointer<TFormGraphicViewer> viewer = handOver_;
    handOver_.clear();
    const bool asked = viewerAsked_;
    viewerAsked_ = false;
    std::unique_ptr<TFormGraphicViewer> created;
    try {
        const int row = frame->FileList->Cursor();
        const QString path = CursorFilePath(host_, frame, true);
        if (path.isEmpty())
            return;
        // The next step goes on from the row tried, whether its picture
        // loads or not: else a file that is no picture would stop every
        // later step.
        const QString entry = frame->FileList->GetFullPath(row);
        tried_ = TriedRow{entry, row};
        if (viewer)
            viewer->ListEntry = entry;
        if (!viewer) {
            created = std::make_unique<TFormGraphicViewer>(this, host_.Window());
            const TConfig1& c = *Config1();
            created->SetBackColor(ColorToQColor(c.GetGraphicViewerColorBack()));
            if (!graphicViewerBounds_.isEmpty())
                created->setGeometry(graphicViewerBounds_);
            created->SetGdiplus(c.GetGraphicViewerGdiPlus());
            created->InterpolationModeIndex = c.GetGraphicViewerGdiPlusIPMode();
            viewer = created.get();
        }
        const TConfig1& c = *Config1();
        viewer->LoadFile(path);
        viewer->ListEntry = entry;
        viewer->FitToWindow(c.GetGraphicViewerAutoFormResize(), c.GetGraphicViewerDisplay(),
                            c.GetGraphicViewerAutoImgResize());
        viewer->show();
        viewer->raise();
        graphicViewerBounds_ = viewer->geometry();
        created.release(); // the window deletes itself when closed
    } catch (const Exception&) {
        // A viewer that asked for its next picture reports it and stops its
        // slide show there; otherwise the window's handler shows it.
        if (!asked)
            throw;
        handOverFailure_ = std::current_exception();
    }
}

void TViewerActions::ActionHelpExecute()
{
    TFormFileViewer::ShowFile(HelpFile, QStringLiteral("ヘルプ"), QString());
}

void TViewerActions::ActionCmdLineOptionExecute()
{
    Questions().MessageBox(CommandLineHelpText(), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Information);
}

void TViewerActions::ActionTestMacroExecute()
{
    QString text = QStringLiteral("$(VESK)");
    const QString prompt =
        QStringLiteral("マクロを展開したものを表示します\r\nマクロ一覧は\"%1\"を参照してください").arg(QStringLiteral("macro.txt"));
    while (host_.Dialogs().InputQuery(QStringLiteral("マクロ展開テスト"), prompt, text)) {
        TFrameFileList *active = nullptr, *other = nullptr;
        host_.GetActiveAndOtherFrame(active, other);
        Questions().MessageBox(ExpandMacros(host_.Window(), text, active, other), QStringLiteral("マクロ展開後の文字列"),
                               MsgButtons::Ok, MsgIcon::None);
    }
}

namespace {

// The row of the entry named by GetFullPath, or -1 when the list no longer
// holds it (another folder, a refresh without it).
int RowOfEntry(const kelnor::TFileListView* view, const QString& entry)
{
    const QString name = platform::LastPart(entry);
    if (name.isEmpty() || view->MakeFullPath(name) != entry)
        return -1;
    for (int i = 0; i < view->GetCount(); ++i)
        if (view->GetFileName(i) == name)
            return i;
    return -1;
}

// A row a picture step may land on: a file, not ".." nor a folder.
bool MayHoldPicture(const kelnor::TFileListView* view, int row)
{
    return row >= 0 && row < view->GetCount() && !view->IsDirectory(row)
        && view->GetFileName(row) != QStringLiteral("..");
}

} // namespace

int TViewerActions::MoveActiveCursor(const QString& from, int delta)
{
    TVeskAction* move = host_.Action(delta > 0 ? "ActionDownCur" : "ActionUpCur");
    if (!move)
        return 0;
    // Opening a picture moves the cursor on to the next row: the step starts
    // from the row the viewer tried last, and a step that finds no picture
    // leaves the cursor.
    kelnor::TFileListView* view = host_.GetActiveFrame()->FileList;
    const int before = view->Cursor();
    const int count = view->GetCount();
    int origin = RowOfEntry(view, from);
    if (origin >= 0) {
        view->SetCursor(origin);
    } else if (from == tried_.Entry && tried_.Row >= 0) {
        // The entry went: the rows after it moved up into its row, so the
        // step looks first at the row it held, or at the one before it.
        const int first = delta > 0 ? tried_.Row : tried_.Row - 1;
        if (first < 0 || first >= count)
            return 0;
        origin = first - (delta > 0 ? 1 : -1);
        view->SetCursor(first);
        if (MayHoldPicture(view, first))
            return first - origin;
    } else {
        origin = before;
    }
    // Each run moves one row; ".." and folders hold no picture.
    for (int i = 0; i < count; ++i) {
        move->Tag = 0;
        move->Execute();
        if (int(move->Tag) == 0)
            break;
        if (MayHoldPicture(view, view->Cursor()))
            return view->Cursor() - origin;
    }
    view->SetCursor(before);
    return 0;
}

void TViewerActions::ShowInViewer(TFormGraphicViewer* viewer)
{
    handOver_ = viewer;
    viewerAsked_ = true;
    handOverFailure_ = nullptr;
    if (TVeskAction* a = host_.Action("ActionGraphicViewer"))
        a->Execute();
    handOver_.clear();
    viewerAsked_ = false;
    if (std::exception_ptr failure = std::exchange(handOverFailure_, nullptr))
        std::rethrow_exception(failure);
}

QList<QKeySequence> TViewerActions::CloseKeys() const
{
    QList<QKeySequence> keys;
    for (const char* name : {"ActionOpen", "ActionGraphicViewer"})
        if (TVeskAction* a = host_.Action(name))
            if (!a->shortcut().isEmpty())
                keys << a->shortcut();
    return keys;
}

bool TViewerActions::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return host_.Dialogs().InputQuery(caption, prompt, value);
}

void TViewerActions::HandleException(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    if (TLog* log = OperationLog())
        log->Error(e);
    if (!SessionEnding())
        Questions().MessageBox(text, QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
}

void TViewerActions::Connect()
{
    host_.Handle("ActionEditor", [this](TVeskAction*) { ActionEditorExecute(); });
    host_.Handle("ActionFileViewer", [this](TVeskAction*) { ActionFileViewerExecute(); });
    host_.Handle("ActionExtRun", [this](TVeskAction*) { ActionExtRunExecute(); });
    host_.Handle("ActionGraphicViewer", [this](TVeskAction*) { ActionGraphicViewerExecute(); });
    host_.Handle("ActionHelp", [this](TVeskAction*) { ActionHelpExecute(); });
    host_.Handle("ActionCmdLineOption", [this](TVeskAction*) { ActionCmdLineOptionExecute(); });
    host_.Handle("ActionTestMacro", [this](TVeskAction*) { ActionTestMacroExecute(); });
    // Running as administrator is not part of this platform.
    if (TVeskAction* a = host_.Action("ActionExtRunAdmin"))
        a->setEnabled(false);
}
