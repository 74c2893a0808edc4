// The action groups and the backend table against a fake pane host with two
// frames on temporary folders: what a group hands to the backend, which
// backend serves which pair of pane kinds, and who owns a pane's connection.
#include "archive/CmdArc.h"
#include "commands/CmdFile.h"
#include "commands/Command.h"
#include "filelist/FileListView.h"
#include "filelist/core/ListingSource.h"
#include "foundation/AppEvents.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpPaneListing.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/ArchiveActions.h"
#include "mainwindow/FileOperationActions.h"
#include "mainwindow/NavigationActions.h"
#include "mainwindow/OtherWindowActions.h"
#include "mainwindow/PaneCommands.h"
#include "mainwindow/FtpActions.h"
#include "mainwindow/PaneHost.h"
#include "mainwindow/ShellFolderActions.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"
#include "platform/MountPoints.h"
#include "tests/mainwindow/TestActionHost.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <set>

using kelnor::TFileListView;

namespace {

// Records what an operation was given instead of doing it.
class RecordingCommand : public TCommand {
public:
    using TCommand::TCommand;
    // Name of the last operation called; it stays empty until a call, so the tests read an empty
    // value as proof that nothing reached the backend.
    QString Operation;
    QStringList Sources, Destinations;
    // Stays -1 until a call. MakeDir stores its inherit flag here as 1 or 0 instead of a dialog
    // answer.
    int Answer = -1;
    // Keeps the sources, destinations and answer and reports success without touching the disk;
    // the leading bool, the criteria and the options are ignored.
    bool Copy(bool, const QStringList& s, const QStringList& d, const FindCriteria*, const CopyOptions*,
              int answer) override
    {
        Record(QStringLiteral("Copy"), s, d, answer);
        return true;
    }
    // Same as Copy, under the name "Move", so a test can tell which of the two the group chose.
    bool Move(bool, const QStringList& s, const QStringList& d, const FindCriteria*, const MoveOptions*,
              int answer) override
    {
        Record(QStringLiteral("Move"), s, d, answer);
        return true;
    }
    // Keeps an empty destination list, so an earlier Copy's destinations do not linger.
    bool Delete(bool, const QStringList& s, const FindCriteria*, const DeleteOptions*, int answer) override
    {
        Record(QStringLiteral("Delete"), s, {}, answer);
        return true;
    }
    bool DeleteToRecycleBin(bool, const QStringList& s, const FindCriteria*, const DeleteOptions*,
                            int answer) override
    {
        Record(QStringLiteral("DeleteToRecycleBin"), s, {}, answer);
        return true;
    }
    // Reports the folder as not made, so the pane stays where it is.
    bool MakeDir(const QString& path, bool inherit) override
    {
        // Encodes the inherit flag as 1 or 0 in Answer, so the make-folder test can compare it
        // with its int column.
        Record(QStringLiteral("MakeDir"), {path}, {}, inherit ? 1 : 0);
        return false;
    }

private:
    // Overwrites all four fields together, so only the most recent call is visible and nothing is
    // left over from an earlier one.
    void Record(const QString& op, const QStringList& s, const QStringList& d, int answer)
    {
        Operation = op;
        Sources = s;
        Destinations = d;
        Answer = answer;
    }
};

// Answers every dialog from fields the test sets beforehand, and appends to Asked a caption or tag
// for each dialog shown, in call order.
class FakeDialogs : public ActionDialogs {
public:
    // Returned by every PreOption call; Ok by default, so the operation goes ahead unless a test
    // sets Cancel.
    int PreOptionResult = mr::Ok;
    // Written into the request, which makes the delete group choose between plain delete and the
    // recycle bin.
    int DeleteIndex = PreOptionRequest::DeleteFiles;
    QStringList Asked;
    // An empty Input models a cancelled box: InputQuery returns false and MakeDir returns Cancel.
    QString Input;
    int PreOption(PreOptionRequest& r) override
    {
        // The tag carries the request's Mode number; for example mode 2 gives "PreOption2", so a
        // test sees which chooser mode was asked for.
        Asked << QStringLiteral("PreOption%1").arg(r.Mode);
        r.DeleteIndex = DeleteIndex;
        return PreOptionResult;
    }
    bool InputQuery(const QString& caption, const QString&, QString& value) override
    {
        Asked << caption;
        // Records the value the box started with before any change, which is the default name the
        // caller offered.
        Offered << value;
        // With no Input the value is left untouched and false is returned, as a cancelled box
        // would do.
        if (Input.isEmpty())
            return false;
        value = Input;
        return true;
    }
    int MakeDir(const QString& folder, QString& name, bool& inherit) override
    {
        // The logged text includes the folder the dialog was opened for, so a test can check that
        // the pane's own folder was passed.
        Asked << QStringLiteral("MakeDir ") + folder;
        Offered << name;
        // The name is overwritten even when the dialog is then reported as cancelled, so on Cancel
        // the caller's name becomes empty.
        name = Input;
        // Inherit is always reported as chosen, which is why the local make-folder row expects 1.
        inherit = true;
        return Input.isEmpty() ? mr::Cancel : mr::Ok;
    }
    QStringList Offered; // the names the boxes started with
};

// Two frames, left active unless LeftActive is cleared; actions made on
// first use; what a handler throws is kept in Shown.
class FakeHost : public TestActionHost {
public:
    // The two frames every action of this host sees as left and right pane.
    FakeHost() : left(&window), right(&window) {}

    TFrameFileList left;
    TFrameFileList right;
    // Decides which frame is active and which is the other for both getters below, so clearing it
    // swaps the roles of the two panes.
    bool LeftActive = true;
    std::shared_ptr<TCommand> Backend;   // null: the real table
    // The real backend table. It must be set before any action asks for a backend while Backend is
    // null, because the getters below use it without a check; init sets it.
    std::unique_ptr<TPaneCommands> Commands;
    FakeDialogs dialogs;
    QStringList History;
    QStringList Started;
    // Counts UpdateStateFile calls; the copy test expects one write only from the detailed dialog.
    int StateWrites = 0;

    TFrameFileList* GetActiveFrame() override { return LeftActive ? &left : &right; }
    void GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other) override
    {
        active = GetActiveFrame();
        // The other frame is always the one that is not active, so the active and other frames
        // never coincide.
        other = LeftActive ? &right : &left;
    }
    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList* frame) override
    {
        // When a test sets Backend, every one-pane request is answered with it, whatever the
        // frame's kind, so the RecordingCommand sees all operations.
        return Backend ? Backend : Commands->GetPaneCommand(frame);
    }
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest) override
    {
        // Same override for pairs, so a test of a group never depends on which backend the table
        // would pick.
        return Backend ? Backend : Commands->GetTwoPaneCommand(source, dest);
    }
    ActionDialogs& Dialogs() override { return dialogs; }
    QStringList PathHistory() const override { return History; }
    void ClearPathHistory() override { History.clear(); }
    void UpdateStateFile() override { ++StateWrites; }
    // Records the program followed by its arguments and reports a successful start without
    // launching anything.
    bool StartOutsideProgram(const QString& program, const QStringList& args, const QString&) override
    {
        Started << program << args;
        return true;
    }

    // Triggers the named action synchronously, so its connected handler has finished before the
    // next check runs.
    void Run(const char* name) { Action(name)->trigger(); }
};

void MakeFile(const QString& path)
{
    // The file holds a single byte; QVERIFY returns only from this helper, so the calling test
    // carries on even if the open failed.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

int IndexOf(const TFileListView* v, const QString& name)
{
    // Linear search over the rows by name; returns -1 when no row has that name.
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->GetFileName(i) == name)
            return i;
    return -1;
}

void Select(TFileListView* v, const QStringList& names)
{
    for (const QString& n : names) {
        const int i = IndexOf(v, n);
        // A name with no row fails with that name as the message; rows selected for earlier names
        // stay selected.
        QVERIFY2(i >= 0, qPrintable(n));
        v->SetSelected(i, true);
    }
}

// A process-wide count of closed connections; tests that check it reset it first.
int g_closed = 0;
// Closer used by the fake connections: it counts the close and then deletes the connection, so
// each increment is exactly one connection released.
void CountClose(TFtpEx* connection) noexcept
{
    ++g_closed;
    delete connection;
}

// A connection the frame owns (never connected); the test counts that it
// was closed.
FtpConnectionPtr FakeConnection(int&)
{
    // Each call makes a new never-connected TFtpEx whose owner calls CountClose, so wherever the
    // pointer is dropped or replaced, g_closed rises by one.
    return FtpConnectionPtr(new TFtpEx, FtpConnectionCloser{&CountClose});
}

} // namespace

// Each slot gets fresh folders, a fresh configuration and a fresh host from init, and cleanup
// tears them down before the next slot.
class ActionGroupsTest : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted last in cleanup, after the host and the configuration, so the
    // folders outlive the panes that list them.
    QTemporaryDir* dir_ = nullptr;
    std::unique_ptr<FakeHost> host_;
    // The QObject passed as parent to the table and to every RecordingCommand; it lives as long as
    // the test object.
    QObject owner_;

    // Paths of the two pane folders inside the current temporary folder; they are only valid
    // between init and cleanup.
    QString Left() const { return dir_->path() + QStringLiteral("/left"); }
    QString Right() const { return dir_->path() + QStringLiteral("/right"); }

private slots:
    void init()
    {
        // The left folder gets a subfolder "sub" and the files a.txt and b.txt; the right folder
        // starts empty.
        dir_ = new QTemporaryDir;
        QDir().mkpath(Left() + QStringLiteral("/sub"));
        QDir().mkpath(Right());
        MakeFile(Left() + QStringLiteral("/a.txt"));
        MakeFile(Left() + QStringLiteral("/b.txt"));
        // The configuration is backed by a file inside the temporary folder and is installed
        // before the host is built.
        SetConfig1(std::make_unique<TConfig1>(dir_->path() + QStringLiteral("/t.ini")));
        host_ = std::make_unique<FakeHost>();
        // The real table is made before any action runs, since the host's getters use it whenever
        // Backend is null.
        host_->Commands = std::make_unique<TPaneCommands>(&owner_, appevent::RefreshPanes);
        host_->left.FileList->SetPath(Left() + QStringLiteral("/*"));
        host_->right.FileList->SetPath(Right() + QStringLiteral("/*"));
    }
    void cleanup()
    {
        // The host goes first so that its frames release their connections, then the
        // configuration; the temporary folder is deleted last.
        host_.reset();
        SetConfig1(nullptr);
        delete dir_;
    }

    // ---- the backend table ----

    void backendForAPairOfKinds_data()
    {
        QTest::addColumn<kelnor::ListingKind>("source");
        QTest::addColumn<kelnor::ListingKind>("dest");
        // A refusal row holds the refusal message itself, so one column checks both the backend
        // chosen and the text of a refusal.
        QTest::addColumn<QString>("backend");   // "file", "arc", "ftp" or the refusal text
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("destHost"); // the destination pane's site, when FTP
        using D = TCmdFtp::TDirection;
        // The message the table's exception carries for a pair it does not support; rows using it
        // also expect that no command is returned.
        const QString no = QStringLiteral("未サポートです");
        // Direction is only read for the FTP rows, so the other rows put 0 in it.
        QTest::newRow("local to local") << kelnor::ListingKind::Local << kelnor::ListingKind::Local << "file" << 0 << QString();
        QTest::newRow("archive to local") << kelnor::ListingKind::Archive << kelnor::ListingKind::Local << "arc" << 0 << QString();
        QTest::newRow("local to ftp") << kelnor::ListingKind::Local << kelnor::ListingKind::Remote << "ftp"
                                      << int(D::SrcNormal_DstRemote) << QString();
        QTest::newRow("ftp to local") << kelnor::ListingKind::Remote << kelnor::ListingKind::Local << "ftp"
                                      << int(D::SrcRemote_DstNormal) << QString();
        QTest::newRow("local to archive") << kelnor::ListingKind::Local << kelnor::ListingKind::Archive << no << 0 << QString();
        QTest::newRow("archive to archive") << kelnor::ListingKind::Archive << kelnor::ListingKind::Archive << no << 0 << QString();
        QTest::newRow("archive to ftp") << kelnor::ListingKind::Archive << kelnor::ListingKind::Remote << no << 0 << QString();
        QTest::newRow("ftp to archive") << kelnor::ListingKind::Remote << kelnor::ListingKind::Archive << no << 0 << QString();
        // Two FTP panes join one operation only on one site.
        QTest::newRow("ftp to ftp, one site") << kelnor::ListingKind::Remote << kelnor::ListingKind::Remote << "ftp"
                                              << int(D::SrcRemote_DstRemote) << QString();
        // Only this row gives the right connection a Host, one the left connection is not given,
        // so the two panes are on different sites and the pair is refused.
        QTest::newRow("ftp to ftp, two sites") << kelnor::ListingKind::Remote << kelnor::ListingKind::Remote << no << 0
                                               << QStringLiteral("elsewhere");
    }
    void backendForAPairOfKinds()
    {
        QFETCH(kelnor::ListingKind, source);
        QFETCH(kelnor::ListingKind, dest);
        QFETCH(QString, backend);
        QFETCH(int, direction);
        QFETCH(QString, destHost);
        TPaneCommands& commands = *host_->Commands;
        int leftToken = 0, rightToken = 0;
        // Both panes get a connection whatever their kind, so every FTP row has a connection on
        // each side.
        host_->left.FtpListing().FtpConnection = FakeConnection(leftToken);
        host_->right.FtpListing().FtpConnection = FakeConnection(rightToken);
        host_->right.FtpListing().FtpConnection->Host = destHost;
        host_->left.FileList->SetPaneKind(source);
        host_->right.FileList->SetPaneKind(dest);
        // Set before asking for a backend, because the archive and FTP commands are checked to
        // carry this folder.
        commands.SetTempFolder(QStringLiteral("/tmp/pane-commands"));

        std::shared_ptr<TCommand> chosen;
        QString refused;
        try {
            // The table refuses a pair by throwing; its message is kept so it can be compared with
            // the row's refusal text.
            chosen = commands.GetTwoPaneCommand(&host_->left, &host_->right);
        } catch (const Exception& e) {
            refused = e.Message();
        }
        if (backend == QLatin1String("file")) {
            // A local pair gets the table's shared file command, compared by identity rather than
            // by type.
            QCOMPARE(chosen.get(), static_cast<TCommand*>(commands.CmdFile()));
        } else if (backend == QLatin1String("arc")) {
            auto* arc = dynamic_cast<TCmdArc*>(chosen.get());
            QVERIFY(arc != nullptr);
            // A command of its own, bound to the source pane's archive.
            QVERIFY(arc != commands.CmdArc());
            // Both the archiver and the archive file come from the source pane's Place.
            QCOMPARE(arc->DllName, host_->left.FileList->Place().archiverName);
            QCOMPARE(arc->ArchiveFile, host_->left.FileList->Place().archiveFile);
            QCOMPARE(arc->TempFolder, QStringLiteral("/tmp/pane-commands"));
        } else if (backend == QLatin1String("ftp")) {
            auto* ftp = dynamic_cast<TCmdFtp*>(chosen.get());
            QVERIFY(ftp != nullptr);
            QCOMPARE(int(ftp->Direction), direction);
            // The connection must belong to the remote pane: the source when the source is Remote,
            // otherwise the destination. For ftp to ftp that is the left pane.
            TFrameFileList* remote = source == kelnor::ListingKind::Remote ? &host_->left : &host_->right;
            // Compared as raw pointers: the command uses the pane's connection while the pane
            // keeps ownership of it.
            QCOMPARE(ftp->Connection, remote->FtpListing().FtpConnection.get());
            QCOMPARE(ftp->TempFolder, QStringLiteral("/tmp/pane-commands"));
        } else {
            QCOMPARE(refused, backend);
            QVERIFY(!chosen);
        }
    }

    // Every kind a pane can show has its one-pane row, and every pair of
    // kinds has one row or is refused on purpose: a kind added later without
    // its rows fails here. Each row's pair is served by the factory it names
    // (the cases above go through them all).
    void tablesHaveOneRowPerKindOrPair()
    {
        using kelnor::ListingKind;
        // The kinds are the values a pane takes; any other value is refused.
        std::set<ListingKind> all;
        // Probes the values from 0 upward and stops at the first one that StandardListingTraits
        // refuses, so the kinds are taken as one run starting at 0, capped at 100 values.
        for (int value = 0; value < 100; ++value) {
            try {
                kelnor::StandardListingTraits(ListingKind(value));
            } catch (const Exception&) {
                break;
            }
            all.insert(ListingKind(value));
        }
        // Guards the probe: if it stopped too early, Remote would be missing and the equality
        // below would prove nothing.
        QVERIFY(all.count(ListingKind::Remote));
        std::set<ListingKind> kinds;
        for (const TPaneCommands::OnePaneRow& row : TPaneCommands::OnePaneTable()) {
            // insert().second is false for a repeated kind, so each kind may have at most one
            // one-pane row.
            QVERIFY(kinds.insert(row.kind).second);
            QVERIFY(row.make != nullptr);
        }
        // Equality rules out both a kind with no row and a row for a value that is not a kind.
        QVERIFY(kinds == all);
        using Pair = std::pair<ListingKind, ListingKind>;
        // The same four pairs that the backendForAPairOfKinds rows expect to be refused.
        const std::set<Pair> refused = {{ListingKind::Local, ListingKind::Archive},
                                        {ListingKind::Archive, ListingKind::Archive},
                                        {ListingKind::Archive, ListingKind::Remote},
                                        {ListingKind::Remote, ListingKind::Archive}};
        std::set<Pair> pairs;
        for (const TPaneCommands::TwoPaneRow& row : TPaneCommands::TwoPaneTable()) {
            // A repeated pair would make the table's choice depend on row order, so each pair may
            // appear only once.
            QVERIFY(pairs.insert({row.source, row.dest}).second);
            QVERIFY(row.make != nullptr);
            // A pair may not be both served and refused.
            QVERIFY(!refused.count({row.source, row.dest}));
        }
        for (ListingKind source : all)
            for (ListingKind dest : all)
                QVERIFY2(pairs.count({source, dest}) + refused.count({source, dest}) == 1,
                         qPrintable(QStringLiteral("no row and no refusal for %1 to %2").arg(int(source)).arg(int(dest))));
    }

    void backendForOnePane()
    {
        // Walks one frame through Local, Archive and Remote and checks the one-pane backend at
        // each step.
        TPaneCommands& commands = *host_->Commands;
        TFrameFileList& f = host_->left;
        // A local pane gets the table's shared file command.
        QCOMPARE(commands.GetPaneCommand(&f).get(), static_cast<TCommand*>(commands.CmdFile()));
        f.FileList->SetPaneKind(kelnor::ListingKind::Archive);
        const auto arc = commands.GetPaneCommand(&f);
        QVERIFY(dynamic_cast<TCmdArc*>(arc.get()) != nullptr);
        // The archive command is bound to the file the pane is showing.
        QCOMPARE(static_cast<TCmdArc*>(arc.get())->ArchiveFile, f.FileList->Place().archiveFile);
        // An FTP pane without its connection never hands a null one on.
        f.FileList->SetPaneKind(kelnor::ListingKind::Remote);
        // A Remote pane with no connection makes the table throw instead of building a command
        // around a null connection.
        QVERIFY_THROWS_EXCEPTION(Exception, commands.GetPaneCommand(&f));
        // A value that is no kind is refused, not shown as some kind.
        QVERIFY_THROWS_EXCEPTION(Exception, f.FileList->SetPaneKind(static_cast<kelnor::ListingKind>(7)));
        f.FileList->SetPaneKind(kelnor::ListingKind::Remote);
        int token = 0;
        f.FtpListing().FtpConnection = FakeConnection(token);
        const auto chosen = commands.GetPaneCommand(&f);
        auto* ftp = dynamic_cast<TCmdFtp*>(chosen.get());
        QVERIFY(ftp != nullptr);
        // The one-pane FTP command uses the remote-to-remote direction, since both source and
        // destination are on the server.
        QCOMPARE(int(ftp->Direction), int(TCmdFtp::TDirection::SrcRemote_DstRemote));
        QCOMPARE(ftp->Connection, f.FtpListing().FtpConnection.get());
        // A pane whose connection is not connected makes no folder.
        try {
            // Because this connection was never connected, MakeDir throws; reaching QFAIL would
            // mean it returned normally.
            ftp->MakeDir(QStringLiteral("/x"), false);
            QFAIL("no refusal");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("接続していません。更新等で接続してください"));
        }
        // An archive that cannot be unpacked is reported, not thrown.
        QCOMPARE(commands.CmdArc()->UnPack({QStringLiteral("/a.zip")}, {QStringLiteral("/")}),
                 QStringList{QStringLiteral("/a.zip")});
    }

    void ftpSourceOwnsThePanesConnectionAndDropsIt()
    {
        // Reset because g_closed is global and earlier slots drop connections too.
        g_closed = 0;
        int token = 0;
        // Taking the other pane's listing drops the connection.
        host_->left.FtpListing().FtpConnection = FakeConnection(token);
        // After taking the right pane's listing, the left connection has been closed exactly once
        // and the pointer is null.
        host_->left.SyncTo(&host_->right);
        QCOMPARE(g_closed, 1);
        QVERIFY(!host_->left.FtpListing().FtpConnection);
        // A folder change to a local folder drops it.
        host_->right.FtpListing().FtpConnection = FakeConnection(token);
        // Pointing the right pane at a local folder closes its connection, which brings the count
        // to 2.
        host_->right.FileList->SetPath(Left() + QStringLiteral("/*"));
        QCOMPARE(g_closed, 2);
        // The frame going closes it.
        {
            // A frame with no parent, inside its own scope; destroying it at the closing brace
            // closes its connection, which brings the count to 3.
            TFrameFileList frame(nullptr);
            frame.FtpListing().FtpConnection = FakeConnection(token);
        }
        QCOMPARE(g_closed, 3);
    }

    // The status bar says what the source of the pane's location answers.
    void statusBarAsksThePanesSource()
    {
        TFrameFileList& f = host_->right;
        // The right pane is pointed at a local folder, for which no online text is shown and the
        // location text starts with "Disk: [".
        f.FileList->SetPath(Left() + QStringLiteral("/*"));
        f.UpdateOnlineState();
        QCOMPARE(f.StatusText(TFrameFileList::StatusOnline), QString());
        QVERIFY(f.StatusText(TFrameFileList::StatusLocation).startsWith(QStringLiteral("Disk: [")));
        int token = 0;
        // Runs twice, once without a connection and once with a never-connected one; both report
        // "OFF line", so having a connection object alone does not count as online. Each pass ends
        // back on Local.
        for (bool connection : {false, true}) {
            // The connection is set only on the second pass and is kept after that.
            if (connection) f.FtpListing().FtpConnection = FakeConnection(token); // never connected
            f.FileList->SetPaneKind(kelnor::ListingKind::Remote);
            f.UpdateOnlineState();
            QCOMPARE(f.StatusText(TFrameFileList::StatusOnline), QStringLiteral("OFF line"));
            f.FileList->SetPaneKind(kelnor::ListingKind::Local);
        }
    }

    // ---- the groups ----

    void copyAndMoveHandTheSelectionToThePairsBackend_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("leftActive");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("answer");
        // The answer column is what the backend receives: plain copy and move pass mr::Cancel,
        // while the detailed copy passes the chooser's result, set to YesToAll below.
        QTest::newRow("copy left to right") << QByteArray("ActionCopy") << true << "Copy" << int(mr::Cancel);
        QTest::newRow("move right to left") << QByteArray("ActionMove") << false << "Move" << int(mr::Cancel);
        QTest::newRow("detailed copy") << QByteArray("ActionCopyPreOption") << true << "Copy" << int(mr::YesToAll);
    }
    void copyAndMoveHandTheSelectionToThePairsBackend()
    {
        QFETCH(QByteArray, action);
        QFETCH(bool, leftActive);
        QFETCH(QString, operation);
        QFETCH(int, answer);
        TFileOperationActions group(*host_);
        // Connect attaches the group's handlers to the host's actions, so it has to come before
        // Run.
        group.Connect();
        // Set after Connect and before Run, so every backend request made during the action
        // returns this recorder.
        host_->Backend = std::make_unique<RecordingCommand>(&owner_, appevent::RefreshPanes);
        host_->dialogs.PreOptionResult = mr::YesToAll;
        // For the right-active row, c.txt is made in the right folder and the path is set again
        // afterwards, so the listing includes the new file.
        if (!leftActive) {
            host_->LeftActive = false;
            MakeFile(Right() + QStringLiteral("/c.txt"));
            host_->right.FileList->SetPath(Right() + QStringLiteral("/*"));
        }
        TFrameFileList* active = host_->GetActiveFrame();
        const QString from = leftActive ? Left() : Right();
        const QString to = leftActive ? Right() : Left();
        // The left selection mixes a file and a folder, so both kinds of entry are checked to be
        // handed on.
        const QStringList names = leftActive ? QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}
                                             : QStringList{QStringLiteral("c.txt")};
        Select(active->FileList, names);
        host_->Run(action.constData());
        // Backend holds the RecordingCommand made above, so the cast reaches its recorded fields.
        auto* rec = static_cast<RecordingCommand*>(host_->Backend.get());
        // An empty Shown means no handler threw; otherwise the joined messages become the failure
        // text.
        QVERIFY2(host_->Shown.isEmpty(), qPrintable(host_->Shown.join(u'|')));
        QCOMPARE(rec->Operation, operation);
        // Sorted on both sides, since the order in which the group hands over the selected names
        // is not under test.
        QStringList sources = rec->Sources, destinations = rec->Destinations;
        sources.sort();
        destinations.sort();
        QStringList expectSources, expectDestinations;
        // Each name is joined to the source folder and to the destination folder, e.g.
        // Left()+"/sub" becomes Right()+"/sub"; on a local pane no folder gets a trailing "/".
        for (const QString& n : names) {
            expectSources << from + u'/' + n;
            expectDestinations << to + u'/' + n;
        }
        QCOMPARE(sources, expectSources);
        QCOMPARE(destinations, expectDestinations);
        QCOMPARE(rec->Answer, answer);
        // The selection is cleared once it has been handed to the backend.
        QCOMPARE(active->FileList->SelFileCount() + active->FileList->SelDirCount(), 0);
        // Only the detailed dialog stores its history.
        QCOMPARE(host_->StateWrites, action.endsWith("PreOption") ? 1 : 0);
    }

    // Copy hands folders with a trailing "/" where the pane's traits ask
    // for one (an archive pane); a move never does.
    void copyMarksFoldersWhereThePanesTraitsAsk_data()
    {
        QTest::addColumn<kelnor::ListingKind>("kind");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("folder"); // the source of "sub"
        QTest::newRow("local copy") << kelnor::ListingKind::Local << QByteArray("ActionCopy") << "sub";
        // Only a copy from an archive pane marks the folder with "/"; the move row below keeps it
        // bare.
        QTest::newRow("archive copy") << kelnor::ListingKind::Archive << QByteArray("ActionCopy") << "sub/";
        QTest::newRow("archive move") << kelnor::ListingKind::Archive << QByteArray("ActionMove") << "sub";
    }
    void copyMarksFoldersWhereThePanesTraitsAsk()
    {
        QFETCH(kelnor::ListingKind, kind);
        QFETCH(QByteArray, action);
        QFETCH(QString, folder);
        TFileOperationActions group(*host_);
        group.Connect();
        host_->Backend = std::make_unique<RecordingCommand>(&owner_, appevent::RefreshPanes);
        Select(host_->left.FileList, {QStringLiteral("a.txt"), QStringLiteral("sub")});
        // The kind is switched after the rows are selected, so the same selected rows of the local
        // listing are handed over under each kind.
        host_->left.FileList->SetPaneKind(kind);
        host_->Run(action.constData());
        auto* rec = static_cast<RecordingCommand*>(host_->Backend.get());
        QStringList sources = rec->Sources;
        sources.sort();
        // a.txt is the same in every row; only the form of the folder changes.
        QCOMPARE(sources, (QStringList{Left() + QStringLiteral("/a.txt"), Left() + u'/' + folder}));
    }

    // The make-folder action asks the way the pane's traits say: the folder
    // dialog with its inherit flag, a name box, or not at all.
    void makeFolderAsksTheWayThePanesTraitsSay_data()
    {
        QTest::addColumn<kelnor::ListingKind>("kind");
        QTest::addColumn<QString>("asked");   // empty: nothing
        QTest::addColumn<QString>("offered"); // the name the box starts with
        QTest::addColumn<int>("inherit");
        // Local: the folder dialog is asked for the pane's folder (<left> is filled in below) and
        // starts with the default name; inherit is 1 because FakeDialogs always reports it as
        // chosen.
        QTest::newRow("local") << kelnor::ListingKind::Local << "MakeDir <left>" << QStringLiteral("新しいﾌｫﾙﾀﾞ") << 1;
        // FTP: a plain name box with this caption and default name; no inherit choice, so 0 is
        // recorded.
        QTest::newRow("ftp") << kelnor::ListingKind::Remote << "MakeDirectory(FTP)" << "NewDirectory" << 0;
        // Archive: no dialog is asked and nothing is sent to the backend.
        QTest::newRow("archive") << kelnor::ListingKind::Archive << QString() << QString() << 0;
    }
    void makeFolderAsksTheWayThePanesTraitsSay()
    {
        QFETCH(kelnor::ListingKind, kind);
        QFETCH(QString, asked);
        QFETCH(QString, offered);
        QFETCH(int, inherit);
        TFileOperationActions group(*host_);
        group.Connect();
        host_->Backend = std::make_unique<RecordingCommand>(&owner_, appevent::RefreshPanes);
        auto* rec = static_cast<RecordingCommand*>(host_->Backend.get());
        TFileListView* view = host_->left.FileList;
        view->SetPaneKind(kind);
        // A non-empty Input, so whichever box is asked accepts the name "made".
        host_->dialogs.Input = QStringLiteral("made");
        host_->Run("ActionMakeDir");
        QVERIFY2(host_->Shown.isEmpty(), qPrintable(host_->Shown.join(u'|')));
        if (asked.isEmpty()) {
            QVERIFY(host_->dialogs.Asked.isEmpty());
            QVERIFY(rec->Operation.isEmpty());
            return;
        }
        // The <left> placeholder is replaced with the pane's folder path before the comparison.
        QCOMPARE(host_->dialogs.Asked, QStringList{QString(asked).replace(QStringLiteral("<left>"), Left())});
        QCOMPARE(host_->dialogs.Offered, QStringList{offered});
        QCOMPARE(rec->Operation, QStringLiteral("MakeDir"));
        // The backend receives the full path the view builds for "made", not the bare name.
        QCOMPARE(rec->Sources, QStringList{view->MakeFullPath(QStringLiteral("made"))});
        QCOMPARE(rec->Answer, inherit);
    }

    void deleteGoesWhereTheChooserSays()
    {
        TFileOperationActions group(*host_);
        group.Connect();
        host_->Backend = std::make_unique<RecordingCommand>(&owner_, appevent::RefreshPanes);
        auto* rec = static_cast<RecordingCommand*>(host_->Backend.get());
        // Two rounds, one for each chooser index, with b.txt selected again at the start of each
        // round.
        for (int choice : {int(PreOptionRequest::DeleteFiles), int(PreOptionRequest::DeleteToRecycleBin)}) {
            host_->dialogs.DeleteIndex = choice;
            Select(host_->left.FileList, {QStringLiteral("b.txt")});
            host_->Run("ActionDelete");
            QCOMPARE(rec->Operation, choice == PreOptionRequest::DeleteFiles ? QStringLiteral("Delete")
                                                                              : QStringLiteral("DeleteToRecycleBin"));
            QCOMPARE(rec->Sources, QStringList{Left() + QStringLiteral("/b.txt")});
        }
        // Both plain deletes asked the chooser in mode 2.
        QCOMPARE(host_->dialogs.Asked, (QStringList{QStringLiteral("PreOption2"), QStringLiteral("PreOption2")}));
        // A cancelled chooser deletes nothing.
        rec->Operation.clear();
        host_->dialogs.PreOptionResult = mr::Cancel;
        Select(host_->left.FileList, {QStringLiteral("b.txt")});
        // The detailed delete asks the chooser in mode 3; a Cancel result stops the operation
        // before the backend.
        host_->Run("ActionDeletePreOption");
        QVERIFY(rec->Operation.isEmpty());
        QCOMPARE(host_->dialogs.Asked.last(), QStringLiteral("PreOption3"));
    }

    // Modify on the ".." row: the row leads up and is no entry of the
    // folder, so nothing is asked or sent on any pane kind; on an entry the
    // pane's backend asks (the control row).
    void modifyOnTheUpRowDoesNothing_data()
    {
        QTest::addColumn<kelnor::ListingKind>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("asked");
        QTest::newRow("local, ..") << kelnor::ListingKind::Local << ".." << 0;
        QTest::newRow("archive, ..") << kelnor::ListingKind::Archive << ".." << 0;
        QTest::newRow("ftp, ..") << kelnor::ListingKind::Remote << ".." << 0;
        QTest::newRow("local, a file") << kelnor::ListingKind::Local << "a.txt" << 1;
    }
    void modifyOnTheUpRowDoesNothing()
    {
        QFETCH(kelnor::ListingKind, kind);
        QFETCH(QString, row);
        QFETCH(int, asked);
        // Stands in for the question service: it records the name asked about in both the local
        // and the FTP modify question and cancels each one, so nothing is changed.
        struct CountingQuestions : UserQuestions {
            QStringList Names;
            int AskModify(ModifyQuestion& q) override
            {
                Names << q.Name;
                return mr::Cancel;
            }
            int AskFtpModify(FtpModifyQuestion& q) override
            {
                Names << q.Name;
                return mr::Cancel;
            }
        } questions;
        TFileOperationActions group(*host_);
        group.Connect();
        int token = 0;
        // The connection is set for every row, so the Remote row has one to work with.
        host_->left.FtpListing().FtpConnection = FakeConnection(token);
        host_->left.FileList->SetPaneKind(kind);
        TFileListView* view = host_->left.FileList;
        view->SetCursor(IndexOf(view, row));
        // Proves the cursor is on the intended row; an IndexOf of -1 would fail here rather than
        // later.
        QCOMPARE(view->GetFileName(view->Cursor()), row);
        // The questions are swapped in only for this run and the previous service is restored, so
        // later tests are not affected.
        UserQuestions* previous = SetQuestions(&questions);
        host_->Run("ActionModify");
        SetQuestions(previous);
        // 0 for the ".." rows of every kind, 1 for a.txt.
        QCOMPARE(questions.Names.size(), asked);
        QVERIFY2(host_->Shown.isEmpty(), qPrintable(host_->Shown.join(u'|')));
    }

    void archiveActionsRefuseOtherPaneKinds()
    {
        // The group works on the table's shared archive command.
        TArchiveActions group(*host_, *host_->Commands->CmdArc());
        group.Connect();
        // Nothing selected: nothing happens.
        host_->Run("ActionUnPack");
        host_->Run("ActionPack");
        QVERIFY(host_->Shown.isEmpty());
        // With the right pane Remote, the local-to-FTP pair is one the archive actions refuse.
        host_->right.FileList->SetPaneKind(kelnor::ListingKind::Remote);
        for (const char* action : {"ActionUnPack", "ActionPack"}) {
            Select(host_->left.FileList, {QStringLiteral("a.txt")});
            host_->Run(action);
            // Refused before the backend, so the selection stays.
            QCOMPARE(host_->left.FileList->SelFileCount(), 1);
            // Deselects so that the next round starts with only a.txt selected.
            host_->left.FileList->SelectAll(false);
        }
        // One refusal message for each of the two actions.
        QCOMPARE(host_->Shown, (QStringList{QStringLiteral("未サポートです"), QStringLiteral("未サポートです")}));
    }

    // The command tester on a local pane says an FTP pane is needed.
    void ftpCommandTesterOnALocalPaneSaysSo()
    {
        TFtpActions group(*host_);
        group.Connect();
        // The left pane is local from init, so only the message is shown.
        host_->Run("ActionTestFtpCommand");
        QCOMPARE(host_->Shown, QStringList{QStringLiteral("FTPサーバーに接続しているペインで実行してください")});
    }

    void navigationThroughTheHost()
    {
        TNavigationActions navigation(*host_);
        TSpecialFolderActions folders(*host_);
        TOtherWindowActions other(*host_);
        QStringList ran;
        // Replaces the file viewer with a recorder, so opening a file can be checked without
        // viewing it.
        host_->Handle("ActionFileViewer", [&](TVeskAction*) { ran << QStringLiteral("ActionFileViewer"); });
        navigation.Connect();
        folders.Connect();
        other.Connect();
        TFileListView* view = host_->left.FileList;

        // The program's temporary folder is the host's.
        host_->Temp = Right();
        // The active left pane moves to the host's temporary folder.
        host_->Run("ActionChVeskTemp");
        QCOMPARE(view->GetPath(), Right() + QStringLiteral("/*"));

        // The root drive goes to its newest folder in the history (when the
        // temporary folder lies on it), else to the root.
        host_->History = {Left() + QStringLiteral("/sub/*"), Right() + QStringLiteral("/*")};
        host_->Run("ActionChDriveA");
        QCOMPARE(view->GetPath(), platform::MountPointOf(Left()) == QLatin1String("/") ? Left() + QStringLiteral("/sub/*")
                                                                                      : QStringLiteral("/*"));

        // A typed path; a cancelled box goes nowhere.
        host_->dialogs.Input = Left() + QStringLiteral("/*");
        host_->Run("ActionChDirect");
        QCOMPARE(view->GetPath(), Left() + QStringLiteral("/*"));
        // A folder typed without its "/" is listed itself.
        host_->dialogs.Input = Right();
        host_->Run("ActionChDirect");
        QCOMPARE(view->GetPath(), Right() + QStringLiteral("/*"));
        // An empty Input cancels the box: ChParent goes up from Left() to the temporary folder,
        // and the cancelled ChDirect leaves the pane there.
        host_->dialogs.Input.clear();
        view->SetPath(Left() + QStringLiteral("/*"));
        host_->Run("ActionChParent");
        host_->Run("ActionChDirect");
        QCOMPARE(view->GetPath(), dir_->path() + QStringLiteral("/*"));

        // Opening a text file runs the file viewer's action.
        view->SetPath(Left() + QStringLiteral("/*"));
        view->SetCursor(IndexOf(view, QStringLiteral("a.txt")));
        // a.txt is a text file, so Open runs the file viewer's action.
        host_->Run("ActionOpen");
        QCOMPARE(ran, QStringList{QStringLiteral("ActionFileViewer")});

        // A zip cut short: its one stored entry claims 1000 bytes and has 10.
        // The user is told that it cannot be read and why; nothing else runs.
        {
            QByteArray zip("PK\x03\x04\x14\0\0\0\0\0\0\0\x21\0\0\0\0\0", 18);
            const char sizes[] = {'\xe8', '\x03', 0, 0, '\xe8', '\x03', 0, 0, 5, 0, 0, 0};
            zip += QByteArray(sizes, sizeof sizes) + "b.txt" + QByteArray(10, 'x');
            // A folder of its own, so the listing holds only ".." and cut.zip, which puts cut.zip
            // on row 1.
            QDir().mkpath(Left() + QStringLiteral("/damaged"));
            QFile f(Left() + QStringLiteral("/damaged/cut.zip"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(zip);
        }
        // The QFile closed at the brace above, so the bytes are on disk before the pane lists the
        // folder.
        view->SetPath(Left() + QStringLiteral("/damaged/*"));
        view->SetCursor(IndexOf(view, QStringLiteral("cut.zip")));
        QCOMPARE(view->Cursor(), 1);
        host_->Run("ActionOpen");
        // The viewer did not run a second time and the pane did not enter the archive.
        QCOMPARE(ran, QStringList{QStringLiteral("ActionFileViewer")});
        QCOMPARE(view->GetPath(), Left() + QStringLiteral("/damaged/*"));
        QCOMPARE(host_->Shown.size(), 1);
        // The message starts with the archive's full path, a line break and the fixed text, and
        // also names the ZIP format.
        QVERIFY2(host_->Shown[0].startsWith(Left() + QStringLiteral("/damaged/cut.zip\nアーカイブを読み込めません。\n")),
                 qPrintable(host_->Shown[0]));
        QVERIFY2(host_->Shown[0].contains(QStringLiteral("ZIP")), qPrintable(host_->Shown[0]));
        // Cleared so that the sync checks start from an empty Shown.
        host_->Shown.clear();

        // Sync shows the other pane; the right pane when it is active.
        host_->Run("ActionSync");
        // With the left pane active, Sync makes it show the right pane's folder.
        QCOMPARE(view->GetPath(), Right() + QStringLiteral("/*"));
        host_->LeftActive = false;
        // The left path is set again before syncing the other way, so the right pane's new path
        // can be told apart.
        host_->left.FileList->SetPath(Left() + QStringLiteral("/*"));
        host_->Run("ActionSync");
        QCOMPARE(host_->right.FileList->GetPath(), Left() + QStringLiteral("/*"));
        QVERIFY2(host_->Shown.isEmpty(), qPrintable(host_->Shown.join(u'|')));
    }

    // Enter on one of the program's own shortcuts runs it by association
    // instead of showing its text.
    void openRunsAShortcutInsteadOfShowingIt()
    {
        TNavigationActions navigation(*host_);
        navigation.Connect();
        QStringList ran;
        for (const char* name : {"ActionExtRun", "ActionFileViewer"})
            host_->Handle(name, [&ran, name](TVeskAction*) { ran << QString::fromLatin1(name); });
        MakeFile(Left() + QStringLiteral("/home.desktop"));
        TFileListView* view = host_->left.FileList;
        // Refresh so that the newly made .desktop file appears as a row.
        view->Refresh();
        view->SetCursor(IndexOf(view, QStringLiteral("home.desktop")));
        host_->Run("ActionOpen");
        // Only the association runner ran; the viewer was not asked.
        QCOMPARE(ran, QStringList{QStringLiteral("ActionExtRun")});
    }

    // Enter on a file moves the cursor to the next row only once the viewer
    // started: after one that could not, the user may retry the same file.
    void openMovesTheCursorOnOnlyAfterTheViewerStarted_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("moved");
        QTest::newRow("viewer started") << true << 1;
        QTest::newRow("viewer could not start") << false << 0;
    }
    void openMovesTheCursorOnOnlyAfterTheViewerStarted()
    {
        QFETCH(bool, starts);
        QFETCH(int, moved);
        TNavigationActions navigation(*host_);
        navigation.Connect();
        TFileListView* view = host_->left.FileList;
        // When starts is false the viewer throws; the host keeps that message in Shown.
        host_->Handle("ActionFileViewer", [&](TVeskAction*) {
            if (!starts)
                throw Exception(QStringLiteral("viewer: not found"));
        });
        // Moving down is one row, so the cursor's change measures whether the down action ran.
        host_->Handle("ActionDownCur", [view](TVeskAction*) { view->SetCursor(view->Cursor() + 1); });
        // z.txt provides a row other than a.txt, and the sort and Refresh fix the row order before
        // the index is taken.
        MakeFile(Left() + QStringLiteral("/z.txt")); // a row below
        view->SetSorted(kelnor::fstNameSmall);
        view->Refresh();
        const int at = IndexOf(view, QStringLiteral("a.txt"));
        view->SetCursor(at);
        host_->Run("ActionOpen");
        // at+1 after the viewer started, at when it threw, so the user can retry the same file.
        QCOMPARE(view->Cursor(), at + moved);
        QCOMPARE(host_->Shown, starts ? QStringList() : QStringList{QStringLiteral("viewer: not found")});
    }
};

// QTEST_MAIN builds the application object and runs every private slot, with init and cleanup
// around each one.
QTEST_MAIN(ActionGroupsTest)
#include "ActionGroupsTest.moc"
