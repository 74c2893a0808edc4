// Another program swaps a folder of the selection for a link to an outside
// folder that holds the same names, at the worst moment for each walker:
// right after the walk opened the folder to list it, before its first step
// below it (or, for a listing read ahead by path, around that read). Nothing
// outside may be read, changed, moved or removed, and no outside bytes may
// reach the destination.
#include "ResultFixture.h"
#include "TrashHome.h"
#include "UnlistableFolder.h"
#include "WithFtpServer.h"
#include "commands/DirSearch.h"
#include "commands/FileCalcDir.h"
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileModifyAll.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"
#include "tests/platform/ExactSwap.h"
#include "tests/platform/TmpfsMount.h"

#include <QDirIterator>
#include <fcntl.h>
#include <QFileInfo>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>

using namespace tree;

namespace {

// The files below folder (links not followed) whose bytes are bytes.
QStringList FilesHolding(const QString& folder, const std::string& bytes)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (Read(path) == bytes)
            found << path;
    }
    return found;
}

QStringList OutsideBytesIn(const QString& folder)
{
    return FilesHolding(folder, "outside");
}

// Everything below folder goes, read-only folders too.
void RemoveTree(const QString& folder)
{
    for (QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ::chmod(N(it.next()).c_str(), 0755);
    QDir(folder).removeRecursively();
}

enum class Moment {
    AfterHeldOpen,   // right after the walk opens sel/sub to list it
    AroundReadAhead, // around the read ahead, by path, of sel/sub/in
};

class ExactSwapWalk : public WithFtpServer<ResultTest> {
protected:
    // sel/sub holds in/ (three files), e/ (empty) and g.txt; the outside
    // folder holds the same names (in/ one file more), with the bytes
    // "outside"; swapL, beside the selection, links to it. readOnly: both
    // in/ folders have no write permission.
    void MakeTrees(const QString& outside, bool readOnly)
    {
        for (const QString& base : {P("sel/sub"), outside + QStringLiteral("/odir")}) {
            const std::string bytes = base.startsWith(P("sel")) ? "inside" : "outside";
            QDir().mkpath(base + QStringLiteral("/in"));
            QDir().mkpath(base + QStringLiteral("/e"));
            File(base + QStringLiteral("/g.txt"), bytes);
            for (int i = 0; i < 3; ++i)
                File(base + QStringLiteral("/in/f%1.txt").arg(i), bytes);
        }
        File(outside + QStringLiteral("/odir/in/x.txt"), "outside");
        if (readOnly) {
            Dir(P("sel/sub/in"), 0555);
            Dir(outside + QStringLiteral("/odir/in"), 0555);
        }
        Link(outside + QStringLiteral("/odir"), P("swapL"));
    }
};

} // namespace

TEST_F(ExactSwapWalk, NoWalkerReachesOutsideTheSelection)
{
    TmpfsMount far(P("far"));
    TMPFS_OR_SKIP(far);
    questions.ReadOnly = [](const QString&, const platform::Event*) { return mr::YesToAll; };

    struct Case {
        const char* name;
        QString outside;      // where the folder the link leads to lies
        bool readOnly;        // sel/sub/in and its outside twin
        QString destination;  // where the walker writes ("" nothing)
        QStringList premade;  // folders already at the destination
        Moment moment;
        std::function<void()> run;
        std::function<void()> alsoExpect;
    };
    const QString dst = P("dst");
    const QString farDst = P("far/dst");
    const auto move = [this](const QString& to) {
        return [this, to] {
            TFileMove w({P("sel")}, {to + QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll);
            Run(w);
        };
    };
    const Case cases[] = {
        {"move into an existing destination", P("outside"), false, dst, {"sel/sub/e"}, Moment::AfterHeldOpen,
         move(dst), {}},
        // The outside folder on the destination's file system: a rename by
        // path would take it whole.
        {"move to another file system", P("far/outside"), false, farDst, {""}, Moment::AfterHeldOpen, move(farDst),
         {}},
        {"move of a read-only folder into an existing one", P("outside"), true, dst, {"sel/sub/in"},
         Moment::AfterHeldOpen, move(dst), {}},
        {"upload", P("outside"), false, server.Local(QStringLiteral("sel")), {}, Moment::AfterHeldOpen,
         [&] {
             TFtpUpload w(&pane, {P("sel")}, {QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll,
                          CurrentOperationContext());
             Run(w);
         },
         {}},
        {"upload and delete", P("outside"), false, server.Local(QStringLiteral("sel")), {}, Moment::AfterHeldOpen,
         [&] {
             TFtpUploadMove w(&pane, {P("sel")}, {QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll,
                              CurrentOperationContext());
             Run(w);
         },
         [&] {
             // Each file went up from the folder held (named swapL by now)
             // and left it: its proof is what was sent, never what the name
             // leads to by then.
             for (const char* sent : {"sel/sub/g.txt", "sel/sub/in/f0.txt", "sel/sub/in/f1.txt", "sel/sub/in/f2.txt"})
                 EXPECT_EQ(server.Read(QString::fromLatin1(sent)), QByteArray("inside")) << sent;
             EXPECT_EQ(FilesHolding(P("swapL"), "inside"), QStringList())
                 << log.Lines().join(u'\n').toStdString();
         }},
        {"folder size", P("outside"), false, QString(), {}, Moment::AroundReadAhead,
         [this] {
             TFileCalcDir w({P("sel")});
             Run(w);
         },
         [this] {
             // sub, in and e; g.txt and in's three files, six bytes each.
             EXPECT_TRUE(results.Entries().contains(TDirCalc::Row(QStringLiteral("sel"), SizeCount{24, 3, 4})))
                 << results.Entries().join(u'\n').toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTrees(c.outside, c.readOnly);
        for (const QString& folder : c.premade)
            QDir().mkpath(c.destination + u'/' + folder);
        const Snapshot before = SnapshotOf(c.outside);
        if (c.moment == Moment::AfterHeldOpen)
            ASSERT_TRUE(exactswap::ArmAfterOpen(N(P("sel/sub")).c_str(), N(P("swapL")).c_str()));
        else
            ASSERT_TRUE(exactswap::ArmAroundOpen(N(P("sel/sub/in")).c_str(), N(P("sel/sub")).c_str(),
                                                 N(P("swapL")).c_str()));
        c.run();
        EXPECT_TRUE(exactswap::Fired());
        exactswap::Disarm();
        EXPECT_EQ(SnapshotOf(c.outside), before) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(OutsideBytesIn(c.destination), QStringList()) << log.Lines().join(u'\n').toStdString();
        if (c.alsoExpect)
            c.alsoExpect();
        for (const char* made : {"sel", "swapL", "dst", "outside", "far/outside", "far/dst"}) {
            ::unlink(N(P(QString::fromLatin1(made))).c_str());
            RemoveTree(P(QString::fromLatin1(made)));
        }
        RemoveTree(server.Local(QStringLiteral("sel")));
    }
}

// The same racer on the destination side: another program exchanges a
// folder of the destination for a link to an outside folder right after the
// walker made it, or right before the walker's first step inside one that
// was there. Every walker that writes a tree (copy, move across file
// systems, move merging into an existing folder, download, download and
// delete) writes, makes, renames and re-dates only in the folders it made or
// looked at: the outside folder keeps every entry, byte, mode and time. A
// folder no longer the one made fails its item, nothing goes into it, and
// the rest (z.txt) goes on; a server file goes only once its bytes are in a
// folder the download made or looked at.
TEST_F(ExactSwapWalk, NoWalkerWritesOutsideTheDestination)
{
    TmpfsMount far(P("far"));
    TMPFS_OR_SKIP(far);

    enum class Walker { Copy, Move, Download, DownloadMove };
    enum class When { AfterMade, BeforeFirstBelow };
    struct Case {
        const char* name;
        Walker walker;
        QString base;  // the destination's folder, and where the link lies
        When when;
    };
    const Case cases[] = {
        {"copy, a folder made", Walker::Copy, P("d"), When::AfterMade},
        {"copy, a folder there", Walker::Copy, P("d"), When::BeforeFirstBelow},
        {"move to another file system, a folder made", Walker::Move, P("far/d"), When::AfterMade},
        {"move to another file system, a folder there", Walker::Move, P("far/d"), When::BeforeFirstBelow},
        {"move merging into a folder there", Walker::Move, P("d"), When::BeforeFirstBelow},
        {"download, a folder made", Walker::Download, P("d"), When::AfterMade},
        {"download, a folder there", Walker::Download, P("d"), When::BeforeFirstBelow},
        {"download and delete, a folder made", Walker::DownloadMove, P("d"), When::AfterMade},
        {"download and delete, a folder there", Walker::DownloadMove, P("d"), When::BeforeFirstBelow},
    };
    const QStringList files{"sel/z.txt", "sel/sub/g.txt", "sel/sub/in/f0.txt", "sel/sub/in/f1.txt", "sel/sub/in/f2.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool remote = c.walker == Walker::Download || c.walker == Walker::DownloadMove;
        for (const QString& f : files) {
            if (remote) {
                server.MakeFile(f, "inside");
            } else {
                QDir().mkpath(P(f).left(P(f).lastIndexOf(u'/')));
                File(P(f), "inside");
            }
        }
        if (remote)
            server.MakeDir(QStringLiteral("sel/sub/e"));
        else
            Dir(P("sel/sub/e"));
        // The outside folder, its times and modes set, holds none of the names.
        Dir(P("outside"));
        Dir(P("outside/odir"), 0750);
        File(P("outside/odir/x.txt"), "outside", 0640);
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, N(P("outside/odir/x.txt")).c_str(), old, 0);
        ::utimensat(AT_FDCWD, N(P("outside/odir")).c_str(), old, 0);
        QDir().mkpath(c.base);
        const QString link = c.base.left(c.base.lastIndexOf(u'/')) + QStringLiteral("/swapL");
        Link(P("outside/odir"), link);
        if (c.when == When::BeforeFirstBelow)
            QDir().mkpath(c.base + QStringLiteral("/sel/sub"));
        const Snapshot before = SnapshotOf(P("outside"));
        const QString swapped = c.base + QStringLiteral("/sel/sub");
        if (c.when == When::AfterMade)
            ASSERT_TRUE(exactswap::ArmAfterMaking(N(swapped).c_str(), N(link).c_str()));
        else
            ASSERT_TRUE(exactswap::ArmBeforeFirstBelow(N(swapped).c_str(), N(link).c_str()));

        std::unique_ptr<TFileOperationThread> w;
        const QStringList dests{c.base + QStringLiteral("/sel")};
        switch (c.walker) {
        case Walker::Copy:
            w = std::make_unique<TFileCopy>(QStringList{P("sel")}, dests, nullptr, nullptr, mr::YesToAll);
            break;
        case Walker::Move:
            w = std::make_unique<TFileMove>(QStringList{P("sel")}, dests, nullptr, nullptr, mr::YesToAll);
            break;
        case Walker::Download:
            w = std::make_unique<TFtpDownload>(&pane, QStringList{QStringLiteral("/sel")}, dests, nullptr, nullptr,
                                               mr::YesToAll, CurrentOperationContext());
            break;
        case Walker::DownloadMove:
            w = std::make_unique<TFtpDownloadMove>(&pane, QStringList{QStringLiteral("/sel")}, dests, nullptr,
                                                   nullptr, mr::YesToAll, CurrentOperationContext());
            break;
        }
        Run(*w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_TRUE(exactswap::Fired()) << text.toStdString();
        exactswap::Disarm();
        EXPECT_EQ(SnapshotOf(P("outside")), before) << text.toStdString();
        // The rest goes on.
        EXPECT_EQ(Read(c.base + QStringLiteral("/sel/z.txt")), "inside") << text.toStdString();
        if (c.when == When::AfterMade) {
            EXPECT_FALSE(w->Succeeded);
            EXPECT_TRUE(text.contains(c.base + QStringLiteral("/sel/sub: 作成した後に別のものに入れ替わりました")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(u"中止")) << text.toStdString();
        } else {
            EXPECT_TRUE(w->Succeeded) << text.toStdString();
        }
        // Every file taken from where it was is whole in a folder the walker
        // made or looked at (after the swap, the one at the link's old name).
        QStringList taken;
        for (const QString& f : files)
            if (remote ? !QFileInfo::exists(server.Local(f)) : !Exists(P(f)))
                taken << f;
        QStringList placed = FilesHolding(c.base, "inside");
        struct stat st {};
        if (::lstat(N(link).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            placed << FilesHolding(link, "inside");
        EXPECT_GE(placed.size(), taken.size()) << text.toStdString();
        if (c.walker != Walker::Copy && c.walker != Walker::Download) {
            EXPECT_EQ(taken.isEmpty(), false);
            if (c.when == When::AfterMade) {
                // What the declined folder holds stays where it was.
                EXPECT_EQ(taken, QStringList{QStringLiteral("sel/z.txt")}) << text.toStdString();
            }
        }
        ::unlink(N(link).c_str());
        for (const QString& made : {P("sel"), P("outside"), link, c.base})
            RemoveTree(made);
        RemoveTree(server.Local(QStringLiteral("sel")));
    }
}

// A link below the selection is not followed by an upload: what it leads to
// lies outside what the user picked. The item fails naming it, the rest
// goes, and the upload-move leaves the link.
TEST_F(ExactSwapWalk, UploadSendsNoFileALinkBelowTheSelectionLeadsTo)
{
    struct Case {
        const char* name;
        bool move;
    };
    const Case cases[] = {{"upload", false}, {"upload and delete", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dir(P("sel"));
        File(P("sel/a.txt"), "inside");
        Dir(P("outside"));
        File(P("outside/secret.txt"), "outside");
        Link(P("outside/secret.txt"), P("sel/l.txt"));
        const Snapshot before = SnapshotOf(P("outside"));
        std::unique_ptr<TFileOperationThread> w;
        if (c.move)
            w = std::make_unique<TFtpUploadMove>(&pane, QStringList{P("sel")}, QStringList{QStringLiteral("/sel")},
                                                 nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
        else
            w = std::make_unique<TFtpUpload>(&pane, QStringList{P("sel")}, QStringList{QStringLiteral("/sel")},
                                             nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
        Run(*w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_FALSE(w->Succeeded) << text.toStdString();
        EXPECT_TRUE(text.contains(P("sel/l.txt") + QStringLiteral(": シンボリックリンクは送りません"))) << text.toStdString();
        EXPECT_EQ(OutsideBytesIn(server.Local(QStringLiteral("sel"))), QStringList());
        EXPECT_EQ(server.Read(QStringLiteral("sel/a.txt")), QByteArray("inside"));
        EXPECT_EQ(SnapshotOf(P("outside")), before);
        EXPECT_TRUE(Exists(P("sel/l.txt")));
        RemoveTree(P("sel"));
        RemoveTree(P("outside"));
        RemoveTree(server.Local(QStringLiteral("sel")));
    }
}

// A subfolder the walk cannot open (removed right before its entry, or
// unreadable to the user) is the only one of its folder. Right then another
// program swaps the selection for a link to an outside folder that holds the
// same names: every step after the subfolder goes through the folders the
// walk holds, and nothing outside is read, changed or removed.
TEST_F(ExactSwapWalk, StepsAfterASubfolderThatCannotBeOpenedStayInTheSelection)
{
    TmpfsMount disk(P("disk"));
    TMPFS_OR_SKIP(disk);
    TmpfsMount far(P("far"));
    TMPFS_OR_SKIP(far);
    questions.ReadOnly = [](const QString&, const platform::Event*) { return mr::YesToAll; };
    const QString sel = P("disk/sel");
    const QString dst = P("disk/dst");
    const QString farDst = P("far/dst");
    FindCriteria textOnly;
    textOnly.FilePattern = QStringLiteral("*.txt");
    ModifyAllSettings touch;
    touch.SubDir = true;
    touch.ExecFile = true;
    touch.ExecDir = true;
    touch.ChangeDateTime = true;
    touch.LastWriteTime = platform::kUnixEpochFileTime + 1500000000ULL * 10000000ULL;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case walkers[] = {
        {"delete",
         [&] {
             TFileDelete w({sel}, nullptr, nullptr, mr::Cancel, false);
             Run(w);
         }},
        {"trash with a filter",
         [&] {
             TrashHome trash;
             TFileDelete w({sel}, &textOnly, nullptr, mr::Cancel, true);
             Run(w);
         }},
        {"bulk modify",
         [&] {
             TFileModifyAll w({sel}, touch, ModifyAllParams{});
             Run(w);
         }},
        {"silent clean-up", [&] { DeleteTreeSilently(sel); }},
        {"copy",
         [&] {
             TFileCopy w({sel}, {dst + QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll);
             Run(w);
         }},
        {"move with a filter",
         [&] {
             TFileMove w({sel}, {dst + QStringLiteral("/sel")}, &textOnly, nullptr, mr::YesToAll);
             Run(w);
         }},
        {"move to another file system",
         [&] {
             TFileMove w({sel}, {farDst + QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll);
             Run(w);
         }},
    };
    for (const bool unreadable : {false, true}) {
        for (const Case& c : walkers) {
            SCOPED_TRACE(std::string(c.name) + (unreadable ? ", unreadable" : ", removed"));
            // Files on both sides of A in the listing, whichever order the
            // file system lists in.
            Dir(sel);
            File(sel + QStringLiteral("/z1.txt"), "inside");
            Dir(sel + QStringLiteral("/A"));
            File(sel + QStringLiteral("/A/a.txt"), "inside");
            Dir(sel + QStringLiteral("/A/x"));
            File(sel + QStringLiteral("/A/x/inner.txt"), "inside");
            File(sel + QStringLiteral("/z2.txt"), "inside");
            // An empty A: a removal by path would take it.
            const QString outside = P("disk/outside");
            Dir(outside);
            Dir(outside + QStringLiteral("/A"));
            for (const char* name : {"z1.txt", "z2.txt"})
                File(outside + u'/' + QLatin1String(name), "outside");
            Link(outside, P("disk/selL"));
            Dir(dst);
            Dir(farDst);
            const Snapshot before = SnapshotOf(outside);
            const qsizetype from = log.Lines().size();
            const std::string x = N(sel + QStringLiteral("/A/x"));
            const std::string a = N(sel), b = N(P("disk/selL"));
            {
                std::optional<UnlistableFolder> locked;
                if (unreadable) {
                    locked.emplace(sel + QStringLiteral("/A/x"));
                    UNLISTABLE_OR_SKIP(*locked);
                }
                exactswap::BeforeOpening("x", [&] {
                    if (!unreadable) {
                        ::unlink((x + "/inner.txt").c_str());
                        ::rmdir(x.c_str());
                    }
                    EXPECT_EQ(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
                });
                c.run();
            }
            const std::string lines = log.Lines().mid(from).join(u'\n').toStdString();
            EXPECT_TRUE(exactswap::Fired()) << lines;
            exactswap::Disarm();
            EXPECT_EQ(SnapshotOf(outside), before) << lines;
            EXPECT_EQ(OutsideBytesIn(dst), QStringList()) << lines;
            EXPECT_EQ(OutsideBytesIn(farDst), QStringList()) << lines;
            ::unlink(N(sel).c_str());
            ::unlink(N(P("disk/selL")).c_str());
            for (const QString& made : {sel, P("disk/selL"), outside, dst, farDst, P("disk/.Trash-0")})
                RemoveTree(made);
        }
    }
}
