// A move to another file system whose step on one entry the program itself
// declines, because another program acted on it at that moment
// (tests/platform/ExactSwap.h): that item fails, naming the entry, which
// stays with the folder holding it; every other entry is moved and the move
// fails at its end instead of stopping there.
#include "WorkerFixture.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "tests/platform/ExactSwap.h"
#include "tests/platform/TmpfsMount.h"

#include <QDir>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <map>

using namespace tree;

namespace {

using DeclinedMoveStep = WorkerTest;

// An editor saves by writing a new file and renaming it over the old one.
void SaveByRename(const QString& path, const std::string& content)
{
    File(path + QStringLiteral(".saving"), content);
    ASSERT_EQ(std::rename(N(path + QStringLiteral(".saving")).c_str(), N(path).c_str()), 0);
}

TEST_F(DeclinedMoveStep, TheItemFailsAloneAndTheRestIsMoved)
{
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    const std::string old(1 << 20, 'o');
    const std::string mine = "the version the user saved meanwhile";
    struct Case {
        const char* what;
        QStringList sources, dests;      // relative to the test's folder
        const char* read;                // the act comes right before the move reads this file
        std::function<void()> act;
        QString declined;                // the start of the item that fails
        std::map<QString, std::string> after; // path: bytes ("" a folder)
        QStringList gone;
    };
    const Case cases[] = {
        {"two files, the first saved over during its copy",
         {"a", "b"},
         {"other/a", "other/b"},
         "a",
         [&] { SaveByRename(P("a"), mine); },
         "MoveFile: a .... 失敗: " + P("a") + ": 移動中に移動元が変更されたため、削除せずに残しました",
         {{"a", mine}, {"other/a", old}, {"other/b", "b"}},
         {"b"}},
        {"a folder of two files, the first saved over during its copy",
         {"S"},
         {"other/S"},
         "S/a",
         [&] { SaveByRename(P("S/a"), mine); },
         "MoveFile: a .... 失敗: " + P("S/a") + ": 移動中に移動元が変更されたため、削除せずに残しました",
         {{"S/a", mine}, {"other/S/a", old}, {"other/S/b", "b"}},
         {"S/b"}},
        // Another program puts a folder of its own in the place of one the
        // walk has emptied: that one is not the folder listed, and stays.
        {"a subfolder replaced once its contents are moved",
         {"S"},
         {"other/S"},
         "S/sub/x",
         [&] {
             ASSERT_EQ(std::rename(N(P("S/sub")).c_str(), N(P("S/was-sub")).c_str()), 0);
             Dir(P("S/sub"));
             File(P("S/sub/theirs"), "theirs");
         },
         "DelDir: sub .... 失敗: " + P("S/sub") + ": 一覧の後に別のものに入れ替わったか、変更されました",
         {{"S/sub/theirs", "theirs"}, {"other/S/sub/x", "x"}, {"other/S/a", old}, {"other/S/b", "b"}},
         {"S/a", "S/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dir(P("S"));
        Dir(P("S/sub"));
        File(P("S/sub/x"), "x");
        for (const QString& folder : {P(""), P("S/")}) {
            File(folder + "a", old);
            File(folder + "b", "b");
        }
        QStringList sources, dests;
        for (const QString& s : c.sources)
            sources << P(s);
        for (const QString& d : c.dests)
            dests << P(d);
        // The move has opened what it copies.
        ASSERT_TRUE(exactswap::BeforeReading(N(P(QString::fromLatin1(c.read))), c.act));
        const qsizetype logged = log.Lines().size();
        bool succeeded = true;
        {
            TFileMove w(sources, dests, nullptr, nullptr, mr::Cancel);
            Run(w);
            succeeded = w.Succeeded;
        }
        exactswap::Disarm();

        const QStringList lines = log.Lines().mid(logged);
        const QString text = lines.join(u'\n');
        EXPECT_TRUE(exactswap::Fired());
        EXPECT_FALSE(succeeded) << text.toStdString();
        EXPECT_EQ(lines.filter(c.declined).size(), 1) << text.toStdString();
        // The end of a walk that went on, not of one stopped midway.
        EXPECT_EQ(lines.last(), QStringLiteral("Move 終了 fail:1")) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Move 中止"))) << text.toStdString();
        for (const auto& [path, bytes] : c.after)
            EXPECT_TRUE(Read(P(path)) == bytes) << path.toStdString();
        for (const QString& path : c.gone)
            EXPECT_FALSE(Exists(P(path))) << path.toStdString();
        // The folder holding what stays stays, and nothing more of it is tried.
        if (c.sources.contains(QStringLiteral("S"))) {
            EXPECT_TRUE(Exists(P("S")));
            EXPECT_TRUE(lines.filter(QStringLiteral("DelDir: S ")).isEmpty()) << text.toStdString();
        }
        for (const char* made : {"S", "other/S"})
            QDir(P(QString::fromLatin1(made))).removeRecursively();
        for (const char* made : {"a", "b", "other/a", "other/b"})
            ::unlink(N(P(QString::fromLatin1(made))).c_str());
    }
}

} // namespace
