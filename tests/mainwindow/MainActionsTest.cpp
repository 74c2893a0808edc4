// The main window's navigation, file-operation and other actions, driven by
// keys and actions on real temporary folders; the actions' dialogs are
// answered by a fake, message boxes by a recording question interface.
#include "../dialogs/DialogTestUtil.h"
#include "../ftp/FtpServerFixture.h"
#include "../platform/TempFolderActs.h"
#include "controls/LabeledEdit.h"
#include "commands/OperationQueue.h"
#include "dialogs/FrameOperationThreads.h"
#include "controls/RadioGroup.h"
#include "dialogs/UnitClipboardOpt.h"
#include "dialogs/UnitMakeDir.h"
#include "dialogs/UnitSort.h"
#include "dialogs/UnitFindDlg.h"
#include "dialogs/UnitPreOptionDlg.h"
#include "foundation/Config2.h"
#include "foundation/Macros.h"
#include "dialogs/UnitISearch.h"
#include "dialogs/UnitSearchFileResult.h"
#include "filelist/FileListView.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/AppEvents.h"
#include "foundation/ModalResult.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"
#include "ftp/forms/UnitFtpConnect.h"
#include "platform/FileOps.h"
#include "platform/NativeName.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/TabSet.h"
#include "mainwindow/XdgFolderTable.h"
#include "ftp/FtpPaneListing.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/UnitMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using kelnor::TFileListView;

namespace {

class RecordingQuestions : public UserQuestions {
public:
    // The text of each MessageBox call, in order; tests compare its size or its exact contents,
    // often after clearing it.
    QStringList Texts;
    // Returned by every MessageBox call, whatever the buttons; init sets it back to mr::Ok.
    int Answer = mr::Ok;
    // Empty makes AskModify cancel; otherwise it is the new name handed back.
    QString RenameTo;
    // Called while a worker waits on a copy conflict; answers overwrite.
    std::function<void()> OnConflict;
    // The NewName of each copy conflict asked about, in order.
    QStringList Conflicts;
    // The progress window of a synchronous operation (a local copy of a
    // server's file): unless waited out, it is closed as cancelled at once.
    bool WaitOutProgress = false;
    // Without WaitOutProgress the window "closes" as cancelled at once; with it, events are pumped
    // in 5 ms slices until the watch reports ThreadEnded or 60 s pass, and mr::Ok is returned even
    // after a timeout.
    int ShowThreadProgress(const ThreadProgressWatch& w) override
    {
        QElapsedTimer t;
        t.start();
        while (WaitOutProgress && w.State() != ThreadEnded && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return WaitOutProgress ? mr::Ok : mr::Cancel;
    }
    // Records the name, runs the OnConflict hook while the worker is still waiting, then always
    // answers overwrite with the fixed return value 6.
    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        Conflicts << q.NewName;
        if (OnConflict)
            OnConflict();
        q.ConfrictMode = ConfrictOverwrite;
        return 6;
    }
    // Fills in the new name and marks it changed only when RenameTo is set.
    int AskModify(ModifyQuestion& q) override
    {
        if (RenameTo.isEmpty())
            return mr::Cancel;
        q.Name = RenameTo;
        q.NameChanged = true;
        return mr::Ok;
    }
    // Caption, buttons and icon are ignored; only the text is recorded.
    int MessageBox(const QString& text, const QString&, MsgButtons, MsgIcon) override
    {
        Texts << text;
        return Answer;
    }
    // Unset, AskPack answers mr::Cancel, so a pack action does nothing.
    std::function<int(PackQuestion&)> Pack;
    int AskPack(PackQuestion& q) override { return Pack ? Pack(q) : mr::Cancel; }
    // The progress window of an archiver's work: counted, and stopped at once
    // when asked to. InArchiverWindow runs in the first window, before its
    // work begins, as the window's events would; a window opened inside it
    // (a second work begun meanwhile) is counted in MostArchiverWindows.
    int ArchiverWindows = 0;
    bool StopArchiverWork = false;
    std::function<void(const ThreadProgressWatch&)> InArchiverWindow;
    int OpenArchiverWindows = 0;
    int MostArchiverWindows = 0;
    // OpenArchiverWindows counts the windows currently open: a window opened while another runs
    // raises it from 1 to 2 and MostArchiverWindows becomes 2, which the tests use to prove the
    // work never nests.
    int ShowWorkProgress(const ThreadProgressWatch& w) override
    {
        ++ArchiverWindows;
        // The pre-increment happens before the max, so the count includes this window.
        MostArchiverWindows = std::max(MostArchiverWindows, ++OpenArchiverWindows);
        // The hook runs only in the outermost window, so a window opened from inside it does not
        // run it again.
        if (InArchiverWindow && OpenArchiverWindows == 1)
            InArchiverWindow(w);
        // The stop request is made before the base implementation runs, so the work sees it at
        // once.
        if (StopArchiverWork)
            w.Stop();
        UserQuestions::ShowWorkProgress(w);
        // Decremented only after the base implementation returns, so any window opened during it
        // is counted as nested.
        --OpenArchiverWindows;
        return StopArchiverWork ? mr::Cancel : mr::Ok;
    }
};

// Answers the actions' dialogs and counts what was asked.
class FakeDialogs : public ActionDialogs {
public:
    // Each callback is optional; when unset the dialog answers mr::Cancel, and InputQuery answers
    // false.
    std::function<int(PreOptionRequest&)> OnPreOption;
    std::function<int(FindRequest&)> OnFind;
    std::function<bool(QString&)> OnInput;
    std::function<void(TFileListView*)> OnISearch;
    // What ClipboardOpt returns and which form index it writes back.
    int ClipboardResult = mr::Ok;
    int ClipboardForm = 0;
    int SortResult = mr::Ok;
    // SortSeen keeps the order the action offered; SortAnswer is written back whatever SortResult
    // says.
    kelnor::FileSortType SortSeen = kelnor::fstNone;
    kelnor::FileSortType SortAnswer = kelnor::fstNone;
    // Empty makes MakeDir cancel.
    QString MakeDirName;
    QString MakeDirFolderSeen;
    // One entry per dialog asked, in order; PreOption and Find append their Mode, so a delete
    // request shows up as "PreOption2".
    QStringList Asked;

    // The entry is recorded before the callback runs, so a cancelled dialog is still listed.
    int PreOption(PreOptionRequest& r) override
    {
        Asked << QStringLiteral("PreOption%1").arg(r.Mode);
        return OnPreOption ? OnPreOption(r) : mr::Cancel;
    }
    // Records the Find mode, e.g. "Find1" for a folder search, and cancels without OnFind.
    int Find(FindRequest& r) override
    {
        Asked << QStringLiteral("Find%1").arg(r.Mode);
        return OnFind ? OnFind(r) : mr::Cancel;
    }
    // Records the folder shown, then cancels on an empty MakeDirName; the third argument is
    // ignored.
    int MakeDir(const QString& folder, QString& name, bool&) override
    {
        Asked << QStringLiteral("MakeDir");
        MakeDirFolderSeen = folder;
        if (MakeDirName.isEmpty())
            return mr::Cancel;
        name = MakeDirName;
        return mr::Ok;
    }
    // The caption itself is recorded, not a fixed tag; OnInput sees the preset value and may
    // replace it, and its result is what the action gets.
    bool InputQuery(const QString& caption, const QString&, QString& value) override
    {
        Asked << caption;
        return OnInput && OnInput(value);
    }
    // Reports the offered order in SortSeen and always writes SortAnswer back into the action's
    // variable.
    int Sort(QWidget*, kelnor::FileSortType& sortType) override
    {
        Asked << QStringLiteral("Sort");
        SortSeen = sortType;
        sortType = SortAnswer;
        return SortResult;
    }
    // Records the request and lets OnISearch work on the pane's view, for instance with the real
    // dialog.
    void ISearch(TFileListView* view, bool, bool) override
    {
        Asked << QStringLiteral("ISearch");
        if (OnISearch)
            OnISearch(view);
    }
    // The site list of the last LogDisk call, as "name=address" strings.
    QStringList SitesSeen;
    QString LogDiskAnswer;
    int LogDiskSite = -1;
    // path and ftpSite are written even when the answer is mr::Cancel, which an empty
    // LogDiskAnswer gives.
    int LogDisk(const QStringList& sites, const QStringList&, QString& path, int& ftpSite, QAction*) override
    {
        Asked << QStringLiteral("LogDisk");
        SitesSeen = sites;
        path = LogDiskAnswer;
        ftpSite = LogDiskSite;
        return LogDiskAnswer.isEmpty() ? mr::Cancel : mr::Ok;
    }
    // The chosen form index is written back whatever the result.
    int ClipboardOpt(int& index) override
    {
        Asked << QStringLiteral("Clipboard");
        index = ClipboardForm;
        return ClipboardResult;
    }
};

// QVERIFY here only returns from this helper; the failure is recorded and the caller goes on.
// WriteOnly truncates, so an existing file is replaced by data, "data" by default.
void MakeFile(const QString& path, const QByteArray& data = "data")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The open is not checked: a missing file reads as an empty string, which the callers' comparisons
// then reject.
QString ReadFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Returns the first row with that name, or -1; callers pass the result straight to SetCursor or
// SetSelected.
int IndexOf(const TFileListView* v, const QString& name)
{
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->GetFileName(i) == name)
            return i;
    return -1;
}

// The names in the pane's display order, ".." included when listed.
QStringList Names(const TFileListView* v)
{
    QStringList names;
    for (int i = 0; i < v->GetCount(); ++i)
        names << v->GetFileName(i);
    return names;
}

// Sorted by name, whatever the display order.
QStringList Selected(const TFileListView* v)
{
    // Every selected row is gathered before sorting, so the comparison does not depend on the
    // pane's sort order.
    QStringList names;
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->IsSelected(i))
            names << v->GetFileName(i);
    names.sort();
    return names;
}

// An archive made by bsdtar, its format from the extension, of the files
// given (relative name, content).
bool MakeArchive(const QString& archive, const QList<QPair<QString, QByteArray>>& files)
{
    // Builds the files in a fresh temporary folder, then runs bsdtar there; since the working
    // folder changes, archive must be an absolute path, as every caller passes.
    QTemporaryDir src;
    QStringList tops;
    // Each name may hold folders: "docs/deep/c.txt" makes docs/deep first and contributes the top
    // name "docs".
    for (const auto& [name, data] : files) {
        QDir().mkpath(QFileInfo(src.path() + u'/' + name).path());
        QFile f(src.path() + u'/' + name);
        // A file that cannot be opened or fully written fails the whole archive.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return false;
        const QString top = name.section(u'/', 0, 0);
        // Only top-level names are passed, each once: "docs/b.txt" and "docs/deep/c.txt" both add
        // "docs", and bsdtar takes in the folder whole.
        if (!tops.contains(top))
            tops << top;
    }
    QProcess p;
    p.setWorkingDirectory(src.path());
    // -a lets bsdtar pick the format from the archive's extension, so ".zip" and ".tar.gz" give
    // different formats.
    p.start(QStringLiteral("bsdtar"), QStringList{QStringLiteral("-a"), QStringLiteral("-cf"), archive} + tops);
    // False on a 60 s timeout, a crash or a nonzero exit code.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The per-test fixture: init makes a temporary tree and installs the fake questions and dialogs,
// each test calls Start to build the main window over it, and cleanup waits for running operations
// before tearing everything down in reverse order.
class MainActionsTest : public QObject {
    Q_OBJECT

private:
    // Owned here: created in init, deleted last in cleanup, so every path the window saw lives
    // until the window is gone.
    QTemporaryDir* dir_ = nullptr;
    RecordingQuestions questions_;
    // What SetQuestions returned in init, restored in cleanup.
    UserQuestions* previousQuestions_ = nullptr;
    // Owned here; tests that use the real dialogs detach it with SetMainDialogs(nullptr) and put
    // it back afterwards.
    FakeDialogs* dialogs_ = nullptr;
    ActionDialogs* previousDialogs_ = nullptr;
    TAppServices services_;
    // Empty until Start; cleanup only waits for the queue when a window exists.
    std::unique_ptr<TFormMain> w_;

    QString Left() const { return dir_->path() + QStringLiteral("/left"); }
    QString Right() const { return dir_->path() + QStringLiteral("/right"); }
    // The current tab's list, looked up again on each call, so it follows tab changes and closed
    // tabs.
    TFileListView* LeftView() const { return w_->TabSetLeft->Frame(w_->TabSetLeft->TabIndex())->FileList; }
    TFileListView* RightView() const { return w_->TabSetRight->Frame(w_->TabSetRight->TabIndex())->FileList; }

    // The optional ini text is written as the configuration file before the window is made, which
    // the window is pointed at by the /basedir= and /cfg=t arguments.
    void Start(const QString& ini = QString())
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        if (!ini.isEmpty())
            MakeFile(dir_->path() + QStringLiteral("/cfg/vesk2_t.ini"), ini.toUtf8());
        w_ = std::make_unique<TFormMain>(
            services_, QStringList{QStringLiteral("/basedir=") + dir_->path() + QStringLiteral("/cfg"), QStringLiteral("/cfg=t")},
            QCoreApplication::applicationFilePath());
        // The window is shown, activated and waited for, so key clicks sent later reach a focused
        // widget inside it.
        w_->show();
        QCoreApplication::processEvents();
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        // Only the first tab of each side is pointed at the test folders; other tabs keep whatever
        // the configuration gives them.
        w_->TabSetLeft->Frame(0)->FileList->SetPath(Left() + QStringLiteral("/*"));
        w_->TabSetRight->Frame(0)->FileList->SetPath(Right() + QStringLiteral("/*"));
        // By name, folders first: "..", "tree", "a.txt", "b.txt".
        for (TTabSet* tabs : {w_->TabSetLeft, w_->TabSetRight})
            for (int i = 0; i < tabs->Count(); ++i)
                tabs->Frame(i)->FileList->SetSorted(kelnor::fstNameSmall);
        // The left panel being enabled is how the window marks the left pane as the active one.
        QVERIFY(w_->PanelLeft->isEnabled());
        // Key() sends to the focused widget, so focus must sit on the left list.
        LeftView()->setFocus();
    }
    // Selection is added to, never cleared; a missing name fails through QVERIFY2, which only
    // leaves this helper.
    void Select(TFileListView* v, const QStringList& names)
    {
        for (const QString& n : names) {
            const int i = IndexOf(v, n);
            QVERIFY2(i >= 0, qPrintable(n));
            v->SetSelected(i, true);
        }
    }
    // Falls back to the window when nothing has focus, so a key is never sent to a null widget.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w_.get(), Qt::Key(key), mods);
    }
    // Polls for up to 10 s until no operation thread is left, then runs one more event pass so
    // refreshes queued by the threads' end are handled.
    void WaitQueueEmpty()
    {
        QTRY_VERIFY_WITH_TIMEOUT(GetOperationThreadCount() == 0, 10000);
        QCoreApplication::processEvents();
    }
    // NotifyView pushes the operation log into MemoLog, and the event pass lets it show there
    // before the text is read.
    QString OpLog()
    {
        w_->OpLog()->NotifyView();
        QCoreApplication::processEvents();
        return w_->MemoLog->toPlainText();
    }

    // in.txt inside: a server's pub/ or x.zip in the left folder.
    void MakeInside(bool ftp, std::unique_ptr<FtpServer>& server)
    {
        // The archive case puts in.txt holding "inside" into x.zip in the left folder; the server
        // case serves the same file under pub/.
        if (!ftp) {
            QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"), {{QStringLiteral("in.txt"), "inside"}}));
            return;
        }
        server = std::make_unique<FtpServer>();
        // A port of 0 or less means the server failed to start; QVERIFY only leaves this helper,
        // so callers check currentTestFailed.
        QVERIFY(server->Port() > 0);
        server->MakeFile(QStringLiteral("pub/in.txt"), "inside");
    }
    // Opens the server's pub/ (when there is a server) or x.zip in the left
    // pane; the programs the window starts are recorded in started.
    void OpenInside(const FtpServer* server, QStringList& started)
    {
        // Each started program is recorded as the program followed by its arguments, so with one
        // argument started[1] is the file handed over; started is held by reference and must
        // outlive the window's use of the stub.
        w_->StartProgram = [&started](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        // Lets a local copy from the server finish inside its progress window instead of being
        // cancelled.
        questions_.WaitOutProgress = true;
        if (server) {
            // The connect dialog opened by SetPath is answered with a password and passive mode.
            OnNextModal([](QDialog* d) {
                auto* c = static_cast<TFormFtpConnect*>(d);
                c->LabeledEditPassword->setText(QStringLiteral("secret"));
                c->CheckBoxPassive->setChecked(true);
                c->ButtonOk->click();
            });
            LeftView()->SetPath(QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server->Port()));
        } else {
            // Enter on x.zip opens it as an archive pane.
            LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("x.zip")));
            Key(Qt::Key_Return);
        }
    }

private slots:
    // Runs before each test: a fresh temporary folder holds left/a.txt ("alpha"), left/b.txt
    // ("beta"), left/tree/sub/deep.txt ("deep") and an empty right/.
    void init()
    {
        dir_ = new QTemporaryDir;
        // Data home inside the test folder keeps the trash, the local-application-data folder and
        // desktop data out of the user's own.
        qputenv("XDG_DATA_HOME", (dir_->path() + QStringLiteral("/xdgdata")).toUtf8());
        // No application of the desktop's: an opened text file goes to xdg-open.
        qputenv("XDG_DATA_DIRS", (dir_->path() + QStringLiteral("/xdgdirs")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir_->path() + QStringLiteral("/xdgdirs")).toUtf8());
        QDir().mkpath(Left() + QStringLiteral("/tree/sub"));
        QDir().mkpath(Right());
        MakeFile(Left() + QStringLiteral("/a.txt"), "alpha");
        MakeFile(Left() + QStringLiteral("/b.txt"), "beta");
        MakeFile(Left() + QStringLiteral("/tree/sub/deep.txt"), "deep");
        // The one RecordingQuestions instance is reused, so each field is reset here before it is
        // installed.
        questions_.Texts.clear();
        questions_.Answer = mr::Ok;
        questions_.Conflicts.clear();
        questions_.OnConflict = nullptr;
        questions_.RenameTo.clear();
        questions_.Pack = nullptr;
        questions_.WaitOutProgress = false;
        questions_.ArchiverWindows = 0;
        questions_.StopArchiverWork = false;
        questions_.InArchiverWindow = nullptr;
        questions_.OpenArchiverWindows = questions_.MostArchiverWindows = 0;
        // SetQuestions and SetMainDialogs each return the interface they replace, kept for
        // cleanup.
        previousQuestions_ = SetQuestions(&questions_);
        dialogs_ = new FakeDialogs;
        previousDialogs_ = SetMainDialogs(dialogs_);
    }
    // Runs after each test, even a failed one; operations are waited out while the window still
    // exists.
    void cleanup()
    {
        if (w_)
            WaitQueueEmpty();
        w_.reset();
        // Clears the session-end state a test may have set with EndSession, so the next window
        // starts normally.
        ResetSessionEnd();
        // The fakes are restored before being deleted, so nothing is left pointing at freed
        // objects; the temporary folder goes last.
        SetMainDialogs(previousDialogs_);
        delete dialogs_;
        SetQuestions(previousQuestions_);
        delete dir_;
    }

    // ---- archives ----

    void archivePaneWalksCopiesOutUnpacksAndPacks()
    {
        // x.zip holds a nested tree, y.tar.gz a single file, and bad.zip is plain text with an
        // archive's extension.
        QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"), {{QStringLiteral("a.txt"), "alpha"},
                                                               {QStringLiteral("docs/b.txt"), "beta"},
                                                               {QStringLiteral("docs/deep/c.txt"), "gamma"}}));
        QVERIFY(MakeArchive(Left() + QStringLiteral("/y.tar.gz"), {{QStringLiteral("y.txt"), "why"}}));
        MakeFile(Left() + QStringLiteral("/bad.zip"), "no archive at all");
        QDir().mkpath(Right() + QStringLiteral("/un"));
        Start();
        // Kept for reading the location status line while the pane is inside the archive.
        TFrameFileList* left = w_->TabSetLeft->Frame(w_->TabSetLeft->TabIndex());

        // Enter walks the zip as a folder; the status bar shows its size and method.
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("x.zip")));
        Key(Qt::Key_Return);
        QCOMPARE(LeftView()->PaneKind(), kelnor::ListingKind::Archive);
        QVERIFY(Names(LeftView()).contains(QStringLiteral("a.txt")));
        QVERIFY(Names(LeftView()).contains(QStringLiteral("docs")));
        const QString status = left->StatusText(TFrameFileList::StatusLocation);
        // The expected line is built from the archive's on-disk size run through FormatFileSize,
        // followed by "B ZIP".
        const QString size = kelnor::FormatFileSize(quint64(QFileInfo(Left() + QStringLiteral("/x.zip")).size()));
        QVERIFY2(status.startsWith(QStringLiteral("Archive: (7-ZIP32.DLL) x.zip ") + size + QStringLiteral("B ZIP")),
                 qPrintable(status));
        // A pane that took the listing over reads the detail itself once its
        // selection changes.
        TFrameFileList* right = w_->TabSetRight->Frame(w_->TabSetRight->TabIndex());
        // SyncTo makes the right pane show the left pane's listing; selecting and unselecting
        // a.txt makes it read the detail, which must equal the left pane's line.
        right->SyncTo(left);
        RightView()->SetSelected(IndexOf(RightView(), QStringLiteral("a.txt")), true);
        right->FileListSelect();
        RightView()->SetSelected(IndexOf(RightView(), QStringLiteral("a.txt")), false);
        right->FileListSelect();
        QCOMPARE(right->StatusText(TFrameFileList::StatusLocation), status);
        // The right pane goes back to a local folder to receive the copy.
        RightView()->SetPath(Right() + QStringLiteral("/*"));

        // Copied out to the other pane: on disk, and shown there once refreshed.
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("docs")});
        // A copy out of an archive goes through the operation queue, hence the wait before reading
        // the files.
        w_->Action("ActionCopy")->Execute();
        WaitQueueEmpty();
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("alpha"));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/docs/deep/c.txt")), QStringLiteral("gamma"));
        // The pane refresh may come after the queue empties, so it is polled.
        QTRY_VERIFY(Names(RightView()).contains(QStringLiteral("a.txt")));

        // Unpacking three archives, the second none: the other two land and the
        // other pane is refreshed.
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        RightView()->SetPath(Right() + QStringLiteral("/un/*"));
        Select(LeftView(), {QStringLiteral("x.zip"), QStringLiteral("bad.zip"), QStringLiteral("y.tar.gz")});
        // The files are read right after Execute returns, so the unpack has finished by then; only
        // the pane's refresh is polled.
        w_->Action("ActionUnPack")->Execute();
        QCOMPARE(ReadFile(Right() + QStringLiteral("/un/docs/b.txt")), QStringLiteral("beta"));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/un/y.txt")), QStringLiteral("why"));
        QTRY_VERIFY(Names(RightView()).contains(QStringLiteral("y.txt")));
        // bad.zip is reported in the operation log, not in a message box.
        QVERIFY(OpLog().contains(QStringLiteral("対応アーカイバが存在しません。")));
        QVERIFY(Selected(LeftView()).isEmpty());

        // Packing the selection: the archive appears in the other pane and
        // opens there as an archive pane.
        questions_.Pack = [](PackQuestion& q) {
            q.FileName = QStringLiteral("p.7z");
            q.DllName = QStringLiteral("7-ZIP32.DLL");
            q.PackOption = QStringLiteral("-t7z -mx=5");
            return mr::Ok;
        };
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("tree")});
        w_->Action("ActionPack")->Execute();
        QTRY_VERIFY(Names(RightView()).contains(QStringLiteral("p.7z")));
        // A path through the archive's name and into its folders lists the archive's contents in
        // the pane.
        RightView()->SetPath(Right() + QStringLiteral("/un/p.7z/tree/sub/*"));
        QCOMPARE(RightView()->PaneKind(), kelnor::ListingKind::Archive);
        QVERIFY(Names(RightView()).contains(QStringLiteral("deep.txt")));

        // With the cursor on "..", as after entering a folder, the source
        // folder's name is proposed and the archive goes into the other
        // pane's folder, not above it.
        LeftView()->SetPath(Left() + QStringLiteral("/tree/sub/*"));
        RightView()->SetPath(Right() + QStringLiteral("/un/*"));
        Select(LeftView(), {QStringLiteral("deep.txt")});
        // With the cursor on "..", the proposed name comes from the current folder, here "sub".
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("..")));
        QString proposed;
        // proposed captures the offered name before ".zip" is added, so the archive becomes
        // sub.zip.
        questions_.Pack = [&](PackQuestion& q) {
            proposed = q.FileName;
            q.FileName += QStringLiteral(".zip");
            q.DllName = QStringLiteral("7-ZIP32.DLL");
            q.PackOption = QStringLiteral("-tzip -mx=5");
            return mr::Ok;
        };
        w_->Action("ActionPack")->Execute();
        QCOMPARE(proposed, QStringLiteral("sub"));
        QVERIFY(QFileInfo(Right() + QStringLiteral("/un/sub.zip")).isFile());
        // Neither the parent of the other pane's folder nor the level above it receives the
        // archive.
        QVERIFY(!QFileInfo::exists(Right() + QStringLiteral("/un.zip")));
        QVERIFY(!QFileInfo::exists(dir_->path() + QStringLiteral("/right.zip")));
    }

    // ---- file operations ----

    void copyKeyCopiesTreeAndRefreshesBothPanes()
    {
        // C copies the selection to the other pane's folder without any dialog or message.
        Start();
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("tree")});
        Key(Qt::Key_C);
        WaitQueueEmpty();
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("alpha"));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/tree/sub/deep.txt")), QStringLiteral("deep"));
        QVERIFY(QFileInfo::exists(Left() + QStringLiteral("/a.txt")));
        QTRY_VERIFY(Names(RightView()).contains(QStringLiteral("tree")));
        QVERIFY(Names(RightView()).contains(QStringLiteral("a.txt")));
        // The source selection is cleared once the copy is queued.
        QVERIFY(Selected(LeftView()).isEmpty());
        QVERIFY2(OpLog().contains(QStringLiteral("CopyFile")), qPrintable(OpLog()));
        QVERIFY(dialogs_->Asked.isEmpty());
        QVERIFY(questions_.Texts.isEmpty());
    }

    // The existing right/a.txt forces a conflict, which holds the worker waiting on the question
    // long enough to see it in the thread list.
    void runningCopyShowsInTheThreadList()
    {
        MakeFile(Right() + QStringLiteral("/a.txt"), "old");
        Start();
        QStringList row;
        int rows = -1;
        // Called from inside AskCopyConflict, so the running copy is still a live thread when the
        // tick is forced.
        questions_.OnConflict = [&] {
            // The thread page's tick while the worker waits on the question.
            w_->FrameOperationThreads->Timer1Timer();
            QTreeWidget* list = w_->FrameOperationThreads->ListViewThreads;
            rows = list->topLevelItemCount();
            if (rows > 0)
                for (int c = 0; c < list->columnCount(); ++c)
                    row << list->topLevelItem(0)->text(c);
        };
        Select(LeftView(), {QStringLiteral("a.txt")});
        Key(Qt::Key_C);
        WaitQueueEmpty();
        QCOMPARE(questions_.Conflicts, QStringList{QStringLiteral("a.txt")});
        // Exactly one row: the one copy, and its columns mention "Copy".
        QCOMPARE(rows, 1);
        QVERIFY2(row.join(u'|').contains(QStringLiteral("Copy")), qPrintable(row.join(u'|')));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("alpha"));
        // Once the pump took the ended thread out, the page is empty again.
        w_->FrameOperationThreads->Timer1Timer();
        QCOMPARE(w_->FrameOperationThreads->ListViewThreads->topLevelItemCount(), 0);
    }

    void moveAndDeleteByKeys()
    {
        // M moves the selection: gone from the left folder, present on the right, and both panes
        // refreshed.
        Start();
        Select(LeftView(), {QStringLiteral("b.txt")});
        Key(Qt::Key_M);
        WaitQueueEmpty();
        QVERIFY(!QFileInfo::exists(Left() + QStringLiteral("/b.txt")));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/b.txt")), QStringLiteral("beta"));
        QTRY_VERIFY(!Names(LeftView()).contains(QStringLiteral("b.txt")));
        QTRY_VERIFY(Names(RightView()).contains(QStringLiteral("b.txt")));

        // D asks the delete chooser, which starts at "削除(&D)".
        int startIndex = -1;
        // D asks the PreOption dialog with mode 2; startIndex keeps the chooser's starting choice.
        dialogs_->OnPreOption = [&](PreOptionRequest& r) {
            startIndex = r.DeleteIndex;
            return mr::Ok;
        };
        Select(LeftView(), {QStringLiteral("tree")});
        Key(Qt::Key_D);
        WaitQueueEmpty();
        QCOMPARE(dialogs_->Asked, QStringList{QStringLiteral("PreOption2")});
        QCOMPARE(startIndex, 0);
        QVERIFY(!QFileInfo::exists(Left() + QStringLiteral("/tree")));
        QTRY_VERIFY(!Names(LeftView()).contains(QStringLiteral("tree")));
        QVERIFY(Selected(LeftView()).isEmpty());

        // The recycle bin when the chooser says so.
        dialogs_->OnPreOption = [](PreOptionRequest& r) {
            r.DeleteIndex = 1;
            return mr::Ok;
        };
        Select(LeftView(), {QStringLiteral("a.txt")});
        Key(Qt::Key_D);
        WaitQueueEmpty();
        QVERIFY(!QFileInfo::exists(Left() + QStringLiteral("/a.txt")));
        QVERIFY(QFileInfo::exists(dir_->path() + QStringLiteral("/xdgdata/Trash/files/a.txt")));
    }

    void detailedCopyAppliesOptionsCancelClearsSelection()
    {
        MakeFile(Right() + QStringLiteral("/a.txt"), "old");
        // With no OnPreOption the dialog answers mr::Cancel: nothing is copied, yet the selection
        // is still cleared.
        Start();
        // Cancelled: nothing copied, selection gone, no state file written.
        Select(LeftView(), {QStringLiteral("a.txt")});
        Key(Qt::Key_C, Qt::ShiftModifier);
        QCOMPARE(dialogs_->Asked, QStringList{QStringLiteral("PreOption0")});
        QVERIFY(Selected(LeftView()).isEmpty());
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("old"));

        // 14 with overwrite: the existing target is replaced without a question.
        FindCriteria seen;
        // seen keeps the criteria the action offered, which start from the pattern "*"; the answer
        // turns on automatic overwrite and narrows the pattern to "*.txt".
        dialogs_->OnPreOption = [&](PreOptionRequest& r) {
            seen = r.Criteria;
            r.Copy.ConfrictAuto = true;
            r.Copy.ConfrictMode = ConfrictOverwrite;
            r.Criteria.FilePattern = QStringLiteral("*.txt");
            return 14;
        };
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("tree")});
        Key(Qt::Key_C, Qt::ShiftModifier);
        WaitQueueEmpty();
        // The offered pattern is "*", not what the answer set, and tree/sub/deep.txt still arrives
        // with the "*.txt" pattern.
        QCOMPARE(seen.FilePattern, QStringLiteral("*"));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("alpha"));
        QCOMPARE(ReadFile(Right() + QStringLiteral("/tree/sub/deep.txt")), QStringLiteral("deep"));
        QVERIFY(questions_.Texts.isEmpty());
        QVERIFY(questions_.Conflicts.isEmpty());
        QVERIFY(Selected(LeftView()).isEmpty());
    }

    void emptySelectionRunsNothing()
    {
        // Nothing is selected, so none of the selection keys, plain or with Shift, may start work,
        // ask a dialog or show a message.
        Start();
        for (int key : {Qt::Key_C, Qt::Key_M, Qt::Key_D, Qt::Key_T, Qt::Key_I, Qt::Key_A})
            Key(key);
        Key(Qt::Key_C, Qt::ShiftModifier);
        Key(Qt::Key_D, Qt::ShiftModifier);
        QCOMPARE(GetOperationThreadCount(), 0);
        QVERIFY(dialogs_->Asked.isEmpty());
        QVERIFY(questions_.Texts.isEmpty());
        // The right folder stays empty.
        QVERIFY(QDir(Right()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // Disabled with no selection, enabled with one.
        QVERIFY(!w_->Action("ActionCopy")->isEnabled());
        Select(LeftView(), {QStringLiteral("a.txt")});
        QVERIFY(w_->Action("ActionCopy")->isEnabled());
    }

    void makeFolderFileAndShortcut()
    {
        Start();
        dialogs_->MakeDirName = QStringLiteral("made");
        Key(Qt::Key_K);
        QCOMPARE(dialogs_->MakeDirFolderSeen, Left());
        QVERIFY(QFileInfo(Left() + QStringLiteral("/made")).isDir());
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/made/*"));

        // Make file: the cursor rests on the new file.
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        // Answers only when offered the action's default file name; any other preset is refused,
        // so c.txt is never made.
        dialogs_->OnInput = [](QString& v) {
            if (v != QStringLiteral("新しいﾌｧｲﾙ.txt"))
                return false;
            v = QStringLiteral("c.txt");
            return true;
        };
        w_->Action("ActionMakeFile")->Execute();
        QVERIFY(QFileInfo(Left() + QStringLiteral("/c.txt")).isFile());
        // After the file is made, the cursor rests on it.
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), QStringLiteral("c.txt"));

        // Shortcuts land in the other pane as Desktop Entry files.
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("tree")});
        // T writes one Desktop Entry per selected item into the other pane, named by the base
        // name: a.txt gives a.desktop, tree gives tree.desktop; each holds the target's full path.
        Key(Qt::Key_T);
        QVERIFY(QFileInfo(Right() + QStringLiteral("/a.desktop")).isFile());
        QVERIFY(QFileInfo(Right() + QStringLiteral("/tree.desktop")).isFile());
        QVERIFY(ReadFile(Right() + QStringLiteral("/a.desktop")).contains(Left() + QStringLiteral("/a.txt")));
        QVERIFY(Selected(LeftView()).isEmpty());
    }

    void calcDirWritesResultLog()
    {
        Start();
        Select(LeftView(), {QStringLiteral("tree")});
        Key(Qt::Key_I);
        WaitQueueEmpty();
        w_->ResLog()->NotifyView();
        QTRY_VERIFY(w_->MemoLog2->toPlainText().contains(QStringLiteral("tree")));
        QVERIFY(Selected(LeftView()).isEmpty());
    }

    // ---- search and its result window ----

    void searchWithoutSelectionSearchesTheFolder_ResultWindowSurvivesClosedTab()
    {
        // The ini asks for two left tabs; the search runs from tab 1 so that closing that tab
        // later cuts the result window off.
        Start("[List]\r\nCountLeft=2\r\n");
        int before = w_->TabSetLeft->Count();
        QVERIFY(before >= 2);
        w_->TabSetLeft->SetTabIndex(1);
        w_->UpdateCaption();
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        // Answers only the folder-search mode 1 offered with the preset pattern text; anything
        // else cancels and no search starts.
        dialogs_->OnFind = [](FindRequest& r) {
            if (r.FilePatternText != QStringLiteral("SearchFileName.txt") || r.Mode != 1)
                return int(mr::Cancel);
            r.Criteria.FilePattern = QStringLiteral("deep.txt");
            return int(mr::Ok);
        };
        // Shift+F with nothing selected searches the current folder and its subfolders.
        Key(Qt::Key_F, Qt::ShiftModifier);
        QCOMPARE(dialogs_->Asked, QStringList{QStringLiteral("Find1")});
        QVERIFY(Selected(LeftView()).isEmpty());
        WaitQueueEmpty();
        TFormSearchFileResult* result = nullptr;
        // The result window is a child of the main window and may appear only after the search
        // ends, so it is polled for.
        QTRY_VERIFY((result = w_->findChild<TFormSearchFileResult*>()) != nullptr);
        QTRY_COMPARE(result->ListBoxFiles->model()->rowCount(), 1);
        QCOMPARE(result->ListBoxFiles->model()->index(0, 0).data().toString(),
                 Left() + QStringLiteral("/tree/sub/deep.txt"));

        // A click on the hit opens its folder with the cursor on it.
        result->ListBoxFiles->setCurrentIndex(result->ListBoxFiles->model()->index(0, 0));
        // The click takes the left pane to the hit's folder and puts the cursor on the hit.
        result->ListBoxFilesClick();
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/tree/sub/*"));
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), QStringLiteral("deep.txt"));

        // The tab it belonged to is closed: the click reaches nothing.
        w_->Action("ActionDelTab")->Execute();
        QCOMPARE(w_->TabSetLeft->Count(), before - 1);
        result->ListBoxFilesClick();
        QVERIFY(questions_.Texts.isEmpty());
        result->close();
    }

    // A name holding a line break once took two rows, and a click on the
    // second sent the pane to "/*": one row per hit, the break shown as a
    // mark, and the click goes to the file itself.
    void searchHitWhoseNameBreaksTheLineIsOneRowAndOneTarget()
    {
        // The name holds a carriage return and a line feed.
        const QString name = QStringLiteral("two\r\nlines.txt");
        MakeFile(Left() + QStringLiteral("/tree/sub/") + name, "x");
        Start();
        LeftView()->SetPath(Left() + QStringLiteral("/tree/*"));
        dialogs_->OnFind = [](FindRequest& r) {
            r.Criteria.FilePattern = QStringLiteral("two*");
            return int(mr::Ok);
        };
        Key(Qt::Key_F, Qt::ShiftModifier);
        WaitQueueEmpty();
        TFormSearchFileResult* result = nullptr;
        QTRY_VERIFY((result = w_->findChild<TFormSearchFileResult*>()) != nullptr);
        QTRY_COMPARE(result->ListBoxFiles->model()->rowCount(), 1);
        // The row shows the break as the escaped text "\r\n".
        QCOMPARE(result->ListBoxFiles->model()->index(0, 0).data().toString(),
                 Left() + QStringLiteral("/tree/sub/two\\r\\nlines.txt"));
        // The pane is moved away first, so the click has to navigate back to the hit.
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        result->ListBoxFiles->setCurrentIndex(result->ListBoxFiles->model()->index(0, 0));
        result->ListBoxFilesClick();
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/tree/sub/*"));
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), name);
        result->close();
    }

    // ---- navigation ----

    void parentAndRootRestoreTheCursor()
    {
        Start();
        // Backspace goes to the parent folder with the cursor on the folder just left.
        LeftView()->SetPath(Left() + QStringLiteral("/tree/sub/*"));
        Key(Qt::Key_Backspace);
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/tree/*"));
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), QStringLiteral("sub"));
        // Opening ".." goes up without moving the cursor further.
        LeftView()->SetPath(Left() + QStringLiteral("/tree/sub/*"));
        // Enter on ".." likewise lands on "sub", the folder just left.
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("..")));
        Key(Qt::Key_Return);
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), QStringLiteral("sub"));
        // Opening a folder lists it.
        Key(Qt::Key_Return);
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/tree/sub/*"));
        w_->Action("ActionChRoot")->Execute();
        QCOMPARE(LeftView()->GetPath(), QStringLiteral("/*"));
        QVERIFY(questions_.Texts.isEmpty());
    }

    void typedTemporaryAndSpecialFolders()
    {
        Start();
        // Typed: preset with the pane's path; empty or cancelled does nothing.
        QString preset;
        // OnInput records the preset, which is the pane's current path with its pattern, and
        // answers with the right folder.
        dialogs_->OnInput = [&](QString& v) {
            preset = v;
            v = Right() + QStringLiteral("/*");
            return true;
        };
        w_->Action("ActionChDirect")->Execute();
        QCOMPARE(preset, Left() + QStringLiteral("/*"));
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));
        // An empty answer, even confirmed, leaves the path where it was.
        dialogs_->OnInput = [](QString& v) {
            v.clear();
            return true;
        };
        w_->Action("ActionChDirect")->Execute();
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));

        // One action goes to the window's own temporary folder, the other to the system's
        // temporary folder from platform::TempPath.
        w_->Action("ActionChVeskTemp")->Execute();
        QCOMPARE(LeftView()->GetPath(), w_->TempFolder + QStringLiteral("/*"));
        w_->Action("ActionChTemp")->Execute();
        QCOMPARE(LeftView()->GetPath(), platform::TempPath() + QStringLiteral("/*"));

        // Special folders from the XDG table.
        QDir().mkpath(dir_->path() + QStringLiteral("/xdgdata/VirtualStore"));
        w_->Action("ActionChLocalAppData")->Execute();
        QCOMPARE(LeftView()->GetPath(), dir_->path() + QStringLiteral("/xdgdata/*"));
        w_->Action("ActionChVirtualStore")->Execute();
        QCOMPARE(LeftView()->GetPath(), dir_->path() + QStringLiteral("/xdgdata/VirtualStore/*"));
        // Actions with no folder in the table are disabled.
        QVERIFY(!w_->Action("ActionChWin")->isEnabled());
        QVERIFY(!w_->Action("ActionChFavorites")->isEnabled());
        QVERIFY(questions_.Texts.isEmpty());
    }

    // The window's own temporary folder, the $(TEMP) macro and the action
    // that goes to the system's temporary folder read TMPDIR one way: as it
    // is where it names a folder, else (unset, relative, naming none) /tmp;
    // never "/" from an empty reading.
    void temporaryFolderFollowsOneReadingOfTmpdir_data()
    {
        // "@" is replaced by the test's folder in both columns before use.
        QTest::addColumn<QString>("tmpdir"); // null: unset; "@" stands for the test's folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QString() << QStringLiteral("/tmp");
        QTest::newRow("relative") << QStringLiteral("no-such-relative-folder") << QStringLiteral("/tmp");
        QTest::newRow("missing") << QStringLiteral("@/gone") << QStringLiteral("/tmp");
        // A trailing slash is dropped from the reading.
        QTest::newRow("trailing slash") << QStringLiteral("@/t/") << QStringLiteral("@/t");
    }
    void temporaryFolderFollowsOneReadingOfTmpdir()
    {
        QFETCH(QString, tmpdir);
        QFETCH(QString, expected);
        tmpdir.replace(u'@', dir_->path());
        expected.replace(u'@', dir_->path());
        QDir().mkpath(dir_->path() + QStringLiteral("/t"));
        // Saves TMPDIR and whether it was set before changing it; the member initializers run
        // before the constructor body, so they see the old value, and the destructor restores it
        // even when a QCOMPARE returns early.
        struct TmpdirAs {
            QByteArray was = qgetenv("TMPDIR");
            bool set = qEnvironmentVariableIsSet("TMPDIR");
            explicit TmpdirAs(const QString& value)
            {
                if (value.isNull())
                    qunsetenv("TMPDIR");
                else
                    qputenv("TMPDIR", value.toUtf8());
            }
            ~TmpdirAs()
            {
                if (set)
                    qputenv("TMPDIR", was);
                else
                    qunsetenv("TMPDIR");
            }
        } env(tmpdir);
        Start();
        // The window's temporary folder is made inside the chosen root, so its parent equals
        // expected.
        QCOMPARE(QFileInfo(w_->TempFolder).path(), expected);
        QVERIFY(platform::IsProgramTempFolder(w_->TempFolder));
        // $(TEMP) expands to the same root with a trailing slash.
        QCOMPARE(ExpandFolderMacros(QStringLiteral("$(TEMP)")), expected + u'/');
        w_->Action("ActionChTemp")->Execute();
        QCOMPARE(LeftView()->GetPath(), expected + QStringLiteral("/*"));
        QVERIFY(questions_.Texts.isEmpty());
    }

    void specialFolderTable()
    {
        // Set only for this test and unset at its end, so the config-home entries resolve inside
        // the test folder.
        qputenv("XDG_CONFIG_HOME", (dir_->path() + QStringLiteral("/xdgconfig")).toUtf8());
        QCOMPARE(GetSpecialFolderActionPath(QStringLiteral("ActionChAppData")),
                 dir_->path() + QStringLiteral("/xdgconfig/*"));
        QCOMPARE(GetSpecialFolderActionPath(QStringLiteral("ActionChStartUp")),
                 dir_->path() + QStringLiteral("/xdgconfig/autostart/*"));
        QCOMPARE(GetSpecialFolderActionPath(QStringLiteral("ActionChPrograms")),
                 dir_->path() + QStringLiteral("/xdgdata/applications/*"));
        QCOMPARE(GetSpecialFolderActionPath(QStringLiteral("ActionChProgramFiles")), QStringLiteral("/opt/*"));
        // No folder, rather than "*" relative to the working folder.
        for (const char* name : {"ActionChWin", "ActionChFavorites", "ActionChAllDeskTop", "ActionNoSuch", ""})
            QCOMPARE(GetSpecialFolderActionPath(QString::fromLatin1(name)), QString());
        // The table has exactly 19 action names.
        QCOMPARE(SpecialFolderActionNames().size(), 19);
        qunsetenv("XDG_CONFIG_HOME");
    }

    void drivesAndHistory()
    {
        Start();
        // Drive 1 is the root; its most recent history item wins.
        QVERIFY(w_->ComboBoxPathHistory->count() > 0);
        // Inserting at index 0 makes the right folder the most recent history item, which drive A
        // then goes to.
        w_->ComboBoxPathHistory->insertItem(0, Right() + QStringLiteral("/*"));
        w_->Action("ActionChDriveA")->Execute();
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));
        // A history item that cannot be listed gives the drive's root.
        w_->ComboBoxPathHistory->insertItem(0, Right() + QStringLiteral("/gone/*"));
        w_->Action("ActionChDriveA")->Execute();
        QCOMPARE(LeftView()->GetPath(), QStringLiteral("/*"));

        // ClearHistory asks first: mr::Cancel keeps the history, mr::Ok empties it, and each run
        // asks once, two questions in all.
        questions_.Answer = mr::Cancel;
        w_->Action("ActionClearHistory")->Execute();
        QVERIFY(w_->ComboBoxPathHistory->count() > 0);
        questions_.Answer = mr::Ok;
        w_->Action("ActionClearHistory")->Execute();
        QCOMPARE(w_->ComboBoxPathHistory->count(), 0);
        QCOMPARE(questions_.Texts.size(), 2);
    }

    void panesTabsCursorStatusAndSplitters()
    {
        // Three left tabs let the tab actions wrap around.
        Start("[List]\r\nCountLeft=3\r\n");
        QCOMPARE(w_->TabSetLeft->Count(), 3);
        // Right activates the right pane, Left comes back; Left again steps tabs.
        Key(Qt::Key_Right);
        QVERIFY(w_->PanelRight->isEnabled() && !w_->PanelLeft->isEnabled());
        w_->Action("ActionLeft")->Execute();
        QVERIFY(w_->PanelLeft->isEnabled());
        QCOMPARE(w_->TabSetLeft->TabIndex(), 0);
        w_->Action("ActionLeft")->Execute();
        QCOMPARE(w_->TabSetLeft->TabIndex(), 1);
        w_->TabSetLeft->SetTabIndex(0);
        // Prev from tab 0 wraps to the last tab, 2; Next from 2 wraps back to 0.
        w_->Action("ActionListTabPrev")->Execute();
        QCOMPARE(w_->TabSetLeft->TabIndex(), 2);
        w_->Action("ActionListTabNext")->Execute();
        QCOMPARE(w_->TabSetLeft->TabIndex(), 0);

        // The cursor actions keep the rows they moved in Tag.
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        TVeskAction* down = w_->Action("ActionDownCur");
        TVeskAction* up = w_->Action("ActionUpCur");
        // From row 1, down moves one row and records 1 in Tag; up records -1; at the last row down
        // cannot move and records 0.
        LeftView()->SetCursor(1);
        down->Execute();
        QCOMPARE(int(down->Tag), 1);
        up->Execute();
        QCOMPARE(int(up->Tag), -1);
        LeftView()->SetCursor(LeftView()->GetCount() - 1);
        down->Execute();
        QCOMPARE(int(down->Tag), 0);

        // Status pages cycle log, threads, results, log.
        w_->PageControlStatus->setCurrentIndex(2);
        w_->Action("ActionStatus")->Execute();
        QCOMPARE(w_->PageControlStatus->currentIndex(), 0);
        w_->Action("ActionStatus")->Execute();
        QCOMPARE(w_->PageControlStatus->currentIndex(), 1);

        // Room to move: the panes keep their minimum widths.
        w_->resize(1200, 800);
        QCoreApplication::processEvents();
        const int width = w_->PanelLeft->width();
        // Each step is 16 pixels: one right and two lefts leave the left panel at its width minus
        // 16; one step up makes the status pages 16 pixels taller.
        w_->Action("ActionMoveSplitRight")->Execute();
        QCOMPARE(w_->PanelLeft->width(), width + 16);
        w_->Action("ActionMoveSplitLeft")->Execute();
        w_->Action("ActionMoveSplitLeft")->Execute();
        QCOMPARE(w_->PanelLeft->width(), width - 16);
        const int height = w_->PageControlStatus->height();
        w_->Action("ActionMoveSplitUp")->Execute();
        QCOMPARE(w_->PageControlStatus->height(), height + 16);
    }

    void goToPathOffersTheSites()
    {
        // Two saved sites, read from the ini; the second has a user, the first none.
        Start("[FTP]\r\nCount=2\r\n0Name=pub\r\n0Server=ftp.example\r\n0InitDir=/pub\r\n"
              "1Name=mine\r\n1Server=host\r\n1User=me\r\n1InitDir=/home\r\n");
        dialogs_->LogDiskAnswer = Right() + QStringLiteral("/*");
        Key(Qt::Key_L);
        QCOMPARE(dialogs_->SitesSeen, (QStringList{QStringLiteral("pub=ftp://ftp.example/pub"),
                                                   QStringLiteral("mine=ftp://me@host/home")}));
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));
        // An empty answer gives mr::Cancel, and the path stays where it was.
        dialogs_->LogDiskAnswer.clear();
        w_->Action("ActionLogDisk")->Execute();
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));
    }

    // Two saved sites for one server and user, with one address: the one
    // picked is the one connected with (its port, its encoding), also when
    // the server drops the connection and F5 connects again, and a
    // connection made for the other is not reused. A typed address takes
    // the site with its port.
    void pickedSiteIsTheOneConnectedWith()
    {
        FtpServer server;
        QVERIFY(server.Port() > 0);
        // The file name is raw bytes, created with POSIX open so no conversion is applied to it.
        const std::string name = server.Root().toStdString() + "/\x87\x40\x94\xd4.txt"; // ①番.txt in CP932
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Both sites use the same host and user; site 0 has port 1, site 1 the server's port, SJIS
        // encoding and passive mode.
        Start(QStringLiteral("[FTP]\r\nCount=2\r\n"
                             "0Name=plain\r\n0Server=127.0.0.1\r\n0Port=1\r\n0User=user\r\n0InitDir=/\r\n"
                             "1Name=sjis\r\n1Server=127.0.0.1\r\n1Port=%1\r\n1User=user\r\n1InitDir=/\r\n"
                             "1ServerEncording=SJIS\r\n1Passive=1\r\n")
                  .arg(server.Port()));
        TFrameFileList* frame = w_->TabSetLeft->Frame(0);
        // The title of the dialog shown while go runs; the port typed into
        // it unless 0.
        const auto shown = [&](int port, const std::function<void()>& go) {
            QString title;
            OnNextModal([&title, port](QDialog* d) {
                auto* f = static_cast<TFormFtpConnect*>(d);
                title = f->windowTitle();
                if (port) f->LabeledEditPort->setText(QString::number(port));
                f->LabeledEditPassword->setText(QStringLiteral("secret"));
                f->ButtonOk->click();
            });
            go();
            return title;
        };
        // Runs ActionLogDisk with the given address and site index as the dialog's answer.
        const auto goTo = [&](const QString& address, int site) {
            dialogs_->LogDiskAnswer = address;
            dialogs_->LogDiskSite = site;
            w_->Action("ActionLogDisk")->Execute();
        };
        // The same address for both sites: only the site index tells them apart, and the typed
        // port decides whether the connection can be made.
        const auto pick = [&](int site, int port) {
            return shown(port, [&] { goTo(QStringLiteral("ftp://user@127.0.0.1/"), site); });
        };
        // The server drops the connection; F5 makes a new one.
        const auto reconnect = [&] {
            return shown(0, [&] {
                frame->FtpListing().FtpConnection->Disconnect();
                w_->Action("ActionUpdate")->Execute();
            });
        };
        const QString cp932 = QStringLiteral("①番.txt");
        // The site's own port: the first site's would refuse the connection.
        QCOMPARE(pick(1, server.Port()), QStringLiteral("sjis"));
        QVERIFY2(Names(LeftView()).contains(cp932), qPrintable(Names(LeftView()).join(u' ')));
        QVERIFY(frame->FtpListing().FtpConnection && frame->FtpListing().FtpConnection->Passive);
        QCOMPARE(reconnect(), QStringLiteral("sjis"));
        QVERIFY2(Names(LeftView()).contains(cp932), qPrintable(Names(LeftView()).join(u' ')));
        // Site 0 with the working port typed in: no SJIS decoding, so the name appears as
        // FromNativeName makes it from the raw bytes, and the connection is not passive.
        QCOMPARE(pick(0, server.Port()), QStringLiteral("plain"));
        QVERIFY(!Names(LeftView()).contains(cp932));
        QVERIFY(Names(LeftView()).contains(platform::FromNativeName("\x87\x40\x94\xd4.txt")));
        QVERIFY(frame->FtpListing().FtpConnection && !frame->FtpListing().FtpConnection->Passive);
        // The site picked, though the other one has the port now in use.
        QCOMPARE(reconnect(), QStringLiteral("plain"));
        QVERIFY(!Names(LeftView()).contains(cp932));
        // Typed, from a local folder: the site with the typed port.
        goTo(Right() + QStringLiteral("/*"), -1);
        QCOMPARE(shown(0, [&] { goTo(QStringLiteral("ftp://user@127.0.0.1:%1/").arg(server.Port()), -1); }),
                 QStringLiteral("sjis"));
        QVERIFY2(Names(LeftView()).contains(cp932), qPrintable(Names(LeftView()).join(u' ')));
        // Put back so later LogDisk calls in this test pick no site.
        dialogs_->LogDiskSite = -1;
        // A name that is not UTF-8 is beyond the temporary folder's clean-up.
        ::unlink(name.c_str());
    }

    void modifyRenamesTheCursorEntry()
    {
        Start();
        // With RenameTo empty the question is cancelled and R leaves a.txt; with a name set, F2
        // renames it to z.txt with its contents.
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("a.txt")));
        Key(Qt::Key_R);
        QVERIFY(QFileInfo::exists(Left() + QStringLiteral("/a.txt")));
        questions_.RenameTo = QStringLiteral("z.txt");
        Key(Qt::Key_F2);
        QVERIFY(!QFileInfo::exists(Left() + QStringLiteral("/a.txt")));
        QCOMPARE(ReadFile(Left() + QStringLiteral("/z.txt")), QStringLiteral("alpha"));
        QTRY_VERIFY(Names(LeftView()).contains(QStringLiteral("z.txt")));
    }

    void syncShowsTheOtherPane()
    {
        Start();
        // Sync sends the active pane to the other pane's folder; the reverse sends the other pane
        // to the active one's folder.
        w_->Action("ActionSync")->Execute();
        QCOMPARE(LeftView()->GetPath(), Right() + QStringLiteral("/*"));
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        w_->Action("ActionSyncReverse")->Execute();
        QCOMPARE(RightView()->GetPath(), Left() + QStringLiteral("/*"));
    }

    // ---- other actions ----

    void selectByPattern_data()
    {
        // mode is the select mode given back by the dialog; before and after are the selections as
        // sorted names.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QStringList all{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("tree")};
        // Mode 0 flips every match: a.txt is unselected and b.txt and tree become selected.
        QTest::newRow("toggle all") << 0 << QStringLiteral("*") << QStringList{QStringLiteral("a.txt")}
                                    << QStringList{QStringLiteral("b.txt"), QStringLiteral("tree")};
        QTest::newRow("select") << 1 << QStringLiteral("a*") << QStringList{QStringLiteral("b.txt")}
                                << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("tree")};
        // Folders are tested with the folder pattern ("*"): they match too.
        QTest::newRow("unselect") << 2 << QStringLiteral("*.txt") << all << QStringList{};
        // Mode 3 replaces the selection with the matches: a.txt is dropped, b.txt matches "b*" and
        // tree matches through the folder pattern.
        QTest::newRow("reselect") << 3 << QStringLiteral("b*") << QStringList{QStringLiteral("a.txt")}
                                  << QStringList{QStringLiteral("b.txt"), QStringLiteral("tree")};
    }
    void selectByPattern()
    {
        QFETCH(int, mode);
        QFETCH(QString, pattern);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        Start();
        Select(LeftView(), before);
        // Answers only when offered mode 0, select mode 0 and the pattern "*"; any other offer
        // cancels, leaving the selection as it was and failing the comparison.
        dialogs_->OnFind = [&](FindRequest& r) {
            if (r.Mode != 0 || r.SelectMode != 0 || r.Criteria.FilePattern != QStringLiteral("*"))
                return int(mr::Cancel);
            r.SelectMode = mode;
            r.Criteria.FilePattern = pattern;
            return int(mr::Ok);
        };
        w_->Action("ActionSelectPattern")->Execute();
        QCOMPARE(Selected(LeftView()), after);
        // ".." is never selected, whatever the mode.
        QVERIFY(!LeftView()->IsSelected(IndexOf(LeftView(), QStringLiteral(".."))));
    }

    void selectByPatternCancelledOrInvalid()
    {
        Start();
        Select(LeftView(), {QStringLiteral("a.txt")});
        // No OnFind means mr::Cancel: the selection stays as it was.
        w_->Action("ActionSelectPattern")->Execute();
        QCOMPARE(Selected(LeftView()), QStringList{QStringLiteral("a.txt")});
        dialogs_->OnFind = [](FindRequest& r) {
            // An invalid regular expression is reported by one message and leaves the selection
            // untouched.
            r.Criteria.FilePattern = QStringLiteral("(");
            r.Criteria.FileRegexp = true;
            return int(mr::Ok);
        };
        w_->Action("ActionSelectPattern")->Execute();
        QCOMPARE(questions_.Texts.size(), 1);
        QCOMPARE(Selected(LeftView()), QStringList{QStringLiteral("a.txt")});
    }

    void clipboardForms()
    {
        Start();
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("b.txt")));
        // Ctrl+C copies the cursor row's name directly, without asking the clipboard dialog.
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b.txt"));
        QVERIFY(dialogs_->Asked.isEmpty());

        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // Cancelled: the clipboard still holds the previous text and both rows stay selected.
        dialogs_->ClipboardResult = mr::Cancel;
        w_->Action("ActionCopyCripborad")->Execute();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b.txt"));
        QCOMPARE(Selected(LeftView()).size(), 2);

        // Form 0 writes each selected name followed by CRLF, then clears the selection; form 1
        // writes full paths instead.
        dialogs_->ClipboardResult = mr::Ok;
        w_->Action("ActionCopyCripborad")->Execute();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a.txt\r\nb.txt\r\n"));
        QVERIFY(Selected(LeftView()).isEmpty());

        Select(LeftView(), {QStringLiteral("a.txt")});
        dialogs_->ClipboardForm = 1;
        w_->Action("ActionCopyCripborad")->Execute();
        QCOMPARE(QGuiApplication::clipboard()->text(), Left() + QStringLiteral("/a.txt\r\n"));
    }

    void sortAndIncrementalSearch()
    {
        Start();
        // S offers the pane's current order; the answer is applied, and a cancelled dialog leaves
        // the order unchanged.
        LeftView()->SetSorted(kelnor::fstDateBig);
        dialogs_->SortAnswer = kelnor::fstNameBig;
        Key(Qt::Key_S);
        QCOMPARE(dialogs_->SortSeen, kelnor::fstDateBig);
        QCOMPARE(LeftView()->Sorted(), kelnor::fstNameBig);
        dialogs_->SortResult = mr::Cancel;
        dialogs_->SortAnswer = kelnor::fstNone;
        w_->Action("ActionSort")->Execute();
        QCOMPARE(LeftView()->Sorted(), kelnor::fstNameBig);

        // The real incremental-search dialog moves the pane's cursor.
        dialogs_->OnISearch = [](TFileListView* view) {
            TFormISearch dlg(nullptr, view, false, true);
            dlg.EditFileName->setText(QStringLiteral("B"));
        };
        LeftView()->SetCursor(0);
        Key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialogs_->Asked.last(), QStringLiteral("ISearch"));
        QCOMPARE(LeftView()->GetFileName(LeftView()->Cursor()), QStringLiteral("b.txt"));
    }

    void refusedAndDisabledActions()
    {
        // With a.txt selected, unpacking a file that is no archive shows no message.
        Start();
        Select(LeftView(), {QStringLiteral("a.txt")});
        // Unpacking a file that is no archive is logged, not shown.
        w_->Action("ActionUnPack")->Execute();
        QVERIFY(questions_.Texts.isEmpty());
        QVERIFY(!w_->Action("ActionExtRunAdmin")->isEnabled());
        QVERIFY(!w_->Action("ActionCmdPromptAdmin")->isEnabled());
        // The network-drive dialogs: named for what they are, and off.
        for (const char* name : {"ActionConnectNet", "ActionDisconnectNet"}) {
            QVERIFY2(!w_->Action(name)->isEnabled(), name);
            QVERIFY2(w_->Action(name)->text().startsWith(QStringLiteral("ネットワークドライブの")), name);
        }
        QVERIFY(!w_->Action("ActionWinVersion")->isEnabled());
        QVERIFY(!w_->Action("ActionOpenAdmin")->isEnabled());
        QVERIFY(!w_->Action("ActionRenameVolumeLabel")->isEnabled());
    }

    void menuKeyOnAnArchivePaneIsRefusedNotThePopup()
    {
        // An archive pane is entered first, since the menu key is only refused there.
        QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"), {{QStringLiteral("a.txt"), "alpha"}}));
        Start();
        QCOMPARE(w_->Action("ActionContextMenu")->text(), QStringLiteral("コンテキストメニュー(&P)"));
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("x.zip")));
        Key(Qt::Key_Return);
        QCOMPARE(LeftView()->PaneKind(), kelnor::ListingKind::Archive);
        // A pop-up that opens anyway is closed, so the test goes on to fail.
        bool popped = false;
        // A timer closes any pop-up after 300 ms, so the 400 ms wait cannot hang on an open menu.
        QTimer::singleShot(300, this, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popped = true;
                popup->close();
            }
        });
        const QPoint at(5, 5);
        // A keyboard-reason context-menu event, as the menu key sends, delivered straight to the
        // list.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, LeftView()->mapToGlobal(at));
        QApplication::sendEvent(LeftView(), &menuKey);
        QTest::qWait(400);
        QVERIFY(!popped);
        // Exactly one message is shown in place of the menu.
        QCOMPARE(questions_.Texts, QStringList{QStringLiteral("未サポートです")});
    }

    void openFileGoesToTheDesktopAndMovesDown()
    {
        Start();
        QStringList started;
        // Records each program start instead of running it.
        w_->StartProgram = [&](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        const int a = IndexOf(LeftView(), QStringLiteral("a.txt"));
        LeftView()->SetCursor(a);
        // Enter on a file hands its full path to xdg-open, moves the cursor one row down and
        // leaves the pane in its folder.
        Key(Qt::Key_Return);
        QCOMPARE(started, (QStringList{QStringLiteral("xdg-open"), Left() + QStringLiteral("/a.txt")}));
        QCOMPARE(LeftView()->Cursor(), a + 1);
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/*"));
    }

    // Enter in an archive pane. A folder is read behind the progress window;
    // stopped there, the action ends: the pane stays, the user is told, the
    // cursor stays. A file is not read as a folder first: its one window is
    // its extraction's.
    void openInAnArchivePaneReadsOnceAndStops()
    {
        // docs/ gives the archive a folder to enter besides a.txt.
        QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"),
                            {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("docs/b.txt"), "beta"}}));
        Start();
        QStringList started;
        w_->StartProgram = [&](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("x.zip")));
        Key(Qt::Key_Return);
        QCOMPARE(LeftView()->PaneKind(), kelnor::ListingKind::Archive);
        const QString inside = LeftView()->GetPath();

        // Every archiver window now asks the work to stop at once.
        questions_.StopArchiverWork = true;
        const int docs = IndexOf(LeftView(), QStringLiteral("docs"));
        LeftView()->SetCursor(docs);
        Key(Qt::Key_Return);
        // The stopped folder read leaves the pane's path and cursor where they were and shows one
        // message.
        QCOMPARE(LeftView()->GetPath(), inside);
        QCOMPARE(LeftView()->Cursor(), docs);
        QCOMPARE(questions_.Texts, QStringList{QStringLiteral("中止しました。")});

        questions_.StopArchiverWork = false;
        // Reset so that only the windows of the file's opening are counted.
        questions_.ArchiverWindows = 0;
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("a.txt")));
        Key(Qt::Key_Return);
        // One window only, the extraction's; the started file is the extracted copy holding
        // "alpha".
        QCOMPARE(questions_.ArchiverWindows, 1);
        QCOMPARE(started.size(), 2);
        QCOMPARE(ReadFile(started[1]), QStringLiteral("alpha"));
    }

    // While an archiver works for the window (an unpack, an entry opened for
    // viewing), a change reaches a pane of each kind, on either side: the
    // pane holding the archive that is unpacked (its selection holds the
    // change back until the unpack clears it), the other pane on a local
    // folder, inside an archive or on a server, and the archive pane whose
    // entry is viewed. No pane lists while the work runs, none leaves its
    // folder, and each shows the change once the work has ended.
    void refreshDuringArchiveWorkIsMadeOnceItEnds_data()
    {
        // Each row names the work, which pane is changed and what that pane shows.
        QTest::addColumn<bool>("unpack"); // the work: else the view of a.txt inside x.zip in the left pane
        QTest::addColumn<bool>("left");   // the changed pane: the left, active one, else the right
        QTest::addColumn<QString>("kind"); // of the changed pane: local, archive, server
        QTest::newRow("unpack, the pane holding the archive") << true << true << QStringLiteral("local");
        QTest::newRow("view, the archive pane viewed") << false << true << QStringLiteral("archive");
        QTest::newRow("view, the other pane on a folder") << false << false << QStringLiteral("local");
        QTest::newRow("view, the other pane in an archive") << false << false << QStringLiteral("archive");
        QTest::newRow("view, the other pane on a server") << false << false << QStringLiteral("server");
    }
    void refreshDuringArchiveWorkIsMadeOnceItEnds()
    {
        // The right pane is used for the other-pane cases and the left one for the rest.
        QFETCH(bool, unpack);
        QFETCH(bool, left);
        QFETCH(QString, kind);
        using Items = QList<QPair<QString, QByteArray>>;
        const Items xzip{{QStringLiteral("a.txt"), "alpha"}};
        const Items added{{QStringLiteral("new.txt"), "new"}};
        QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"), xzip));
        std::unique_ptr<FtpServer> server;
        if (kind == QStringLiteral("server")) {
            server = std::make_unique<FtpServer>();
            QVERIFY(server->Port() > 0);
            server->MakeFile(QStringLiteral("pub/in.txt"), "inside");
        }
        Start();
        QStringList started;
        w_->StartProgram = [&started](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        questions_.WaitOutProgress = true;
        // The pane whose listing must show new.txt once the work ends.
        TFileListView* changed = left ? LeftView() : RightView();
        // Where the change is made, and how the pane hears of it: a local
        // folder's watch sees it; the others are asked to refresh, as a
        // job's end asks.
        std::function<void()> change;
        // For the right pane inside an archive, y.zip is rebuilt with new.txt added; for a server,
        // the file is made on the server; for the viewed archive, x.zip is rebuilt; otherwise
        // new.txt is written to the changed pane's folder.
        if (!left && kind == QStringLiteral("archive")) {
            const Items yzip{{QStringLiteral("b.txt"), "beta"}};
            const QString y = Right() + QStringLiteral("/y.zip");
            QVERIFY(MakeArchive(y, yzip));
            RightView()->SetPath(y + QStringLiteral("/*"));
            // The change lambdas capture paths and items by value, so they stay valid when the
            // hook runs them later.
            change = [y, yzip, added] { MakeArchive(y, yzip + added); };
        } else if (kind == QStringLiteral("server")) {
            OnNextModal([](QDialog* d) {
                auto* c = static_cast<TFormFtpConnect*>(d);
                c->LabeledEditPassword->setText(QStringLiteral("secret"));
                c->CheckBoxPassive->setChecked(true);
                c->ButtonOk->click();
            });
            RightView()->SetPath(QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server->Port()));
            change = [&server] { server->MakeFile(QStringLiteral("pub/new.txt"), "new"); };
        } else if (kind == QStringLiteral("archive")) {
            const QString x = Left() + QStringLiteral("/x.zip");
            change = [x, xzip, added] { MakeArchive(x, xzip + added); };
        } else {
            const QString file = (left ? Left() : Right()) + QStringLiteral("/new.txt");
            change = [file] { MakeFile(file, "new"); };
        }
        // Unpack works on x.zip selected in the left folder; the view enters x.zip and opens
        // a.txt.
        if (unpack) {
            Select(LeftView(), {QStringLiteral("x.zip")});
        } else {
            LeftView()->SetPath(Left() + QStringLiteral("/x.zip/*"));
            LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("a.txt")));
        }
        // The path before the work, which must not change.
        const QString path = changed->GetPath();
        QVERIFY(!Names(changed).contains(QStringLiteral("new.txt")));

        bool hooked = false;
        QStringList meanwhile;
        QString pathMeanwhile;
        // std::exchange lets the hook act only once; it makes the change, asks the changed side to
        // refresh with RefreshPanes (1 left, 2 right) when no folder watch would notice, waits 500
        // ms inside the archiver window and records what the pane shows meanwhile.
        questions_.InArchiverWindow = [&](const ThreadProgressWatch&) {
            if (std::exchange(hooked, true))
                return;
            change();
            if (kind != QStringLiteral("local"))
                QCoreApplication::postEvent(w_.get(), new appevent::AppEvent(appevent::RefreshPanes, left ? 1 : 2, 0));
            QTest::qWait(500);
            meanwhile = Names(changed);
            pathMeanwhile = changed->GetPath();
        };
        if (unpack)
            w_->Action("ActionUnPack")->Execute();
        else
            Key(Qt::Key_Return);
        QVERIFY(hooked);
        // No second archiver window ever opened inside the first.
        QCOMPARE(questions_.MostArchiverWindows, 1);
        QCOMPARE(pathMeanwhile, path);
        QVERIFY2(!meanwhile.contains(QStringLiteral("new.txt")), qPrintable(meanwhile.join(u' ')));
        // After the work ends, new.txt appears within 5 s, with the pane still in its folder and
        // no message shown.
        QTRY_VERIFY_WITH_TIMEOUT(Names(changed).contains(QStringLiteral("new.txt")), 5000);
        QCOMPARE(changed->GetPath(), path);
        QCOMPARE(questions_.Texts.join(u'|'), QString());
        // A view also hands the extracted copy to a program, the program and its one argument.
        if (!unpack)
            QCOMPARE(started.size(), 2);
    }

    // The session's end (SIGTERM, a log-out) while an archive is entered,
    // while an archive pane is refreshed, and while an entry is extracted
    // for viewing: the work stops (as the quit's closing of its window stops
    // it), and nothing is asked or shown; the pane stays, nothing is
    // opened, and once the window has gone nothing of the program's is left
    // in the temporary folder.
    void sessionEndDuringArchiveWorkAsksNothing_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("entering an archive") << QStringLiteral("enter");
        QTest::newRow("refreshing an archive pane") << QStringLiteral("refresh");
        QTest::newRow("viewing an entry") << QStringLiteral("view");
    }
    void sessionEndDuringArchiveWorkAsksNothing()
    {
        QFETCH(QString, work);
        QVERIFY(MakeArchive(Left() + QStringLiteral("/x.zip"),
                            {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("docs/b.txt"), "beta"}}));
        Start();
        QStringList started;
        w_->StartProgram = [&started](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        // Refresh and view start inside the archive; enter starts in the left folder with x.zip.
        if (work != QStringLiteral("enter"))
            LeftView()->SetPath(Left() + QStringLiteral("/x.zip/*"));
        const QString path = LeftView()->GetPath();
        const QString temp = w_->TempFolder;
        bool ended = false;
        // Inside the archiver window, the session is ended and the work stopped, as the window's
        // closing at the quit would.
        questions_.InArchiverWindow = [&](const ThreadProgressWatch& w) {
            ended = true;
            w_->EndSession();
            w.Stop();
        };
        // The refresh's window may open only after RequestRefresh returns, so it is polled for.
        if (work == QStringLiteral("refresh")) {
            LeftView()->RequestRefresh(true);
            QTRY_VERIFY(ended);
        } else {
            LeftView()->SetCursor(IndexOf(LeftView(), work == QStringLiteral("enter") ? QStringLiteral("x.zip") : QStringLiteral("a.txt")));
            Key(Qt::Key_Return);
        }
        // No message, no program started, the pane's path unchanged and the window hidden.
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCOMPARE(questions_.Texts.join(u'|'), QString());
        QCOMPARE(started, QStringList());
        QCOMPARE(LeftView()->GetPath(), path);
        QVERIFY(!w_->isVisible());
        // Destroying the window must remove its temporary folder.
        w_.reset();
        QVERIFY2(!QFileInfo::exists(temp), qPrintable(temp));
    }

    // Enter on an entry of an FTP pane: a folder, and a link that leads to
    // one, are listed; a file, and a link that leads to one, are viewed as a
    // local copy. The pane keeps its connection either way, and says nothing.
    void openOnAnFtpEntryKeepsTheConnection_data()
    {
        // listed is the path expected after Enter; empty means the file is viewed instead.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("listed"); // the folder shown then; empty: the file is viewed
        QTest::newRow("file") << QStringLiteral("in.txt") << QString();
        QTest::newRow("folder") << QStringLiteral("sub") << QStringLiteral("/pub/sub");
        QTest::newRow("link to a file") << QStringLiteral("latest.txt") << QString();
        QTest::newRow("link to a folder") << QStringLiteral("current") << QStringLiteral("/pub/current");
    }
    void openOnAnFtpEntryKeepsTheConnection()
    {
        QFETCH(QString, name);
        QFETCH(QString, listed);
        FtpServer server;
        QVERIFY(server.Port() > 0);
        server.MakeFile(QStringLiteral("pub/in.txt"), "inside");
        server.MakeFile(QStringLiteral("pub/sub/deep.txt"), "deep");
        // Relative symbolic links on the server side: latest.txt leads to in.txt and current to
        // sub.
        QCOMPARE(::symlink("in.txt", server.Local(QStringLiteral("pub/latest.txt")).toLocal8Bit().constData()), 0);
        QCOMPARE(::symlink("sub", server.Local(QStringLiteral("pub/current")).toLocal8Bit().constData()), 0);
        Start();
        QStringList started;
        w_->StartProgram = [&](const QString& program, const QStringList& args, const QString&) {
            started << program << args;
            return true;
        };
        OnNextModal([](QDialog* d) {
            auto* c = static_cast<TFormFtpConnect*>(d);
            c->LabeledEditPassword->setText(QStringLiteral("secret"));
            c->CheckBoxPassive->setChecked(true);
            c->ButtonOk->click();
        });
        // Lets the local copy of a server file finish inside its progress window.
        questions_.WaitOutProgress = true;
        const QString root = QStringLiteral("ftp://user@127.0.0.1:%1").arg(server.Port());
        LeftView()->SetPath(root + QStringLiteral("/pub"));
        QCOMPARE(LeftView()->GetPath(), root + QStringLiteral("/pub"));
        // The connection's address is kept, so the checks below prove the very same object
        // survives Enter.
        const TFtpPaneListing& ftp = w_->TabSetLeft->Frame(0)->FtpListing();
        const TFtpEx* connection = ftp.FtpConnection.get();
        QVERIFY(connection && connection->Connected());
        LeftView()->SetCursor(IndexOf(LeftView(), name));
        Key(Qt::Key_Return);
        QCOMPARE(ftp.FtpConnection.get(), connection);
        QVERIFY(connection->Connected());
        QCOMPARE(questions_.Texts.join(u'|'), QString());
        // A file or a link to one is copied to an absolute local path and handed to xdg-open; the
        // pane stays in /pub.
        if (listed.isEmpty()) {
            QCOMPARE(LeftView()->GetPath(), root + QStringLiteral("/pub"));
            QCOMPARE(started.size(), 2);
            QCOMPARE(started[0], QStringLiteral("xdg-open"));
            QVERIFY2(QFileInfo(started[1]).isAbsolute(), qPrintable(started[1]));
            QCOMPARE(ReadFile(started[1]), QStringLiteral("inside"));
        } else {
            // A folder or a link to one is listed under its own path, with nothing started.
            QCOMPARE(LeftView()->GetPath(), root + listed);
            QCOMPARE(started, QStringList());
            QVERIFY(Names(LeftView()).contains(QStringLiteral("deep.txt")));
        }
    }

    // A copy of an archive or server entry that the user changed is never
    // removed at the quit without a word: the question names it, keeping it
    // leaves it where it is, and cancelling keeps the window open. At the
    // session's end nobody answers: the copy stays, the log names it, and
    // nothing is asked.
    void quitAsksBeforeRemovingAnEditedCopy_data()
    {
        // answer is what the quit question returns; kept is whether the copy and the temporary
        // folder survive.
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("unchanged copy") << false << false << int(mr::No) << false << false;
        QTest::newRow("edited copy, kept") << false << true << int(mr::Yes) << true << false;
        QTest::newRow("edited copy, removed") << false << true << int(mr::No) << false << false;
        QTest::newRow("edited copy, quit cancelled") << false << true << int(mr::Cancel) << true << false;
        QTest::newRow("edited server copy, kept") << true << true << int(mr::Yes) << true << false;
        QTest::newRow("edited copy, the session ends") << false << true << int(mr::No) << true << true;
        QTest::newRow("unchanged copy, the session ends") << false << false << int(mr::No) << false << true;
    }
    void quitAsksBeforeRemovingAnEditedCopy()
    {
        QFETCH(bool, ftp);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, kept);
        QFETCH(bool, sessionEnds);
        std::unique_ptr<FtpServer> server;
        // MakeInside reports failures through QVERIFY, which only leaves the helper, so the test
        // stops here instead.
        MakeInside(ftp, server);
        if (QTest::currentTestFailed()) return;
        Start();
        QStringList started;
        OpenInside(server.get(), started);
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("in.txt")));
        // Enter on in.txt makes the local copy inside the window's temporary folder; its path is
        // started[1].
        Key(Qt::Key_Return);
        QCOMPARE(started.size(), 2);
        const QString copy = started[1];
        const QString temp = w_->TempFolder;
        QVERIFY2(copy.startsWith(temp + u'/'), qPrintable(copy));
        // Overwriting the copy is what makes it count as changed.
        if (edited)
            MakeFile(copy, "my edits");
        // Cleared so that only the quit's question is counted.
        questions_.Texts.clear();
        questions_.Answer = answer;
        // The session's end hides the window without a question, and the log names an edited copy.
        if (sessionEnds) {
            w_->EndSession();
            QVERIFY(!w_->isVisible());
            if (edited)
                QVERIFY2(OpLog().contains(copy), qPrintable(OpLog()));
        } else {
            // close() returns false only when the question is answered with mr::Cancel.
            QCOMPARE(w_->close(), answer != mr::Cancel);
        }
        w_.reset();
        // One question only when the copy was edited and the quit was a normal close; it names the
        // copy.
        QCOMPARE(questions_.Texts.size(), edited && !sessionEnds ? 1 : 0);
        if (edited && !sessionEnds)
            QVERIFY2(questions_.Texts[0].contains(copy), qPrintable(questions_.Texts[0]));
        // The copy and its temporary folder survive exactly when kept is true, with the edits
        // intact.
        QCOMPARE(QFileInfo::exists(copy), kept);
        if (kept)
            QCOMPARE(ReadFile(copy), QStringLiteral("my edits"));
        QCOMPARE(QFileInfo::exists(temp), kept);
        // A kept folder is removed here, since the window left it behind.
        QDir(temp).removeRecursively();
    }

    // The temporary folder gone while the program runs (a /tmp cleaner, the
    // user), or another user's folder made at its name: the next view of an
    // archive or server entry copies it into a fresh folder of the program's
    // own beside it, never at the old name, and the quit still asks about
    // the copy the user edited there.
    void viewAfterTheTemporaryFolderWentUsesAFreshOne_data()
    {
        using tempfolderacts::Act;
        // Server and archive sources, each with the temporary folder left alone, removed, or taken
        // by another user.
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<int>("act");
        for (const bool ftp : {false, true})
            for (const Act act : {Act::Untouched, Act::Removed, Act::TakenByAnother})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(ftp ? "server" : "archive", tempfolderacts::Name(act))))
                    << ftp << int(act);
    }
    void viewAfterTheTemporaryFolderWentUsesAFreshOne()
    {
        QFETCH(bool, ftp);
        QFETCH(int, act);
        const auto what = tempfolderacts::Act(act);
        std::unique_ptr<FtpServer> server;
        MakeInside(ftp, server);
        if (QTest::currentTestFailed()) return;
        // The temporary root is set inside the test folder through the ini's TempDir, with plain
        // line feeds.
        const QString temps = dir_->path() + QStringLiteral("/temps");
        QDir().mkpath(temps);
        Start(QStringLiteral("[App]\nTempDir=") + temps + QStringLiteral("\n"));
        QStringList started;
        OpenInside(server.get(), started);
        const QString temp = w_->TempFolder;
        // The window's temporary folder is a child of that root.
        QCOMPARE(QFileInfo(temp).path(), temps);
        // Skipped when the act is not possible here; the message names the one case that needs
        // root.
        if (!tempfolderacts::CanDo(what))
            QSKIP("only root can give a folder to another user");
        // Each tempfolderacts helper returns a text that must be empty: the act was done, the copy
        // landed where it should, and the old folder was left as the act left it.
        QCOMPARE(tempfolderacts::Do(what, temp), QString());
        LeftView()->SetCursor(IndexOf(LeftView(), QStringLiteral("in.txt")));
        Key(Qt::Key_Return);
        QCOMPARE(started.size(), 2);
        const QString copy = started[1];
        QCOMPARE(tempfolderacts::Landed(what, temp, copy), QString());
        QCOMPARE(ReadFile(copy), QStringLiteral("inside"));
        MakeFile(copy, "my edits");
        questions_.Texts.clear();
        // mr::Yes keeps the edited copy at the quit.
        questions_.Answer = mr::Yes;
        QVERIFY(w_->close());
        w_.reset();
        QCOMPARE(questions_.Texts.size(), 1);
        QVERIFY2(questions_.Texts[0].contains(copy), qPrintable(questions_.Texts[0]));
        QCOMPARE(ReadFile(copy), QStringLiteral("my edits"));
        if (what != tempfolderacts::Act::Untouched)
            QCOMPARE(tempfolderacts::LeftAsActLeftIt(what, temp), QString());
        // Undoes the act so the folder can be cleaned up.
        tempfolderacts::Reclaim(what, temp);
    }

    // ---- the real dialogs behind the actions ----

    void realOptionsDialogDrivesTheCopyAndKeepsItsHistory()
    {
        // SetMainDialogs(nullptr) makes the window use its real dialogs; the fakes are put back
        // once the copy has run.
        MakeFile(Right() + QStringLiteral("/a.txt"), "old");
        Start();
        SetMainDialogs(nullptr);
        Select(LeftView(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // Drives the real options dialog: the pattern "a*" leaves b.txt out, the setting is named,
        // and conflicts are overwritten without asking.
        OnNextModal([](QDialog* d) {
            auto* dlg = qobject_cast<TFormPreOptionDlg*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("詳細 コピー"));
            dlg->ComboBoxFilePattern->setEditText(QStringLiteral("a*"));
            dlg->EditSettingName->setText(QStringLiteral("only a"));
            dlg->CheckBoxCopyConfrictAuto->setChecked(true);
            dlg->RadioGroupCopyConfrictMode->SetItemIndex(ConfrictOverwrite);
            dlg->ButtonOk->click();
        });
        Key(Qt::Key_C, Qt::ShiftModifier);
        WaitQueueEmpty();
        SetMainDialogs(dialogs_);
        // Overwritten without a question; b.txt left out by the pattern.
        QCOMPARE(ReadFile(Right() + QStringLiteral("/a.txt")), QStringLiteral("alpha"));
        QVERIFY(!QFileInfo::exists(Right() + QStringLiteral("/b.txt")));
        QVERIFY(questions_.Texts.isEmpty());
        QVERIFY(Selected(LeftView()).isEmpty());
        // The history is on disk at once.
        const TConfig2 state(dir_->path() + QStringLiteral("/cfg/vesk2_t.in2"));
        const auto history = state.GetPreOptionHistory();
        QCOMPARE(int(history.size()), 1);
        QCOMPARE(history[0].SetName, QStringLiteral("only a"));
        QCOMPARE(history[0].Criteria.FilePattern, QStringLiteral("a*"));
    }

    void realFindDialogSelectsAndKeepsItsHistory()
    {
        Start();
        SetMainDialogs(nullptr);
        // The real find dialog opens in select mode 0; the folder pattern "none" keeps tree from
        // matching, so only b.txt is selected in mode 1.
        OnNextModal([](QDialog* d) {
            auto* dlg = qobject_cast<TFormFindDlg*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->GetSelectMode(), 0);
            dlg->ComboBoxFilePattern->setEditText(QStringLiteral("b*"));
            dlg->EditDirPattern->setText(QStringLiteral("none"));
            dlg->SetSelectMode(1);
            dlg->ButtonOk->click();
        });
        w_->Action("ActionSelectPattern")->Execute();
        SetMainDialogs(dialogs_);
        QCOMPARE(Selected(LeftView()), QStringList{QStringLiteral("b.txt")});
        // The pattern entered is saved in the state file's select history.
        const TConfig2 state(dir_->path() + QStringLiteral("/cfg/vesk2_t.in2"));
        const auto history = state.GetSelectFileHistory();
        QCOMPARE(int(history.size()), 1);
        QCOMPARE(history[0].Criteria.FilePattern, QStringLiteral("b*"));
    }

    void realSmallDialogs()
    {
        Start();
        SetMainDialogs(nullptr);
        // Make folder: the dialog shows the pane's folder and the default name.
        OnNextModal([this](QDialog* d) {
            auto* dlg = qobject_cast<TFormMakeDir*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->LabelPath->text(), Left());
            QCOMPARE(dlg->EditName->text(), QStringLiteral("新しいﾌｫﾙﾀﾞ"));
            dlg->EditName->setText(QStringLiteral("new"));
            dlg->ButtonOk->click();
        });
        Key(Qt::Key_K);
        QVERIFY(QFileInfo(Left() + QStringLiteral("/new")).isDir());
        QCOMPARE(LeftView()->GetPath(), Left() + QStringLiteral("/new/*"));

        // Sort: the dialog opens on the list's order; a type (key E) closes it.
        LeftView()->SetPath(Left() + QStringLiteral("/*"));
        LeftView()->SetSorted(kelnor::fstDateBig);
        // The real sort dialog opens on the date order; triggering its extension action closes it
        // with the extension order.
        OnNextModal([](QDialog* d) {
            auto* dlg = qobject_cast<TFormSort*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->GetSortType(), kelnor::fstDateBig);
            dlg->ActionExtention->trigger();
        });
        w_->Action("ActionSort")->Execute();
        QCOMPARE(LeftView()->Sorted(), kelnor::fstExtBig);

        // Clipboard: the path form.
        Select(LeftView(), {QStringLiteral("b.txt")});
        // Item 1 of the real clipboard dialog gives the full-path form for b.txt.
        OnNextModal([](QDialog* d) {
            auto* dlg = qobject_cast<TFormClipboardOpt*>(d);
            QVERIFY(dlg);
            dlg->RadioGroupOpt->SetItemIndex(1);
            dlg->ButtonOk->click();
        });
        w_->Action("ActionCopyCripborad")->Execute();
        QCOMPARE(QGuiApplication::clipboard()->text(), Left() + QStringLiteral("/b.txt\r\n"));
        SetMainDialogs(dialogs_);
        QVERIFY(questions_.Texts.isEmpty());
    }
};

// QTEST_MAIN makes the QApplication the window and the dialogs need, then runs every slot with
// init and cleanup around it.
QTEST_MAIN(MainActionsTest)
#include "MainActionsTest.moc"
