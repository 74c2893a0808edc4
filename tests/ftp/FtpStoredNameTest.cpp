// Every step of this program that stores a name on a server, with the
// server's disk as the verdict: two jobs storing one name at once (also
// with the server typed two ways), names a server takes for others (letter
// case, trailing blanks and dots) and names it keeps apart, and servers
// that rename onto no existing file.
#include "FtpWorkerFixture.h"

#include "filelist/core/FileData.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "foundation/OperationOptions.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"

#include <memory>

namespace {

using Answers = ConflictAnswers;

// The jobs that store a name on the server.
enum class Job { Upload, UploadMove, MoveWithin, BulkRename };

// A job with conflict mode mode (yes to all), not yet started. Sources of a
// bulk rename are renamed by the rule "x…" to "n…".
std::unique_ptr<TFtpThread> MakeJob(Job job, TFtpEx& pane, const QStringList& sources, const QStringList& dests,
                                    int mode)
{
    CopyOptions copy;
    copy.ConfrictMode = mode;
    MoveOptions move;
    move.ConfrictMode = mode;
    switch (job) {
    case Job::Upload:
        return std::make_unique<TFtpUpload>(&pane, sources, dests, nullptr, &copy, mr::YesToAll,
                                            CurrentOperationContext());
    case Job::UploadMove:
        return std::make_unique<TFtpUploadMove>(&pane, sources, dests, nullptr, &move, mr::YesToAll,
                                                CurrentOperationContext());
    case Job::MoveWithin:
        return std::make_unique<TFtpMove>(&pane, sources, dests, nullptr, &move, mr::YesToAll,
                                          CurrentOperationContext());
    case Job::BulkRename: {
        ModifyAllParams rule;
        rule.Mode = ChgFNameReplace;
        rule.Regex = true;
        rule.Src = QStringLiteral("x(.*)");
        rule.Dst = QStringLiteral("n$1");
        FtpModifyAllSettings s;
        s.ChgFName = true;
        return std::make_unique<TFtpModifyAll>(&pane, sources, s, rule, CurrentOperationContext());
    }
    }
    return nullptr;
}

// The item action whose success line says the job stored the name.
QString StoreAction(Job job)
{
    switch (job) {
    case Job::MoveWithin:
        return QStringLiteral("FtpMoveFile: ");
    case Job::BulkRename:
        return QStringLiteral("FtpModify(Rename): /up/");
    default:
        return QStringLiteral("FtpUpload: ");
    }
}

using StoredNames = FtpWindowTest;

} // namespace

// Two jobs of this program store the same names into one folder at once,
// under "do nothing", on a server that takes each first rename onto a name
// up only once the other client has looked at that name too: both find the
// name free unless one waits for the other. Each name is stored once and
// said 成功 once; the other job's file is still where it came from. The
// second pane may reach the server by another spelling of its address.
TEST_F(StoredNames, TwoJobsStoringOneNameNeverBothSucceed)
{
    constexpr int kNames = 3;
    struct Case {
        const char* what;
        Job jobs[2];
        const char* secondHost = "127.0.0.1";
        QStringList serverArgs = {};
        bool secondReversed = false; // the second job stores the names last first
    };
    const QStringList listingAlone{QStringLiteral("--refuse"), QStringLiteral("SIZE"), QStringLiteral("--refuse"),
                                   QStringLiteral("MDTM")};
    const Case cases[] = {
        {"move within and move within", {Job::MoveWithin, Job::MoveWithin}},
        {"upload and move within", {Job::Upload, Job::MoveWithin}},
        {"upload-move and move within", {Job::UploadMove, Job::MoveWithin}},
        {"upload and bulk rename", {Job::Upload, Job::BulkRename}},
        {"move within and bulk rename", {Job::MoveWithin, Job::BulkRename}},
        {"upload-move and upload-move, the server typed localhost and 127.0.0.1",
         {Job::UploadMove, Job::UploadMove}, "localhost"},
        {"move within and upload, the server typed two ways", {Job::MoveWithin, Job::Upload}, "localhost"},
        // Only the folder's listing tells a name is taken: one taken before
        // the other job's store is taken anew.
        {"move within and move within, no SIZE nor MDTM", {Job::MoveWithin, Job::MoveWithin}, "127.0.0.1",
         listingAlone},
        {"upload and bulk rename, no SIZE nor MDTM", {Job::Upload, Job::BulkRename}, "127.0.0.1", listingAlone},
        // The files wait for their folder's listing with their names held:
        // each job, finding a name the other holds, lets its own go first.
        {"upload-move and upload-move, no SIZE nor MDTM, in opposite orders", {Job::UploadMove, Job::UploadMove},
         "127.0.0.1", listingAlone, true},
    };
    const auto nameOf = [](int i) { return QStringLiteral("n%1.txt").arg(i); };
    // Equal sizes: no size tells one job's file from the other's.
    const auto bytesOf = [](int job, int i) { return QStringLiteral("job %1, file %2").arg(job).arg(i).toUtf8(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(QStringList{QStringLiteral("--hold-rename-for-look"), QStringLiteral("0.5")} + c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        QTemporaryDir dir;
        QStringList sources[2], dests[2];
        // Where each job's file i is before it is stored: local path, or
        // the server's path below its root.
        QString from[2][kNames];
        for (int j = 0; j < 2; ++j) {
            for (int k = 0; k < kNames; ++k) {
                const int i = j == 1 && c.secondReversed ? kNames - 1 - k : k;
                dests[j] << QStringLiteral("/up/") + nameOf(i);
                switch (c.jobs[j]) {
                case Job::Upload:
                case Job::UploadMove:
                    from[j][i] = dir.path() + QStringLiteral("/%1/").arg(j) + nameOf(i);
                    WriteFile(from[j][i], bytesOf(j, i));
                    sources[j] << from[j][i];
                    break;
                case Job::MoveWithin:
                    from[j][i] = QStringLiteral("src%1/").arg(j) + nameOf(i);
                    server.MakeFile(from[j][i], bytesOf(j, i));
                    sources[j] << u'/' + from[j][i];
                    break;
                case Job::BulkRename:
                    from[j][i] = QStringLiteral("up/x%1.txt").arg(i);
                    server.MakeFile(from[j][i], bytesOf(j, i));
                    sources[j] << u'/' + from[j][i];
                    break;
                }
            }
        }
        TFtpEx panes[2];
        server.Configure(panes[0]);
        server.Configure(panes[1]);
        panes[1].Host = QString::fromLatin1(c.secondHost);
        Answers answers;
        CapturedLog log;
        const auto first = MakeJob(c.jobs[0], panes[0], sources[0], dests[0], ConfrictNothing);
        const auto second = MakeJob(c.jobs[1], panes[1], sources[1], dests[1], ConfrictNothing);
        RunWorkersTogether({first.get(), second.get()});
        const QString text = Joined(log);
        for (int i = 0; i < kNames; ++i) {
            SCOPED_TRACE(nameOf(i).toStdString());
            const QByteArray there = server.Read(QStringLiteral("up/") + nameOf(i));
            QStringList actions{StoreAction(c.jobs[0])};
            if (c.jobs[1] != c.jobs[0]) actions << StoreAction(c.jobs[1]);
            int succeeded = 0;
            for (const QString& line : text.split(u'\n')) {
                for (const QString& action : actions) {
                    if (line.contains(action + nameOf(i) + u' ') && line.contains(QStringLiteral("成功"))) ++succeeded;
                }
            }
            EXPECT_EQ(succeeded, 1) << text.toStdString();
            EXPECT_TRUE(there == bytesOf(0, i) || there == bytesOf(1, i)) << there.toStdString();
            for (int j = 0; j < 2; ++j) {
                const bool kept = c.jobs[j] == Job::Upload || c.jobs[j] == Job::UploadMove
                                      ? QFileInfo::exists(from[j][i])
                                      : server.Read(from[j][i]) == bytesOf(j, i);
                EXPECT_TRUE(kept || there == bytesOf(j, i)) << "job " << j << " lost its file\n" << text.toStdString();
            }
        }
        EXPECT_EQ(NamesIn(server, QStringLiteral("up")).filter(QStringLiteral(".vesk2-")), QStringList());
    }
}

// A download-move takes a file away and another job of this program puts
// a file on its name meanwhile (a move within the server, "overwrite"),
// the two of equal size and time (a move keeps the time), on a server
// that takes the rename up just as the download has opened the old file:
// the DELE never takes away the file that came, which is either still
// there or the one downloaded. With MDTM and without.
TEST_F(StoredNames, ADownloadMoveNeverDeletesWhatAnotherJobPutOnTheName)
{
    struct Case {
        const char* what;
        QStringList serverArgs;
    };
    const Case cases[] = {
        {"download-move + move (overwrite)", {}},
        {"download-move + move (overwrite), no MDTM", {QStringLiteral("--refuse"), QStringLiteral("MDTM")}},
    };
    const QByteArray old(4096, 'a');
    const QByteArray moved(4096, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(QStringList{QStringLiteral("--hold-rename-for-retr"), QStringLiteral("2")} + c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("up/x.bin"), old);
        server.MakeFile(QStringLiteral("src/x.bin"), moved);
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const char* rel : {"up/x.bin", "src/x.bin"}) {
            QFile f(server.Local(QString::fromLatin1(rel)));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        QTemporaryDir dir;
        const QString local = dir.path() + QStringLiteral("/x.bin");
        TFtpEx panes[2];
        server.Configure(panes[0]);
        server.Configure(panes[1]);
        Answers answers;
        CapturedLog log;
        TFtpDownloadMove down(&panes[0], {QStringLiteral("/up/x.bin")}, {local}, nullptr, nullptr, mr::YesToAll,
                              CurrentOperationContext());
        const auto move = MakeJob(Job::MoveWithin, panes[1], {QStringLiteral("/src/x.bin")},
                                  {QStringLiteral("/up/x.bin")}, ConfrictOverwrite);
        RunWorkersTogether({&down, move.get()});
        const QString text = Joined(log);
        const QByteArray there = server.Read(QStringLiteral("up/x.bin"));
        QFile f(local);
        const QByteArray here = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // The moved file is on the server, or it is the one downloaded.
        EXPECT_TRUE(there == moved || here == moved) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("src/x.bin")))) << text.toStdString();
    }
}

// A rename of the pane's entry (F2) while an upload stores the same name:
// one of them has the name, the other keeps its file; neither waits long.
TEST_F(StoredNames, RenameOfOneEntryWaitsForAnUploadOfTheSameName)
{
    FtpServer server({QStringLiteral("--hold-rename-for-look"), QStringLiteral("0.5")});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("up/x.txt"), "renamed");
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/n.txt"), "uploaded");
    TFtpEx uploadPane, pane;
    server.Configure(uploadPane);
    server.Configure(pane);
    pane.Connect();
    Answers answers;
    answers.Modify = [](FtpModifyQuestion& q) {
        q.NameChanged = true;
        q.Name = QStringLiteral("n.txt");
        return true;
    };
    CapturedLog log;
    const auto upload = MakeJob(Job::Upload, uploadPane, {dir.path() + QStringLiteral("/n.txt")},
                                {QStringLiteral("/up/n.txt")}, ConfrictNothing);
    upload->StartNow();
    TCmdFtp cmd(&window, appevent::RefreshPanes, &pane);
    kelnor::FileData e;
    e.SetName(QStringLiteral("x.txt"));
    QElapsedTimer t;
    t.start();
    const bool renamed = cmd.Modify(QStringLiteral("/up"), &e);
    EXPECT_LT(t.elapsed(), 5000);
    while (!upload->IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(upload->IsFinished());
    upload->WaitIfStarted();
    const QString text = Joined(log);
    bool uploaded = false;
    for (const QString& line : text.split(u'\n'))
        uploaded |= line.contains(QStringLiteral("FtpUpload: n.txt ")) && line.contains(QStringLiteral("成功"));
    EXPECT_NE(renamed, uploaded) << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("up/n.txt")), renamed ? QByteArray("renamed") : QByteArray("uploaded"))
        << text.toStdString();
    if (!renamed) {
        EXPECT_EQ(server.Read(QStringLiteral("up/x.txt")), QByteArray("renamed")) << text.toStdString();
    }
}

// Names a server may take for a listed one: it does where it answers for
// the new name (a case-blind server finds the listed twin), and keeps them
// apart where it answers for the listed twin and not for the new name (a
// case-sensitive one). A case-only rename goes ahead only where no other
// entry has the new name in any case. What the server takes for another
// name is kept under "do nothing" or refused; a new name is stored.
TEST_F(StoredNames, ANameIsTakenWhereTheServerTakesItForAListedOne)
{
    enum Via { Upload, Rename, Bulk, Move };
    struct Case {
        const char* what;
        QStringList serverArgs;
        QStringList listed; // files of /o, each holding its own name
        Via via;
        QString source;     // renamed within /o ("mine"); an upload's or move's file
        QString target;
        bool stored;
    };
    const QStringList blind{QStringLiteral("--fold-names")};
    const QStringList noSize{QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    const QStringList noMdtm{QStringLiteral("--refuse"), QStringLiteral("MDTM")};
    const QStringList twins{QStringLiteral("Dup.txt"), QStringLiteral("dup.txt")};
    const QStringList b{QStringLiteral("b")};
    const QString dup = QStringLiteral("dup.txt");
    const QString DUP = QStringLiteral("DUP.TXT");
    const QString a = QStringLiteral("a.txt");
    const Case cases[] = {
        // Dup.txt and dup.txt on a case-blind layer over a disk that keeps case.
        {"case only beside a twin, case-blind, one entry", blind, twins, Rename, dup, DUP, false},
        {"case only beside a twin, case-blind, bulk", blind, twins, Bulk, dup, DUP, false},
        {"case only beside a twin, case-blind without SIZE, one entry", blind + noSize, twins, Rename, dup, DUP, false},
        {"case only beside a twin, case-sensitive, one entry", {}, twins, Rename, dup, DUP, true},
        {"case only, the only entry of the name, case-blind", blind, {dup}, Rename, dup, DUP, true},
        // b is listed; B, "b." and "b " are other names to a server that
        // answers for b alone.
        {"upload B beside b", {}, b, Upload, QStringLiteral("B"), QStringLiteral("B"), true},
        {"upload b. beside b", {}, b, Upload, QStringLiteral("b."), QStringLiteral("b."), true},
        {"rename to B beside b, one entry", {}, b, Rename, a, QStringLiteral("B"), true},
        {"rename to \"b \" beside b, one entry", {}, b, Rename, a, QStringLiteral("b "), true},
        {"rename to B beside b, bulk", {}, b, Bulk, a, QStringLiteral("B"), true},
        {"move B beside b", {}, b, Move, QStringLiteral("B"), QStringLiteral("B"), true},
        {"upload B beside b, no SIZE: MDTM answers for b", noSize, b, Upload, QStringLiteral("B"), QStringLiteral("B"),
         true},
        {"upload B beside b, case-blind", blind, b, Upload, QStringLiteral("B"), QStringLiteral("B"), false},
        {"rename to B beside b, case-blind", blind, b, Rename, a, QStringLiteral("B"), false},
        {"move B beside b, case-blind", blind, b, Move, QStringLiteral("B"), QStringLiteral("B"), false},
        {"upload B beside b, nothing answers for b", noSize + noMdtm, b, Upload, QStringLiteral("B"),
         QStringLiteral("B"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        for (const QString& name : c.listed) server.MakeFile(QStringLiteral("o/") + name, name.toUtf8());
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        QTemporaryDir dir;
        bool ok = false;
        const QString to = QStringLiteral("/o/") + c.target;
        switch (c.via) {
        case Upload: {
            WriteFile(dir.path() + u'/' + c.source, "mine");
            const auto w = MakeJob(Job::Upload, pane, {dir.path() + u'/' + c.source}, {to}, ConfrictNothing);
            RunWorker(*w);
            ok = w->Succeeded && Joined(log).contains(QStringLiteral("成功"));
            break;
        }
        case Move: {
            server.MakeFile(QStringLiteral("s/") + c.source, "mine");
            const auto w = MakeJob(Job::MoveWithin, pane, {QStringLiteral("/s/") + c.source}, {to}, ConfrictNothing);
            RunWorker(*w);
            ok = w->Succeeded && Joined(log).contains(QStringLiteral("成功"));
            break;
        }
        case Rename:
            if (!c.listed.contains(c.source)) server.MakeFile(QStringLiteral("o/") + c.source, "mine");
            pane.Connect();
            ok = RenameOneEntry(pane, window, QStringLiteral("/o"), c.source, c.target);
            break;
        case Bulk: {
            if (!c.listed.contains(c.source)) server.MakeFile(QStringLiteral("o/") + c.source, "mine");
            ModifyAllParams rule;
            rule.Mode = ChgFNameReplace;
            rule.Src = c.source;
            rule.Dst = c.target;
            FtpModifyAllSettings s;
            s.ChgFName = true;
            TFtpModifyAll w(&pane, {QStringLiteral("/o/") + c.source}, s, rule, CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
            break;
        }
        }
        const QString text = Joined(log);
        EXPECT_EQ(ok, c.stored) << text.toStdString();
        // What was there keeps its bytes; the file arrives only as a new name.
        const QByteArray mine = c.listed.contains(c.source) ? c.source.toUtf8() : QByteArray("mine");
        for (const QString& name : c.listed) {
            if (!(c.stored && name == c.source && c.via >= Rename && c.via <= Bulk)) {
                EXPECT_EQ(server.Read(QStringLiteral("o/") + name), name.toUtf8()) << text.toStdString();
            }
        }
        if (c.stored) {
            EXPECT_EQ(server.Read(QStringLiteral("o/") + c.target), mine) << text.toStdString();
        } else if (!c.listed.contains(c.target)) {
            EXPECT_FALSE(NamesIn(server, QStringLiteral("o")).contains(c.target));
        }
        EXPECT_EQ(NamesIn(server, QStringLiteral("o")).size(),
                  c.listed.size() + (c.stored && (c.via == Upload || c.via == Move) ? 1 : 0)
                      + (!c.listed.contains(c.source) && (c.via == Rename || c.via == Bulk) ? 1 : 0))
            << NamesIn(server, QStringLiteral("o")).join(u' ').toStdString();
    }
}

// A server that renames onto no existing file (IIS and others refuse the
// RNTO): where the user's answer replaces, the old file steps aside, the
// new one takes its name and the old one is deleted; the batch goes on. A
// name found free and then refused was stored meanwhile by another client:
// the conflict rules decide again, so "do nothing" keeps that client's file.
// A folder holding the name never steps aside.
TEST_F(StoredNames, ServerThatRenamesOntoNoFile)
{
    enum Before { Nothing, OldFiles, FolderF };
    struct Case {
        const char* what;
        Job job;
        int mode;
        bool squat;      // another client stores "theirs" at f.txt just before the first rename
        Before before;   // at /dst before
        QByteArray f;    // /dst/f.txt afterwards ("<dir>": the folder)
        bool fKept;      // f.txt is still at its source
        bool succeeds;
        bool restGoesOn = true; // g.txt is stored after f.txt
    };
    const Case cases[] = {
        {"move within, overwrite", Job::MoveWithin, ConfrictOverwrite, false, OldFiles, "new", false, true},
        {"move within, do nothing, stored meanwhile", Job::MoveWithin, ConfrictNothing, true, Nothing, "theirs", true,
         true},
        {"move within, overwrite, stored meanwhile", Job::MoveWithin, ConfrictOverwrite, true, Nothing, "new", false,
         true},
        {"upload, do nothing, stored meanwhile", Job::Upload, ConfrictNothing, true, Nothing, "theirs", true, true},
        {"upload-move, do nothing, stored meanwhile", Job::UploadMove, ConfrictNothing, true, Nothing, "theirs", true,
         true},
        {"upload, overwrite, stored meanwhile", Job::Upload, ConfrictOverwrite, true, Nothing, "new", true, true},
        {"upload, overwrite, a folder holds the name", Job::Upload, ConfrictOverwrite, false, FolderF, "<dir>", true,
         false},
        // The server's refusal of the rename ends the move.
        {"move within, overwrite, a folder holds the name", Job::MoveWithin, ConfrictOverwrite, false, FolderF,
         "<dir>", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args{QStringLiteral("--no-replace-rename")};
        if (c.squat) args << QStringLiteral("--squat-before-rename") << QStringLiteral("1");
        FtpServer server(args);
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("dst"));
        if (c.before == OldFiles) {
            server.MakeFile(QStringLiteral("dst/f.txt"), "old");
            server.MakeFile(QStringLiteral("dst/g.txt"), "old");
        }
        if (c.before == FolderF) server.MakeFile(QStringLiteral("dst/f.txt/inside"), "inside");
        QTemporaryDir dir;
        QStringList sources;
        for (const char* file : {"f.txt", "g.txt"}) {
            const QString name = QLatin1String(file);
            if (c.job == Job::MoveWithin) {
                server.MakeFile(QStringLiteral("src/") + name, "new");
                sources << QStringLiteral("/src/") + name;
            } else {
                WriteFile(dir.path() + u'/' + name, "new");
                sources << dir.path() + u'/' + name;
            }
        }
        const auto sourceThere = [&](int i) {
            return c.job == Job::MoveWithin ? QFileInfo::exists(server.Local(sources[i].mid(1)))
                                            : QFileInfo::exists(sources[i]);
        };
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        answers.StoreInPlace = mr::No;
        CapturedLog log;
        const auto w = MakeJob(c.job, pane, sources, {QStringLiteral("/dst/f.txt"), QStringLiteral("/dst/g.txt")},
                               c.mode);
        RunWorker(*w);
        const QString text = Joined(log);
        EXPECT_EQ(w->Succeeded, c.succeeds) << text.toStdString();
        if (c.f == "<dir>") {
            EXPECT_EQ(server.Read(QStringLiteral("dst/f.txt/inside")), QByteArray("inside")) << text.toStdString();
        } else {
            EXPECT_EQ(server.Read(QStringLiteral("dst/f.txt")), c.f) << text.toStdString();
        }
        EXPECT_EQ(sourceThere(0), c.fKept || c.job == Job::Upload) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("dst/g.txt")), c.restGoesOn ? QByteArray("new") : QByteArray())
            << text.toStdString();
        EXPECT_EQ(sourceThere(1), c.job == Job::Upload || !c.restGoesOn) << text.toStdString();
        // No file stays aside.
        QStringList names{QStringLiteral("f.txt")};
        if (c.restGoesOn) names << QStringLiteral("g.txt");
        EXPECT_EQ(NamesIn(server, QStringLiteral("dst")), names) << text.toStdString();
        if (c.squat && c.mode == ConfrictNothing) {
            EXPECT_TRUE(text.contains(QStringLiteral("中止:なにもしない"))) << text.toStdString();
        }
    }
}
