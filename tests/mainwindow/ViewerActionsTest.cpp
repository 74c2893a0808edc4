// The viewer, outside-program (file manager, trash, terminal) and
// context-menu actions against a fake pane host with two frames on temporary
// folders: what they start, with which arguments and where, and what they
// leave alone.
#include "viewers/UnitGraphicViewer.h"
#include "filelist/FileListView.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/ContextMenuActions.h"
#include "foundation/Macros.h"
#include "mainwindow/PaneHost.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/ShellProgramActions.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "mainwindow/ViewerActions.h"
#include "commands/Command.h"
#include "platform/DesktopEntry.h"
#include "platform/Exception.h"
#include "tests/dialogs/DialogTestUtil.h"
#include "tests/dialogs/ModalPlacement.h"
#include "tests/mainwindow/TestActionHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

using kelnor::TFileListView;

namespace {

struct Start {
    QString Program;
    QStringList Args;
    QString Folder;
    bool operator==(const Start&) const = default;
};

// QTest prints a failing QCOMPARE of Start values through this overload, as
// "program|arg,arg|folder"; for example {"less", {"/t/a b.txt"}, ""} prints as "less|/t/a b.txt|".
char* toString(const Start& s)
{
    return QTest::toString(s.Program + u'|' + s.Args.join(u',') + u'|' + s.Folder);
}

// Stands in for the action group's text box. Each call takes the next answer from the front of
// Inputs, so a test sets all the answers in advance and they are used in order.
class FakeDialogs : public ActionDialogs {
public:
    QStringList Inputs;      // answered in turn; then cancel
    QStringList Seen;        // the texts the box opened with
    bool InputQuery(const QString&, const QString&, QString& value) override
    {
        // The opening text is recorded before the empty check, so a cancelled box is recorded too.
        // With two answers and a third box cancelled, Seen holds three texts.
        Seen << value;
        if (Inputs.isEmpty())
            return false;
        value = Inputs.takeFirst();
        return true;
    }
};

// Every message box is recorded and answered with Answer. init assigns a new FakeQuestions to
// clear the lists; the object keeps its address, so the pointer given to SetQuestions stays valid.
class FakeQuestions : public UserQuestions {
public:
    int Answer = mr::Ok;
    QStringList Texts;
    QStringList Captions;
    int MessageBox(const QString& text, const QString& caption, MsgButtons, MsgIcon) override
    {
        Texts << text;
        Captions << caption;
        return Answer;
    }
};

// Serves as the window for the action groups and, being registered through SetMacroPanes, as the
// panes that settings macros read. The left frame is always the active one and the right frame the
// other one.
class FakeHost : public TestActionHost, public IMacroPanes {
public:
    // The bases are built before the members, so the window already exists when both frames are
    // parented to it. The left frame's pop-up actions are made through Action, so the host owns
    // them and tests can compare them by pointer.
    FakeHost() : left(&window, {Action("ActionCopy"), Action("ActionContextMenu")}), right(&window) {}
    TFrameFileList left;
    TFrameFileList right;
    FakeDialogs dialogs;
    QList<Start> Started;
    // Returned by StartOutsideProgram, so a test can set it to false to see what a refused start
    // reports.
    bool StartWorks = true;

    TFrameFileList* GetActiveFrame() override { return &left; }
    void GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other) override
    {
        active = &left;
        other = &right;
    }
    // Without a Backend, a pane that is not local throws. When that happens inside a handler,
    // TestActionHost::Handle catches the message and adds it to Shown, and the tests compare that
    // message.
    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList*) override
    {
        if (!Backend)
            throw Exception(QStringLiteral("未サポートです"));
        return Backend;
    }
    std::shared_ptr<TCommand> Backend; // the pane's backend, when set
    // Two-pane operations are always refused, whatever frames are passed.
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList*, TFrameFileList*) override
    {
        throw Exception(QStringLiteral("未サポートです"));
    }
    ActionDialogs& Dialogs() override { return dialogs; }
    // The window-level starts (editor, file viewer, associated program) come through here. The
    // shell-program group's terminal and file manager go through launcher_ instead.
    bool StartOutsideProgram(const QString& program, const QStringList& args, const QString& folder) override
    {
        Started << Start{program, args, folder};
        return StartWorks;
    }
    // QAction::trigger emits triggered synchronously on this thread, so every connected handler
    // has finished when Run returns.
    void Run(const char* name) { Action(name)->trigger(); }

    // The macros read the panes as the window lets them.
    QString GetCursorFileName(TFrameFileList* frame) override { return CursorFileName(frame); }
    // The host itself is passed, so a local copy for a pane that is not local is made through
    // GetPaneCommand and the test's Backend.
    QString GetCursorFilePath(TFrameFileList* frame, bool localCopy) override
    {
        return CursorFilePath(*this, frame, localCopy);
    }
    int GetSelectedNames(TFrameFileList* frame, QStringList& list) override { return AppendSelectedNames(frame, list); }
    int GetSelectedPaths(TFrameFileList* frame, QStringList& list, bool localCopy) override
    {
        return AppendSelectedPaths(*this, frame, list, localCopy);
    }
};

// Parent folders are created first, so a path such as "files/p2x.png" works even when its folder
// is new. A QVERIFY failure returns from this helper only, but the test is still marked failed.
void WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A backend whose local copies come out as its entries are stored: read-only.
class ReadOnlyCopies : public TCommand {
public:
    // Each copy is named after the entry's file name inside folder_. It is written and then made
    // readable only, so the editor test can see whether the action makes it writable again.
    explicit ReadOnlyCopies(QString folder) : TCommand(nullptr, QEvent::User), folder_(std::move(folder)) {}
    QString GetLocalCopy(bool, const QString& path) override
    {
        const QString copy = folder_ + u'/' + QFileInfo(path).fileName();
        WriteFile(copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        return copy;
    }

private:
    QString folder_;
};

// A backend whose local copies are already in a folder of their own.
class CopiesOf : public TCommand {
public:
    explicit CopiesOf(QString folder) : TCommand(nullptr, QEvent::User), folder_(std::move(folder)) {}
    // Only the path is computed and nothing is written. The test must place the file there itself,
    // as the archive rows do with QFile::copy.
    QString GetLocalCopy(bool, const QString& path) override { return folder_ + u'/' + QFileInfo(path).fileName(); }

private:
    QString folder_;
};

// XDG folders of the test's own, so the desktop's real associations play no part.
struct XdgScope {
    // Every XDG variable points inside this temporary tree, so a lookup finds only the desktop
    // files that App writes. The trash test also relies on XDG_DATA_HOME being root/XDG_DATA_HOME.
    QTemporaryDir root;
    XdgScope()
    {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            qputenv(v, root.filePath(QString::fromLatin1(v)).toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("share")).toUtf8());
        // With no desktop name set, no desktop-specific association lists take part in the lookup.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    // Registers one application for a MIME type. For example, App("texted.desktop", "texted
    // --new-window %F", "text/plain") writes share/applications/texted.desktop and appends
    // "text/plain=texted.desktop;" to mimeinfo.cache.
    void App(const QString& id, const QByteArray& exec, const QByteArray& types)
    {
        WriteFile(root.filePath(QStringLiteral("share/applications/") + id),
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + exec + "\n");
        QFile cache(root.filePath(QStringLiteral("share/applications/mimeinfo.cache")));
        // This is checked before opening because opening in Append mode creates the file. The
        // "[MIME Cache]" header is then written once, and later calls only append lines.
        const bool fresh = !cache.exists();
        QVERIFY(cache.open(QIODevice::Append));
        if (fresh)
            cache.write("[MIME Cache]\n");
        cache.write(types + "=" + id.toUtf8() + ";\n");
    }
};

// What the shell-program group opens and starts, instead of doing it; Find
// knows the programs in Path (a name is found as "/bin/" + name). Real:
// programs are found and started as the program does.
struct FakeShellLauncher {
    QList<Start> Opened;
    QList<ShellLauncher::Failed> Failed; // the opener's report of each
    QList<Start> Started;
    QStringList Path;
    bool StartWorks = true;
    bool Real = false;
    // The lambdas capture this, that is the address of launcher_, which stays the same when init
    // assigns a fresh FakeShellLauncher. launcher_ is reset before Make is called, so the group
    // made from it sees empty lists.
    ShellLauncher Make()
    {
        ShellLauncher l;
        // The failure callback is kept instead of being called. A test later calls Failed[n] to
        // act out an opener that fails after the handler has returned.
        l.Open = [this](QObject*, const QString& program, const QStringList& args, const QString& folder,
                        ShellLauncher::Failed failed) {
            Opened << Start{program, args, folder};
            Failed << failed;
        };
        // An empty string means the program started; anything else is the reason shown to the
        // user. For example, with StartWorks false, "/bin/myterm" gives "/bin/myterm (refused)".
        l.Start = [this](const QString& program, const QStringList& args, const QString& folder) {
            Started << Start{program, args, folder};
            if (Real)
                return DefaultShellLauncher().Start(program, args, folder);
            return StartWorks ? QString() : program + QStringLiteral(" (refused)");
        };
        // A program that is not in Path is not found and gives an empty string. A program with a
        // slash is returned as it is, and a bare name gets "/bin/" in front. So "myterm" becomes
        // "/bin/myterm", while "/opt/my term/term" stays unchanged.
        l.Find = [this](const QString& program) {
            if (Real)
                return DefaultShellLauncher().Find(program);
            if (!Path.contains(program))
                return QString();
            return program.contains(u'/') ? program : QStringLiteral("/bin/") + program;
        };
        return l;
    }
};

} // namespace

class ViewerActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row, and cleanup after it, so
    // every row starts with new folders, settings, host and action groups.
    void init();
    void cleanup();
    void EditorStartsTheSettingWithTheCursorFileAsOneArgument();
    void LocalCopyForTheEditorIsWritable();
    void EmptyEditorSettingUsesTheDesktopsTextApplication();
    void FailedStartIsReported();
    void ExtRunAsksFirstAndCancelStartsNothing();
    void ExtRunOpensWhatAShortcutPointsTo_data();
    void ExtRunOpensWhatAShortcutPointsTo();
    void FileManagerOpensThePanesFolderAndSaysWhyItCannot();
    void TerminalStartsInThePanesFolder_data();
    void TerminalStartsInThePanesFolder();
    void TerminalThatCannotStartSaysWhy();
    void TrashOpensTheDesktopViewOrTheTrashFolderInThePane();
    void MacroTesterRepeatsWithTheLastTextUntilCancelled();
    void CommandLineHelpIsShown();
    void PictureViewerOpensAndStepsInTheSameWindow();
    void UnreadablePictureIsShownAndLeavesNoWindow();
    void SlideShowStopsAtAPictureThatDoesNotLoad();
    void StepsStartFromThePictureShown_data();
    void StepsStartFromThePictureShown();
    void HandedOverViewerClosedMeanwhileGetsANewOne();
    void ContextMenuGetsTheSelectionOrTheCursorEntry();
    void OtherPanesGetNoMenuNorFileManagerNorTerminal();
    void AskedTextOpensOverTheAskingWindow();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeHost> host_;
    // TViewerActions receives this by reference, so it is a member and outlives viewer_.
    QRect bounds_;
    std::unique_ptr<TViewerActions> viewer_;
    std::unique_ptr<TContextMenuActions> menu_;
    FakeShellLauncher launcher_;
    QStringList reported_; // what the shell-program group reported later
    std::unique_ptr<TShellProgramActions> shell_;
    FakeQuestions questions_;
    // The event target handed to the operation log; it lives as long as the test object.
    QObject logTarget_;
    std::unique_ptr<TLog> log_;
    // The host's cursor actions move the real list and report the rows.
    void MoveRealCursor()
    {
        for (const int delta : {1, -1})
            host_->Handle(delta > 0 ? "ActionDownCur" : "ActionUpCur", [this, delta](TVeskAction* a) {
                TFileListView* v = host_->left.FileList;
                const int before = v->Cursor();
                v->SetCursor(std::max(0, before + delta));
                a->Tag = v->Cursor() - before;
            });
    }
    // Pictures in the pane's folder, the list read again.
    void WritePictures(const QStringList& names)
    {
        for (const QString& name : names) {
            // These are 8x6 green images. save picks the PNG format from the ".png" extension, and
            // Refresh lets the list see the new files.
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::green);
            QVERIFY(image.save(dir_->filePath(QStringLiteral("files/") + name)));
        }
        host_->left.FileList->Refresh();
    }
    QString CursorName() { return host_->left.FileList->GetFileName(host_->left.FileList->Cursor()); }
    // The picture viewer windows open now.
    static QList<TFormGraphicViewer*> OpenViewers()
    {
        QList<TFormGraphicViewer*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TFormGraphicViewer*>(w))
                open << v;
        return open;
    }
    // Takes out the lines the log has buffered so far, joined with newlines.
    QString LogText()
    {
        QStringList lines;
        log_->TakeBuffer(lines);
        return lines.join(u'\n');
    }
    std::unique_ptr<XdgScope> xdg_;
    // Gives the row of a name in the left list, or -1 when the name is not listed.
    int Index(const QString& name);
};

void ViewerActionsTest::init()
{
    // Order matters here: dir_ must exist before the settings file inside it is named, and the XDG
    // folders must be set before any action looks up an association.
    dir_ = std::make_unique<QTemporaryDir>();
    xdg_ = std::make_unique<XdgScope>();
    SetConfig1(std::make_unique<TConfig1>(dir_->filePath(QStringLiteral("vesk2.ini"))));
    log_ = std::make_unique<TLog>(QString(), 0, &logTarget_, QEvent::User, nullptr, LogDebug);
    SetOperationLog(log_.get());
    SetQuestions(&questions_);
    questions_ = FakeQuestions();
    // The file name has a space in it, so the tests can see whether a path reaches a program as
    // one argument.
    WriteFile(dir_->filePath(QStringLiteral("files/a b.txt")));
    host_ = std::make_unique<FakeHost>();
    SetMacroPanes(host_.get());
    // Both lists are sorted by name, so the row order is fixed. For example, the rows read "..",
    // p1.png, p2.png, p2x.png, p3.png.
    for (TFrameFileList* f : {&host_->left, &host_->right})
        f->FileList->SetSorted(kelnor::fstNameSmall);
    host_->left.FileList->SetPath(dir_->filePath(QStringLiteral("files")) + QStringLiteral("/*"));
    host_->right.FileList->SetPath(dir_->path() + QStringLiteral("/*"));
    // Each group is made and then connected, which attaches its handlers to the host's actions.
    // Run fails to reach a group that has not been connected.
    viewer_ = std::make_unique<TViewerActions>(*host_, bounds_);
    viewer_->Connect();
    menu_ = std::make_unique<TContextMenuActions>(*host_);
    menu_->Connect();
    launcher_ = FakeShellLauncher();
    reported_.clear();
    shell_ = std::make_unique<TShellProgramActions>(
        *host_, [this](const QStringList& why) { reported_ << why.join(u'\n'); }, launcher_.Make());
    shell_->Connect();
}

// Teardown runs roughly in the reverse order of init. The groups go first because they hold
// references to the host, and the macro panes are unregistered before the host they point at is
// destroyed.
void ViewerActionsTest::cleanup()
{
    shell_.reset();
    menu_.reset();
    viewer_.reset();
    SetMacroPanes(nullptr);
    host_.reset();
    SetQuestions(nullptr);
    SetOperationLog(nullptr);
    log_.reset();
    SetConfig1(nullptr);
    xdg_.reset();
}

int ViewerActionsTest::Index(const QString& name)
{
    TFileListView* v = host_->left.FileList;
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->GetFileName(i) == name)
            return i;
    return -1;
}

// The settings file is written after init has already read it, so the settings are loaded again.
// Param quotes "$(CUR_PATHFNAME2)", so the path with its space arrives as one argument after "-n".
// The file viewer has no Param and gets the file alone, and neither start is given a working
// folder.
void ViewerActionsTest::EditorStartsTheSettingWithTheCursorFileAsOneArgument()
{
    WriteFile(dir_->filePath(QStringLiteral("vesk2.ini")),
              "[Editor]\r\nPath=/opt/ed/bin/edit\r\nParam=-n \"$(CUR_PATHFNAME2)\"\r\n"
              "[FileViewer]\r\nPath=less\r\n");
    SetConfig1(std::make_unique<TConfig1>(dir_->filePath(QStringLiteral("vesk2.ini"))));
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    host_->Run("ActionEditor");
    host_->Run("ActionFileViewer");
    const QString file = dir_->filePath(QStringLiteral("files/a b.txt"));
    // Both starts are expected in order and nothing is shown.
    QCOMPARE(host_->Started, (QList<Start>{{"/opt/ed/bin/edit", {"-n", file}, ""}, {"less", {file}, ""}}));
    QVERIFY(host_->Shown.isEmpty());
}

// An entry of an archive or a server pane reaches the editor as a copy the
// editor can save, whatever mode the entry was stored with.
void ViewerActionsTest::LocalCopyForTheEditorIsWritable()
{
    WriteFile(dir_->filePath(QStringLiteral("vesk2.ini")),
              "[Editor]\r\nPath=/opt/ed/bin/edit\r\nParam=\"$(CUR_PATHFNAME2)\"\r\n");
    SetConfig1(std::make_unique<TConfig1>(dir_->filePath(QStringLiteral("vesk2.ini"))));
    // In an archive pane, the cursor path goes through the Backend's GetLocalCopy. The editor must
    // get copies/a b.txt, and the owner-write check shows that the read-only mode ReadOnlyCopies
    // set has been changed.
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("copies"))));
    host_->Backend = std::make_shared<ReadOnlyCopies>(dir_->filePath(QStringLiteral("copies")));
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    host_->left.FileList->SetPaneKind(kelnor::ListingKind::Archive);
    host_->Run("ActionEditor");
    const QString copy = dir_->filePath(QStringLiteral("copies/a b.txt"));
    QCOMPARE(host_->Started, (QList<Start>{{"/opt/ed/bin/edit", {copy}, ""}}));
    QVERIFY(QFileInfo(copy).permissions() & QFile::WriteOwner);
}

void ViewerActionsTest::EmptyEditorSettingUsesTheDesktopsTextApplication()
{
    // With no [Editor] section, the editor comes from the text/plain association written here. Its
    // "%F" becomes the single file path after "--new-window", and no working folder is given.
    xdg_->App(QStringLiteral("texted.desktop"), "texted --new-window %F", "text/plain");
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    host_->Run("ActionEditor");
    const QString file = dir_->filePath(QStringLiteral("files/a b.txt"));
    QCOMPARE(host_->Started, (QList<Start>{{"texted", {"--new-window", file}, ""}}));
}

// A start that fails names the program and the folder it was to start in.
void ViewerActionsTest::FailedStartIsReported()
{
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    // The start is recorded and then refused. The message names xdg-open and the "files" folder,
    // which is the left list's folder.
    host_->StartWorks = false;
    host_->Run("ActionExtRun");
    QCOMPARE(host_->Shown, QStringList{QStringLiteral("xdg-open を起動できません\nフォルダ: ") + dir_->filePath(QStringLiteral("files"))});
}

void ViewerActionsTest::ExtRunAsksFirstAndCancelStartsNothing()
{
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    const QString file = dir_->filePath(QStringLiteral("files/a b.txt"));
    // The question shows the full path, a blank line and a fixed question. Answering Cancel starts
    // nothing; answering Ok starts xdg-open on the file in the list's folder.
    questions_.Answer = mr::Cancel;
    host_->Run("ActionExtRun");
    QVERIFY(host_->Started.isEmpty());
    QCOMPARE(questions_.Texts, QStringList{file + QStringLiteral("\n\n関連付け実行します  よろしいですか？")});
    questions_.Answer = mr::Ok;
    host_->Run("ActionExtRun");
    QCOMPARE(host_->Started,
             (QList<Start>{{"xdg-open", {file}, host_->left.FileList->GetFolder()}}));
}

// The program's own shortcuts open what they point to, not the shortcut's
// text; another desktop file is opened as any file is. One the program will
// not run is refused with the reason and never reaches the opener. An entry
// of an archive starts in its local copy's folder.
void ViewerActionsTest::ExtRunOpensWhatAShortcutPointsTo_data()
{
    // The data rows cannot know dir_, so "@" stands for the folder that is computed in the test
    // function.
    QTest::addColumn<QByteArray>("text");       // the desktop file; empty: a shortcut of ours
    QTest::addColumn<QStringList>("arguments"); // that shortcut's
    QTest::addColumn<bool>("archive");          // the pane is an archive's
    QTest::addColumn<QString>("program");       // empty: nothing starts
    QTest::addColumn<QStringList>("args");      // "@": the folder's path
    QTest::addColumn<QString>("folder");        // empty: the file's folder
    QTest::addColumn<QString>("shown");         // the refusal's reason
    // The shortcut made by WriteDesktopEntry to "a b.txt" is opened as a file URL with the space
    // percent-encoded, in the file's folder.
    QTest::newRow("to a file") << QByteArray() << QStringList() << false << "xdg-open"
                               << QStringList{"file://@/a%20b.txt"} << "" << "";
    // A shortcut with arguments starts its target as the program, with those arguments, in /srv,
    // the folder the shortcut was written with.
    QTest::newRow("to a program with arguments") << QByteArray() << QStringList{"--open", "x y"} << false
                                                 << "@/a b.txt" << QStringList{"--open", "x y"} << "/srv" << "";
    // A Directory desktop file is no shortcut, so the desktop file itself goes to xdg-open.
    QTest::newRow("no shortcut") << QByteArray("[Desktop Entry]\nType=Directory\nName=menu\n") << QStringList()
                                 << false << "xdg-open" << QStringList{"@/menu.desktop"} << "" << "";
    QTest::newRow("an archive's entry") << QByteArray("[Desktop Entry]\nType=Directory\nName=menu\n")
                                        << QStringList() << true << "xdg-open" << QStringList{"@/menu.desktop"}
                                        << "" << "";
    // The archive's copy is a runnable shortcut: "tool" starts with no arguments, and it starts in
    // the copies folder because the folder column is empty.
    QTest::newRow("an archive's shortcut") << QByteArray("[Desktop Entry]\nType=Application\nExec=tool %f\n")
                                           << QStringList() << true << "tool" << QStringList() << "" << "";
    // From here on, every row is a refusal: nothing starts, and the reason in the last column
    // follows a common prefix and the link's path.
    QTest::newRow("unbalanced quote") << QByteArray("[Desktop Entry]\nType=Application\nExec=\"tool a\n")
                                      << QStringList() << false << "" << QStringList() << ""
                                      << "コマンド (Exec) の引用符が閉じていません: \"tool a";
    QTest::newRow("hidden application") << QByteArray("[Desktop Entry]\nType=Application\nExec=tool\nHidden=true\n")
                                        << QStringList() << false << "" << QStringList() << ""
                                        << "削除済みとされたエントリです (Hidden=true)";
    QTest::newRow("application without Exec") << QByteArray("[Desktop Entry]\nType=Application\nName=x\n")
                                              << QStringList() << false << "" << QStringList() << ""
                                              << "実行するコマンド (Exec) がありません";
    QTest::newRow("only field codes") << QByteArray("[Desktop Entry]\nType=Application\nExec=%f\n")
                                      << QStringList() << false << "" << QStringList() << ""
                                      << "コマンド (Exec) に実行するプログラムがありません: %f";
    QTest::newRow("no type, but Exec") << QByteArray("[Desktop Entry]\nExec=tool\n") << QStringList() << false
                                       << "" << QStringList() << ""
                                       << "アプリケーション (Type=Application) ではありません: Type=";
    QTest::newRow("hidden link") << QByteArray("[Desktop Entry]\nType=Link\nURL=https://127.0.0.2/\nHidden=true\n")
                                 << QStringList() << false << "" << QStringList() << ""
                                 << "削除済みとされたエントリです (Hidden=true)";
    QTest::newRow("link URL like an option") << QByteArray("[Desktop Entry]\nType=Link\nURL=--help\n")
                                             << QStringList() << false << "" << QStringList() << ""
                                             << "リンク先 (URL) が \"-\" で始まっています: --help";
    QTest::newRow("link without URL") << QByteArray("[Desktop Entry]\nType=Link\n") << QStringList() << false << ""
                                      << QStringList() << "" << "リンク先 (URL) がありません";
}

void ViewerActionsTest::ExtRunOpensWhatAShortcutPointsTo()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    QFETCH(bool, archive);
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    const QString files = dir_->filePath(QStringLiteral("files"));
    // The cursor entry is always files/menu.desktop. It is either the row's text or, when the text
    // is empty, a shortcut to "a b.txt" with the row's arguments.
    const QString link = files + QStringLiteral("/menu.desktop");
    if (!text.isEmpty())
        WriteFile(link, text);
    else
        platform::WriteDesktopEntry(link, files + QStringLiteral("/a b.txt"), arguments, QStringLiteral("/srv"));
    // The list is read again so the new desktop file gets a row before the cursor is put on it.
    host_->left.FileList->Refresh();
    host_->left.FileList->SetCursor(Index(QStringLiteral("menu.desktop")));
    // The archive's local copies land beside the pane's folder, in a folder
    // of their own.
    const QString copies = dir_->filePath(QStringLiteral("copies"));
    if (archive) {
        // CopiesOf writes nothing, so the file is copied into the copies folder first, under the
        // name CopiesOf will return.
        QVERIFY(QDir().mkpath(copies));
        QVERIFY(QFile::copy(link, copies + QStringLiteral("/menu.desktop")));
        host_->Backend = std::make_shared<CopiesOf>(copies);
        host_->left.FileList->SetPaneKind(kelnor::ListingKind::Archive);
    }
    host_->Run("ActionExtRun");
    const QString where = archive ? copies : files;
    if (shown.isEmpty()) {
        program.replace(u'@', where);
        args.replaceInStrings(QStringLiteral("@"), where);
        QCOMPARE(host_->Started, (QList<Start>{{program, args, folder.isEmpty() ? where : folder}}));
        QVERIFY2(host_->Shown.isEmpty(), qPrintable(host_->Shown.join(u'|')));
    } else {
        QVERIFY(host_->Started.isEmpty());
        // Even for an archive, a refusal names the link in the pane, not its local copy.
        QCOMPARE(host_->Shown, QStringList{QStringLiteral("関連付け実行できません: ") + link + u'\n' + shown});
    }
}

void ViewerActionsTest::FileManagerOpensThePanesFolderAndSaysWhyItCannot()
{
    const QString folder = host_->left.FileList->GetFolder();
    // The file manager goes through the launcher's Open, not Start: xdg-open gets the folder both
    // as its argument and as its working folder.
    host_->Run("ActionExplorer");
    QCOMPARE(launcher_.Opened, (QList<Start>{{"xdg-open", {folder}, folder}}));
    QVERIFY(reported_.isEmpty());
    // The opener fails after the handler returned: the user is told why.
    launcher_.Failed[0](QStringLiteral("no method available for opening"));
    QCOMPARE(reported_, QStringList{QStringLiteral("ファイルマネージャを起動できません。\nno method available for opening")});
    QVERIFY(launcher_.Started.isEmpty());
}

void ViewerActionsTest::TerminalStartsInThePanesFolder_data()
{
    // A null value unsets the variable. Other values are split as a command line, so quotes keep a
    // path or argument with spaces together.
    QTest::addColumn<QByteArray>("terminal"); // $TERMINAL; null: unset
    QTest::addColumn<QStringList>("path");    // the programs Find knows
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QString>("program");     // started; empty: none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shown");       // the message, or its start
    const QString fallback = QStringLiteral("x-terminal-emulator");
    const QString none = QStringLiteral("端末が見つかりません。");
    QTest::newRow("with arguments") << QByteArray("myterm --hold") << QStringList{"myterm", fallback} << true
                                    << "/bin/myterm" << QStringList{"--hold"} << QString();
    QTest::newRow("quoted path and argument")
        << QByteArray("\"/opt/my term/term\" -T \"a b\"") << QStringList{"/opt/my term/term"} << true
        << "/opt/my term/term" << QStringList{"-T", "a b"} << QString();
    QTest::newRow("name only") << QByteArray("myterm") << QStringList{"myterm", fallback} << true << "/bin/myterm"
                               << QStringList{} << QString();
    QTest::newRow("unset") << QByteArray() << QStringList{"myterm", fallback} << true << "/bin/x-terminal-emulator"
                           << QStringList{} << QString();
    // A value that is only blanks counts as unset, so the fallback terminal is used.
    QTest::newRow("blank") << QByteArray("  ") << QStringList{fallback} << true << "/bin/x-terminal-emulator"
                           << QStringList{} << QString();
    // Its arguments are its own: the default terminal starts without them.
    QTest::newRow("not on the path") << QByteArray("gone --hold") << QStringList{fallback} << true
                                     << "/bin/x-terminal-emulator" << QStringList{} << QString();
    // When neither $TERMINAL's program nor the fallback is found, nothing starts and the message
    // begins with the text in none.
    QTest::newRow("no terminal at all") << QByteArray("gone --hold") << QStringList{} << true << QString()
                                        << QStringList{} << none;
    // Start returns an error, so the shown message carries the launcher's reason after a fixed
    // first line.
    QTest::newRow("does not start") << QByteArray("myterm --hold") << QStringList{"myterm"} << false
                                    << "/bin/myterm" << QStringList{"--hold"}
                                    << QStringLiteral("端末を起動できません。\n/bin/myterm (refused)");
}

void ViewerActionsTest::TerminalStartsInThePanesFolder()
{
    QFETCH(QByteArray, terminal);
    QFETCH(QStringList, path);
    QFETCH(bool, startWorks);
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    // The variable is set only around Run and cleared right after, so later rows and tests start
    // without it.
    if (terminal.isNull())
        qunsetenv("TERMINAL");
    else
        qputenv("TERMINAL", terminal);
    launcher_.Path = path;
    launcher_.StartWorks = startWorks;
    host_->Run("ActionCmdPrompt");
    qunsetenv("TERMINAL");
    const QString folder = host_->left.FileList->GetFolder();
    // Any terminal that is started must start in the left list's folder, through Start and never
    // through Open. The administrator variants must stay disabled.
    const QList<Start> started = program.isEmpty() ? QList<Start>() : QList<Start>{Start{program, args, folder}};
    QCOMPARE(launcher_.Started, started);
    if (shown.isEmpty())
        QCOMPARE(host_->Shown, QStringList{});
    else
        QVERIFY2(host_->Shown.size() == 1 && host_->Shown[0].startsWith(shown), qPrintable(host_->Shown.join(u'|')));
    QVERIFY(launcher_.Opened.isEmpty());
    QVERIFY(!host_->Action("ActionCmdPromptAdmin")->isEnabled());
    QVERIFY(!host_->Action("ActionExtRunAdmin")->isEnabled());
}

// The pane's folder is no folder any more (an archive pane's, or one
// replaced meanwhile): the message gives the system's reason, not only the
// terminal's name, and no made-up reason beside it.
void ViewerActionsTest::TerminalThatCannotStartSaysWhy()
{
    const QString folder = dir_->filePath(QStringLiteral("files"));
    // The pane's folder is replaced by a plain file of the same name. With the real launcher,
    // starting /bin/true there must report the system's "not a directory" text and must not report
    // "no such file".
    QVERIFY(QDir(folder).removeRecursively());
    WriteFile(folder);
    launcher_.Real = true;
    qputenv("TERMINAL", "/bin/true --hold");
    host_->Run("ActionCmdPrompt");
    qunsetenv("TERMINAL");
    QCOMPARE(host_->Shown.size(), 1);
    const QString shown = host_->Shown[0];
    QVERIFY2(shown.startsWith(QStringLiteral("端末を起動できません。\n/bin/true")), qPrintable(shown));
    QVERIFY2(shown.contains(QString::fromLocal8Bit(strerror(ENOTDIR))), qPrintable(shown));
    QVERIFY2(!shown.contains(QString::fromLocal8Bit(strerror(ENOENT))), qPrintable(shown));
}

void ViewerActionsTest::TrashOpensTheDesktopViewOrTheTrashFolderInThePane()
{
    host_->Run("ActionDustBox");
    QCOMPARE(launcher_.Opened, (QList<Start>{{"xdg-open", {"trash:///"}, ""}}));
    QCOMPARE(host_->left.FileList->GetFolder(), dir_->filePath(QStringLiteral("files")));
    // Nothing took "trash:": the trash's files in the pane, the folder made
    // when the trash is still empty.
    const QString files = xdg_->root.filePath(QStringLiteral("XDG_DATA_HOME/Trash/files"));
    // When the opener fails, the pane switches to XDG_DATA_HOME/Trash/files and creates that
    // folder if it is missing. The second round shows that a file written there is listed after
    // the switch.
    launcher_.Failed[0](QStringLiteral("no method available for opening"));
    QCOMPARE(host_->left.FileList->GetPath(), files + QStringLiteral("/*"));
    QVERIFY(QFileInfo(files).isDir());
    WriteFile(files + QStringLiteral("/gone.txt"));
    host_->Run("ActionDustBox");
    launcher_.Failed[1](QStringLiteral("x"));
    QVERIFY(Index(QStringLiteral("gone.txt")) >= 0);
    // A failed trash opening changes the pane instead of reporting anything, and nothing is
    // started.
    QVERIFY(reported_.isEmpty());
    QVERIFY(launcher_.Started.isEmpty());
}

void ViewerActionsTest::MacroTesterRepeatsWithTheLastTextUntilCancelled()
{
    // The box first opens with "$(VESK)". Each later box opens with the text last entered, and the
    // loop ends at the third box, which is cancelled because Inputs is then empty.
    host_->dialogs.Inputs = {QStringLiteral("$(CUR_FNAME)"), QStringLiteral("plain")};
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    host_->Run("ActionTestMacro");
    QCOMPARE(host_->dialogs.Seen, (QStringList{"$(VESK)", "$(CUR_FNAME)", "plain"}));
    // One message box is shown for each entered text. The first shows "$(CUR_FNAME)" expanded to
    // the cursor's "a b.txt", and "plain" has nothing to expand.
    QCOMPARE(questions_.Texts.size(), 2);
    QVERIFY(questions_.Texts[0].contains(QStringLiteral("a b.txt")));
    QCOMPARE(questions_.Texts[1], QStringLiteral("plain"));
    QCOMPARE(questions_.Captions[0], QStringLiteral("マクロ展開後の文字列"));
}

void ViewerActionsTest::CommandLineHelpIsShown()
{
    // The help goes through the questions interface, so it is compared with CommandLineHelpText,
    // which must contain the /basedir line.
    host_->Run("ActionCmdLineOption");
    QCOMPARE(questions_.Texts, QStringList{CommandLineHelpText()});
    QVERIFY(CommandLineHelpText().contains(QStringLiteral("/basedir=[dir]:\t設定読み込みの基準ディレクトリ")));
}

void ViewerActionsTest::PictureViewerOpensAndStepsInTheSameWindow()
{
    WritePictures({"p1.png", "p2.png"});
    host_->left.FileList->SetCursor(Index(QStringLiteral("p1.png")));
    // Stepping moves the list's cursor through the host's actions, so the real handlers are
    // installed before the viewer opens.
    MoveRealCursor();
    host_->Run("ActionGraphicViewer");
    const QList<TFormGraphicViewer*> open = OpenViewers();
    QCOMPARE(open.size(), 1);
    QPointer<TFormGraphicViewer> viewer = open.first();
    QCOMPARE(viewer->FileName(), QStringLiteral("p1.png"));
    // The QPointer would become null if the step closed the window. After the step, the same
    // window must show p2.png and stay the only viewer.
    viewer->ActionNext->trigger();
    QVERIFY(viewer);
    QCOMPARE(viewer->FileName(), QStringLiteral("p2.png"));
    QCOMPARE(OpenViewers().size(), 1);
    delete viewer;
}

void ViewerActionsTest::UnreadablePictureIsShownAndLeavesNoWindow()
{
    // A file with a .png name but no picture data. Loading it must fail without leaving a window,
    // and the message, which names the file, reaches Shown through TestActionHost::Handle.
    WriteFile(dir_->filePath(QStringLiteral("files/broken.png")), "not a png");
    host_->left.FileList->Refresh();
    host_->left.FileList->SetCursor(Index(QStringLiteral("broken.png")));
    host_->Run("ActionGraphicViewer");
    QVERIFY(OpenViewers().isEmpty());
    // The window's handler shows (and logs) it.
    QCOMPARE(host_->Shown.size(), 1);
    QVERIFY2(host_->Shown.first().contains(QStringLiteral("broken.png")), qPrintable(host_->Shown.first()));
}

void ViewerActionsTest::SlideShowStopsAtAPictureThatDoesNotLoad()
{
    WritePictures({"p1.png", "p3.png"});
    WriteFile(dir_->filePath(QStringLiteral("files/p2.png")), "not a png");
    // The rows sort as p1, p2, p3, so the slide show steps from p1 onto the broken p2.
    Config1()->SetGraphicViewerSlideShowType(2); // the next picture at every step
    host_->left.FileList->Refresh();
    host_->left.FileList->SetCursor(Index(QStringLiteral("p1.png")));
    MoveRealCursor();
    host_->Run("ActionGraphicViewer");
    const QList<TFormGraphicViewer*> open = OpenViewers();
    // The last viewer is used, with a guard so that an empty list fails the QVERIFY instead of
    // crashing.
    QPointer<TFormGraphicViewer> viewer = open.isEmpty() ? nullptr : open.last();
    QVERIFY(viewer);
    // The slide show's custom box is answered "50" by FakeDialogs. The timer then runs until the
    // load of p2 fails, which stops it within the five-second limit.
    host_->dialogs.Inputs = {QStringLiteral("50")};
    viewer->ActionSlideShowCustom->trigger();
    QVERIFY(viewer->TimerAutoNext->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->TimerAutoNext->isActive(), 5000);
    // The show stops with the cursor on p2.png and the action unchecked. The failure is reported
    // once through the questions interface, naming p2.png, and nothing reaches Shown.
    QCOMPARE(CursorName(), QStringLiteral("p2.png"));
    QVERIFY(!viewer->ActionSlideShowCustom->isChecked());
    QCOMPARE(questions_.Texts.size(), 1);
    QVERIFY2(questions_.Texts.first().contains(QStringLiteral("p2.png")), qPrintable(questions_.Texts.first()));
    QVERIFY(host_->Shown.isEmpty());
    delete viewer;
}

// Enter shows the picture under the cursor and then moves the cursor on;
// the viewer's steps and its slide show count from the picture shown, so no
// picture is skipped, and a step that goes nowhere leaves the cursor.
void ViewerActionsTest::StepsStartFromThePictureShown_data()
{
    // In each row, the viewer opens on "opened", and then the cursor is moved to "cursor" to act
    // out Enter moving the cursor on.
    QTest::addColumn<QString>("opened");   // the picture Enter showed
    QTest::addColumn<QString>("cursor");   // where the cursor went then
    QTest::addColumn<QString>("steps");    // n next, p previous, s a slide show to the end, d the shown file deleted
    QTest::addColumn<QStringList>("shown"); // the pictures that followed
    QTest::addColumn<QString>("last");     // the cursor at the end
    QTest::addColumn<int>("errors");       // the loads that failed
    QTest::addColumn<bool>("broken");      // p2x.png, no picture, sits between p2 and p3
    QTest::newRow("next") << "p1.png" << "p2.png" << "n" << QStringList{"p2.png"} << "p2.png" << 0 << false;
    QTest::newRow("next twice") << "p1.png" << "p2.png" << "nn" << QStringList{"p2.png", "p3.png"} << "p3.png" << 0
                                << false;
    QTest::newRow("next, previous") << "p1.png" << "p2.png" << "np" << QStringList{"p2.png", "p1.png"} << "p1.png"
                                    << 0 << false;
    // The picture shown is p3 while the cursor is on p4, and "previous" gives p2. This shows the
    // step counts from the picture shown, not from the cursor.
    QTest::newRow("previous") << "p3.png" << "p4.png" << "p" << QStringList{"p2.png"} << "p2.png" << 0 << false;
    QTest::newRow("slide show") << "p1.png" << "p2.png" << "s" << QStringList{"p2.png", "p3.png", "p4.png"}
                                << "p4.png" << 0 << false;
    // The last picture shown, the cursor moved up meanwhile.
    QTest::newRow("next after the last") << "p4.png" << "p2.png" << "n" << QStringList{} << "p2.png" << 0 << false;
    // p2x.png is no picture: tried (its name shown) with its error once, and
    // the next step goes past it.
    QTest::newRow("past a broken file") << "p2.png" << "p2x.png" << "nn" << QStringList{"p2x.png", "p3.png"}
                                        << "p3.png" << 1 << true;
    QTest::newRow("back past a broken file") << "p3.png" << "p4.png" << "pp" << QStringList{"p2x.png", "p2.png"}
                                             << "p2.png"
                                             << 1 << true;
    // ".." holds no picture: the step stays, as at the end of the list.
    QTest::newRow("previous on the first") << "p1.png" << "p2.png" << "p" << QStringList{} << "p2.png" << 0
                                           << false;
    // The shown p2 is removed and the list read again, and "next" still finds p3 from the name
    // that was shown.
    QTest::newRow("shown file deleted, next") << "p2.png" << "p3.png" << "dn" << QStringList{"p3.png"} << "p3.png"
                                              << 0 << false;
}

void ViewerActionsTest::StepsStartFromThePictureShown()
{
    QFETCH(QString, opened);
    QFETCH(QString, cursor);
    QFETCH(QString, steps);
    QFETCH(QStringList, shown);
    QFETCH(QString, last);
    QFETCH(int, errors);
    QFETCH(bool, broken);
    // With "a b.txt" gone, the row after ".." is p1.png, which the "previous on the first" row
    // relies on.
    QVERIFY(QFile::remove(dir_->filePath(QStringLiteral("files/a b.txt")))); // only pictures after ".."
    if (broken)
        WriteFile(dir_->filePath(QStringLiteral("files/p2x.png")), "no picture");
    WritePictures({"p1.png", "p2.png", "p3.png", "p4.png"});
    Config1()->SetGraphicViewerSlideShowType(2);
    MoveRealCursor();
    // A list on the screen, with room for every row, moves its cursor freely.
    host_->left.setGeometry(0, 0, 400, 400);
    host_->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
    host_->left.FileList->SetCursor(Index(opened));
    host_->Run("ActionGraphicViewer");
    // The cursor is moved only after the viewer has opened, so the viewer's position and the
    // cursor can differ.
    host_->left.FileList->SetCursor(Index(cursor));
    QPointer<TFormGraphicViewer> viewer = OpenViewers().value(0);
    QVERIFY(viewer);
    QCOMPARE(viewer->FileName(), opened);
    QStringList seen;
    // During a slide show, the name is taken at each timer tick, and a name equal to the last one
    // taken is skipped. The connection uses viewer as its context, so it ends when the viewer is
    // deleted.
    connect(viewer->TimerAutoNext, &QTimer::timeout, viewer, [&] {
        if (seen.isEmpty() || seen.last() != viewer->FileName())
            seen << viewer->FileName();
    });
    for (QChar step : steps) {
        if (step == u's') {
            host_->dialogs.Inputs = {QStringLiteral("50")};
            viewer->ActionSlideShowCustom->trigger();
            // A slide show step waits until the timer stops at the end of the list or at a load
            // that fails.
            QTRY_VERIFY_WITH_TIMEOUT(!viewer->TimerAutoNext->isActive(), 5000);
            continue;
        }
        if (step == u'd') {
            // The shown file is deleted and the list refreshed, and no name is added to seen.
            QVERIFY(QFile::remove(dir_->filePath(QStringLiteral("files/") + viewer->FileName())));
            host_->left.FileList->Refresh();
            continue;
        }
        const QString before = viewer->FileName();
        (step == u'n' ? viewer->ActionNext : viewer->ActionPrev)->trigger();
        // For "n" and "p", a name is recorded only when the step changed the picture, so a step
        // that goes nowhere adds nothing.
        if (viewer->FileName() != before)
            seen << viewer->FileName();
    }
    QCOMPARE(seen, shown);
    QCOMPARE(CursorName(), last);
    // The number of message boxes is the number of failed loads in the row.
    QCOMPARE(questions_.Texts.size(), errors);
    delete viewer;
}

void ViewerActionsTest::HandedOverViewerClosedMeanwhileGetsANewOne()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir_->filePath(QStringLiteral("files/q.png"))));
    host_->left.FileList->Refresh();
    host_->left.FileList->SetCursor(Index(QStringLiteral("q.png")));
    // A group whose picture action first sees the handed-over viewer closed.
    QPointer<TFormGraphicViewer> handed;
    // A second host and group, local to this test, pointed at the same folder and cursor as host_.
    // group is declared after host and bounds, so it is destroyed before them.
    FakeHost host;
    host.left.FileList->SetPath(host_->left.FileList->GetPath());
    host.left.FileList->SetCursor(host_->left.FileList->Cursor());
    // This handler is connected before group.Connect(). Its job is to delete the viewer handed to
    // ShowInViewer while that hand-over is in progress.
    host.Handle("ActionGraphicViewer", [&](TVeskAction*) { delete handed; });
    QRect bounds;
    TViewerActions group(host, bounds);
    group.Connect();
    handed = new TFormGraphicViewer(&group);
    group.ShowInViewer(handed);
    // The handed viewer is gone, and exactly one new viewer shows q.png. The test deletes it so
    // later tests do not count it.
    QVERIFY(handed.isNull());
    const QList<TFormGraphicViewer*> open = OpenViewers();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first()->FileName(), QStringLiteral("q.png"));
    delete open.first();
}

void ViewerActionsTest::ContextMenuGetsTheSelectionOrTheCursorEntry()
{
    WriteFile(dir_->filePath(QStringLiteral("files/b.txt")));
    host_->left.FileList->Refresh();
    QList<QStringList> asked;
    QList<QAction*> given;
    // The real menu is replaced: each call records the paths and the actions it was given, and
    // returns false.
    menu_->ShowMenu = [&](QWidget*, const QStringList& paths, const QPoint&, const QList<QAction*>& actions,
                          ProgramLauncher) {
        asked << paths;
        given = actions;
        return false;
    };
    host_->left.FileList->SetCursor(Index(QStringLiteral("b.txt")));
    // The first run, with nothing selected, gets only the cursor's b.txt. The second run, with two
    // entries selected, gets both in list order.
    host_->Run("ActionContextMenu");
    host_->left.FileList->SetSelected(Index(QStringLiteral("a b.txt")), true);
    host_->left.FileList->SetSelected(Index(QStringLiteral("b.txt")), true);
    host_->Run("ActionContextMenu");
    const QString files = dir_->filePath(QStringLiteral("files"));
    QCOMPARE(asked, (QList<QStringList>{{files + "/b.txt"}, {files + "/a b.txt", files + "/b.txt"}}));
    // The pane's pop-up actions follow, without the context-menu action.
    QCOMPARE(given, QList<QAction*>{host_->Action("ActionCopy")});
    QVERIFY(host_->left.FileList->IsSelected(Index(QStringLiteral("b.txt")))); // the selection stays
}

void ViewerActionsTest::OtherPanesGetNoMenuNorFileManagerNorTerminal()
{
    int menus = 0;
    QList<QAction*> popup;
    menu_->ShowMenu = [&](QWidget*, const QStringList&, const QPoint&, const QList<QAction*>&, ProgramLauncher) {
        ++menus;
        return false;
    };
    menu_->ShowPopup = [&](const QList<QAction*>& actions, const QPoint&) { popup = actions; };
    host_->left.FileList->SetCursor(Index(QStringLiteral("a b.txt")));
    // This archive pane has no Backend, so the context-menu action's GetPaneCommand throws, and
    // its message is recorded in Shown.
    host_->left.FileList->SetPaneKind(kelnor::ListingKind::Archive);
    host_->Run("ActionContextMenu");
    QCOMPARE(host_->Shown, QStringList{QStringLiteral("未サポートです")});
    // A mouse pop-up in that pane falls back to the frame's own actions, the context-menu action
    // included.
    menu_->PopupFor(&host_->left, QPoint(5, 5), TContextMenuActions::PopupCause::Mouse);
    QCOMPARE(popup, (QList<QAction*>{host_->Action("ActionCopy"), host_->Action("ActionContextMenu")}));
    // The Menu key is the context-menu action: refused here, no pop-up.
    popup.clear();
    // The Menu key runs the context-menu action, which is refused a second time, so no pop-up
    // appears and Shown gains a second copy of the message.
    menu_->PopupFor(&host_->left, QPoint(5, 5), TContextMenuActions::PopupCause::Key);
    QVERIFY(popup.isEmpty());
    QCOMPARE(host_->Shown, (QStringList{QStringLiteral("未サポートです"), QStringLiteral("未サポートです")}));
    host_->left.FileList->SetPaneKind(kelnor::ListingKind::Remote);
    // The fallback terminal is findable, so it is the remote pane kind alone that keeps the file
    // manager and the terminal from starting.
    launcher_.Path = QStringList{QStringLiteral("x-terminal-emulator")};
    host_->Run("ActionExplorer");
    host_->Run("ActionCmdPrompt");
    QVERIFY(host_->Started.isEmpty());
    QVERIFY(launcher_.Opened.isEmpty());
    QVERIFY(launcher_.Started.isEmpty());
    host_->left.FileList->SetPaneKind(kelnor::ListingKind::Local);
    // Back in a local pane, the mouse pop-up reaches ShowMenu. This call is the only one in the
    // test, which makes the count exactly one.
    menu_->PopupFor(&host_->left, QPoint(5, 5), TContextMenuActions::PopupCause::Mouse);
    QCOMPARE(menus, 1);
}

void ViewerActionsTest::AskedTextOpensOverTheAskingWindow()
{
    ActionDialogs dialogs;
    QString text = QStringLiteral("100");
    // A real ActionDialogs box is used. The helper measures how far the box's centre is from the
    // centre of a small window it opens, and the lambda expects the box to end without an answer.
    const std::optional<QPoint> offset = ModalOffsetOverASmallWindow(
        [&] { QVERIFY(!dialogs.InputQuery(QStringLiteral("拡大/縮小"), QStringLiteral("拡大率(%)"), text)); });
    QVERIFY(offset);
    // A Manhattan distance of up to 4 pixels is accepted; for example, an offset of (2, -2)
    // passes.
    QVERIFY2(offset->manhattanLength() <= 4,
             qPrintable(QStringLiteral("question centre %1,%2 off the window's").arg(offset->x()).arg(offset->y())));
}

// QTEST_MAIN creates the application object and runs every private slot as a test. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ViewerActionsTest)
#include "ViewerActionsTest.moc"
