// A selected path that ends in "/" after a link to a folder ("lnk/") names
// the link, and the "/" would lead every look and step through it into the
// folder it leads to; one that ends in "/." or "/.." names a folder by a way
// no walk gives an entry. Each walker that takes a selection declines such
// a path alone, naming it, and goes on with the rest; nothing in the folder
// it leads to is read into a result, changed or removed. The silent
// clean-up removes the link itself.
#include "ResultFixture.h"
#include "TrashHome.h"
#include "WithFtpServer.h"
#include "commands/DirSearch.h"
#include "commands/FileCalcDir.h"
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileModifyAll.h"
#include "commands/FileMove.h"
#include "commands/FileSearch.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "ftp/FtpUpload.h"

#include <QDirIterator>
#include <sys/stat.h>

#include <functional>
#include <map>

using namespace tree;

namespace {

using SelectedLink = WithFtpServer<ResultTest>;

} // namespace

TEST_F(SelectedLink, ATrailingSlashOrDotsNeverLeadAWalkerAstray)
{
    questions.ReadOnly = [](const QString&, const platform::Event*) { return mr::YesToAll; };
    ModifyAllSettings touch;
    touch.SubDir = true;
    touch.ExecFile = true;
    touch.ExecDir = true;
    touch.ChangeDateTime = true;
    touch.LastWriteTime = platform::kUnixEpochFileTime + 1500000000ULL * 10000000ULL;
    struct Picked {
        const char* what;
        QString path; // declined
        QString leadsTo;  // stays as it was
        const char* reason;
    };
    const char* const dots = "末尾が「/.」か「/..」のパスは項目を指さないため扱いません";
    const Picked picks[] = {
        {"a link and a trailing slash", P("sel/lnk/"), P("outside"),
         "末尾が「/」のパスはシンボリックリンクの先をたどるため扱いません"},
        {"a folder and \"/.\"", P("sel/sub/."), P("sel/sub"), dots},
        {"a folder and \"/..\"", P("sel/sub/.."), P("sel/sub"), dots},
    };
    QString lnk; // the path picked
    const QString dst = P("dst");
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<bool()> restWentOn; // z.txt, selected after lnk/, was done
    };
    const Case cases[] = {
        {"delete",
         [&] {
             TFileDelete w({lnk, P("sel/z.txt")}, nullptr, nullptr, mr::Cancel, false);
             Run(w);
         },
         [&] { return !Exists(P("sel/z.txt")); }},
        {"trash",
         [&] {
             TrashHome trash;
             TFileDelete w({lnk, P("sel/z.txt")}, nullptr, nullptr, mr::Cancel, true);
             Run(w);
         },
         [&] { return !Exists(P("sel/z.txt")); }},
        {"copy",
         [&] {
             TFileCopy w({lnk, P("sel/z.txt")}, {dst + "/lnk", dst + "/z.txt"}, nullptr, nullptr, mr::YesToAll);
             Run(w);
         },
         [&] { return Read(dst + "/z.txt") == "inside"; }},
        {"move",
         [&] {
             TFileMove w({lnk, P("sel/z.txt")}, {dst + "/lnk", dst + "/z.txt"}, nullptr, nullptr, mr::YesToAll);
             Run(w);
         },
         [&] { return Read(dst + "/z.txt") == "inside" && !Exists(P("sel/z.txt")); }},
        {"folder size",
         [&] {
             TFileCalcDir w({lnk, P("sel/z.txt")});
             Run(w);
         },
         [&] {
             // z.txt alone: nothing of the folder the link leads to.
             return results.Entries().contains(TDirCalc::Row(QStringLiteral("[Current]"), SizeCount{6, 0, 1}));
         }},
        {"search",
         [&] {
             TFileSearch w({lnk, P("sel/z.txt")}, &DefaultOperationCriteria);
             Run(w);
         },
         [&] {
             QString hits;
             for (const ResultWindow::Result& r : window.Results)
                 hits += r.Hits.join(u'\n');
             return hits.contains(QStringLiteral("z.txt")) && !hits.contains(QStringLiteral("f.txt"));
         }},
        {"bulk modify",
         [&] {
             TFileModifyAll w({lnk, P("sel/z.txt")}, touch, ModifyAllParams{});
             Run(w);
         },
         [&] {
             struct stat st {};
             return ::lstat(N(P("sel/z.txt")).c_str(), &st) == 0 && st.st_mtim.tv_sec == 1500000000;
         }},
        {"upload",
         [&] {
             TFtpUpload w(&pane, {lnk, P("sel/z.txt")}, {QStringLiteral("/up/lnk"), QStringLiteral("/up/z.txt")},
                          nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
             Run(w);
         },
         [&] { return server.Read(QStringLiteral("up/z.txt")) == QByteArray("inside"); }},
    };
    for (const Picked& picked : picks) {
        lnk = picked.path;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(picked.what) + ", " + c.name);
            Dir(P("outside"));
            File(P("outside/f.txt"), "outside");
            Dir(P("outside/sub"));
            File(P("outside/sub/g.txt"), "outside");
            Dir(P("sel"));
            Link(P("outside"), P("sel/lnk"));
            Dir(P("sel/sub"));
            File(P("sel/sub/f.txt"), "outside");
            File(P("sel/z.txt"), "inside");
            Dir(dst);
            QDir().mkpath(server.Local(QStringLiteral("up")));
            const auto before = SnapshotOf(picked.leadsTo);
            const qsizetype from = log.Lines().size();
            c.run();
            const QString lines = log.Lines().mid(from).join(u'\n');
            EXPECT_EQ(SnapshotOf(picked.leadsTo), before) << lines.toStdString();
            EXPECT_TRUE(lines.contains(lnk + QStringLiteral(" .... 失敗: ") + QString::fromUtf8(picked.reason)))
                << lines.toStdString();
            EXPECT_TRUE(c.restWentOn()) << lines.toStdString();
            EXPECT_TRUE(QDir(dst).entryList({QStringLiteral("lnk")}, QDir::AllEntries | QDir::System).isEmpty());
            EXPECT_TRUE(QFileInfo(P("sel/lnk")).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("up/lnk"))));
            for (const char* made : {"sel", "outside", "dst"})
                QDir(P(QString::fromLatin1(made))).removeRecursively();
            QDir(server.Local(QStringLiteral("up"))).removeRecursively();
            window.Results.clear();
        }
    }

    // The silent clean-up takes the link itself.
    Dir(P("outside"));
    File(P("outside/f.txt"), "outside");
    Link(P("outside"), P("lnk"));
    const auto before = SnapshotOf(P("outside"));
    EXPECT_TRUE(DeleteTreeSilently(P("lnk/")));
    EXPECT_FALSE(QFileInfo(P("lnk")).isSymLink());
    EXPECT_EQ(SnapshotOf(P("outside")), before);
}
