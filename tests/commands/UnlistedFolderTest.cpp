// A folder inside the tree that cannot be listed fails every walking
// operation with a message that names it, the walk goes on past it, and
// nothing is taken for done that the walk never saw: no empty copy of it
// stands in the target.
#include "ResultFixture.h"
#include "TrashHome.h"
#include "UnlistableFolder.h"
#include "commands/DirSearch.h"
#include "commands/FileCalcDir.h"
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileModifyAll.h"
#include "commands/FileMove.h"
#include "commands/FileSearch.h"
#include "foundation/ModalResult.h"
#include "platform/FileTime.h"
#include "tests/platform/TmpfsMount.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

using namespace tree;

namespace {

using UnlistedFolderTest = ResultTest;

struct WalkerCase {
    const char* name;
    bool otherFileSystem; // a move that cannot rename the whole folder
    std::function<std::unique_ptr<TFileOperationThread>(const QString& source, const QString& target)> make;
    // What must still be there after the failure (relative to the source).
    QStringList keptInSource;
    // Whether the walk went on to the file "z" after the folder, as the
    // operation takes it (source, target, the search hits, the size table).
    std::function<bool(const QString& source, const QString& target, const QStringList& hits,
                       const QStringList& table)>
        tookZ;
    // Whether it makes the folders of the tree in the target: never one for
    // the folder it could not list, which would read as its copy.
    bool makesFolders = false;
    // The folder that cannot be listed is the one selected (into a target
    // folder that is there), not one inside the selection: the walk ends
    // there, and takes nothing else (tookZ is not asked).
    bool selected = false;
};

// The copy, as each case makes it.
std::unique_ptr<TFileOperationThread> MakeCopy(const QString& s, const QString& t)
{
    return std::make_unique<TFileCopy>(QStringList{s}, QStringList{t}, nullptr, nullptr, mr::Cancel);
}

std::unique_ptr<TFileOperationThread> MakeMove(const QString& s, const QString& t)
{
    return std::make_unique<TFileMove>(QStringList{s}, QStringList{t}, nullptr, nullptr, mr::Cancel);
}

const std::uint64_t kTouchedTime = platform::kUnixEpochFileTime + 1000000000ULL * 10000000ULL;

std::uint64_t WriteTime(const QString& path)
{
    platform::FindData fd;
    return platform::GetFindData(path, fd) ? fd.LastWriteTime : 0;
}

ModifyAllSettings TouchEverything()
{
    ModifyAllSettings s;
    s.SubDir = true;
    s.ExecFile = true;
    s.ExecDir = true;
    s.ChangeDateTime = true;
    s.LastWriteTime = kTouchedTime;
    return s;
}

} // namespace

TEST_F(UnlistedFolderTest, FailsEveryWalkerNamingTheFolderAndKeepsWhatWasNotSeen)
{
    TrashHome trash;
    const std::vector<WalkerCase> cases = {
        // First: a user's own tmpfs needs a process without other threads.
        {"move", true, MakeMove, {"", "locked"},
         [](const QString& s, const QString& t, const QStringList&, const QStringList&) {
             return Read(t + "/z") == "z" && !Exists(s + "/z");
         },
         true},
        {"move, the folder selected", true, MakeMove, {"", "locked"}, {}, true, true},
        {"copy", false, MakeCopy, {"", "locked"},
         [](const QString& s, const QString& t, const QStringList&, const QStringList&) {
             return Read(t + "/z") == "z" && Read(s + "/z") == "z";
         },
         true},
        {"copy, the folder selected", false, MakeCopy, {"", "locked"}, {}, true, true},
        {"delete", false,
         [](const QString& s, const QString&) {
             return std::make_unique<TFileDelete>(QStringList{s}, nullptr, nullptr, mr::Cancel, false);
         },
         {"", "locked"},
         [](const QString& s, const QString&, const QStringList&, const QStringList&) {
             return !Exists(s + "/z");
         }},
        // Where the read-only answer could keep something, the trash takes
        // the tree whole only once it has seen all of it.
        {"trash", false,
         [](const QString& s, const QString&) {
             return std::make_unique<TFileDelete>(QStringList{s}, nullptr, nullptr, mr::Cancel, true);
         },
         {"", "locked"},
         [](const QString& s, const QString&, const QStringList&, const QStringList&) {
             return !Exists(s + "/z");
         }},
        {"size", false,
         [](const QString& s, const QString&) { return std::make_unique<TFileCalcDir>(QStringList{s}); },
         {},
         [](const QString& s, const QString&, const QStringList&, const QStringList& table) {
             // "a" and "z", and the folder itself with nothing counted in it.
             return table.contains(TDirCalc::Row(s.section(u'/', -1), SizeCount{2, 1, 2}, TDirCalc::Counted::Partly));
         }},
        {"search", false,
         [](const QString& s, const QString&) {
             static const FindCriteria everything = [] {
                 FindCriteria c;
                 c.FilePattern = QStringLiteral("*");
                 return c;
             }();
             return std::make_unique<TFileSearch>(QStringList{s}, &everything);
         },
         {},
         [](const QString& s, const QString&, const QStringList& hits, const QStringList&) {
             return hits.contains(s + "/z");
         }},
        {"bulk modify", false,
         [](const QString& s, const QString&) {
             return std::make_unique<TFileModifyAll>(QStringList{s}, TouchEverything(), ModifyAllParams{});
         },
         {},
         [](const QString& s, const QString&, const QStringList&, const QStringList&) {
             return WriteTime(s + "/z") == kTouchedTime;
         }},
    };
    // Nothing can be listed; or the names can be read but no entry reached
    // (a folder without its search bit), which once passed for empty; or
    // its entries can be reached but not listed.
    const mode_t modes[] = {0000, 0644, 0300};
    // Neither is writable: a delete or move asks first, and goes on.
    questions.ReadOnly = [](const QString&, const platform::Event*) { return mr::Yes; };
    for (const WalkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = P(QString::fromLatin1(c.name).replace(' ', '_').remove(','));
        Dir(base);
        std::optional<TmpfsMount> mount;
        QString targetRoot = base;
        if (c.otherFileSystem) {
            mount.emplace(base + "/other");
            TMPFS_OR_SKIP(*mount);
            targetRoot = base + "/other";
        }
        for (const mode_t mode : modes) {
            const QString m = QString::number(mode, 8);
            SCOPED_TRACE(m.toStdString());
            const QString source = base + "/S" + m;
            const QString target = targetRoot + "/T" + m;
            Dir(source);
            File(source + "/a", "a");
            Dir(source + "/locked");
            File(source + "/locked/inner", "inner");
            File(source + "/z", "z");
            if (c.selected)
                Dir(target);
            const qsizetype from = log.Lines().size();
            const qsizetype tableFrom = results.Entries().size();
            window.Results.clear();
            {
                UnlistableFolder locked(source + "/locked", mode);
                UNLISTABLE_OR_SKIP(locked);
                const std::unique_ptr<TFileOperationThread> w =
                    c.selected ? c.make(source + "/locked", target + "/locked") : c.make(source, target);
                Run(*w);
                EXPECT_FALSE(w->Succeeded);
            }
            const QStringList lines = log.Lines().mid(from);
            bool named = false;
            for (const QString& line : lines) {
                EXPECT_FALSE(line.contains(QStringLiteral("成功")) && line.contains(QStringLiteral("失敗")))
                    << line.toStdString();
                named = named || (line.contains(QStringLiteral("失敗")) && line.contains(source + "/locked"));
            }
            EXPECT_TRUE(named) << lines.join('\n').toStdString();
            EXPECT_EQ(ItemsWithoutOutcome(lines), QStringList()) << lines.join('\n').toStdString();
            for (const QString& kept : c.keptInSource)
                EXPECT_TRUE(Exists(kept.isEmpty() ? source : source + "/" + kept)) << kept.toStdString();
            EXPECT_EQ(Read(source + "/locked/inner"), "inner");
            if (c.makesFolders) {
                EXPECT_TRUE(Exists(target)) << lines.join('\n').toStdString();
                EXPECT_FALSE(Exists(target + "/locked")) << lines.join('\n').toStdString();
            }
            if (c.selected)
                continue;
            const QStringList hits = window.Results.empty() ? QStringList() : window.Results.back().Hits;
            EXPECT_TRUE(c.tookZ(source, target, hits, results.Entries().mid(tableFrom)))
                << lines.join('\n').toStdString();
        }
    }
}

TEST_F(UnlistedFolderTest, SilentCleanUpPassesOverItAndRemovesTheRest)
{
    Dir(P("tmp"));
    File(P("tmp/a"), "a");
    Dir(P("tmp/locked"));
    File(P("tmp/locked/inner"), "inner");
    {
        UnlistableFolder locked(P("tmp/locked"));
        UNLISTABLE_OR_SKIP(locked);
        EXPECT_TRUE(DeleteTreeSilently(P("tmp")));
    }
    EXPECT_FALSE(Exists(P("tmp/a")));
    EXPECT_EQ(Read(P("tmp/locked/inner")), "inner");
}
