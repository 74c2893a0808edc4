// A copy, move, delete or trash walk whose step on one entry the program
// itself declines (a FIFO it does not copy, a source written to during its
// copy, a folder another program replaced once the walk had emptied it, a
// source another program removed after the walk listed it or just before
// it was entered, a chosen folder too, a destination that is the source
// itself under another name): that item fails alone, naming the entry; every other
// entry is done, the folder holding what stays stays, and the operation
// fails at its end instead of stopping there, or passing it over unsaid.
#include "TrashHome.h"
#include "WorkerFixture.h"
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "tests/platform/ExactSwap.h"

#include <QDir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace tree;

namespace {

using DeclinedWalkStep = WorkerTest;

TEST_F(DeclinedWalkStep, TheItemFailsAloneAndTheRestGoesOn)
{
    TrashHome trash;
    FindCriteria filtered; // walks a folder for the trash rather than sending it whole
    filtered.ExcFilePattern = QStringLiteral("*.none");
    const QString replaced = P("S/sub") + ": 一覧の後に別のものに入れ替わったか、変更されました";
    // Asked about the read-only file in S/sub, another program puts a folder
    // of its own in S/sub's place: the walk empties the folder it holds.
    const auto replaceSubWhenAsked = [this] {
        ASSERT_EQ(::chmod(N(P("S/sub/x")).c_str(), 0444), 0);
        questions.ReadOnly = [this](const QString&, const platform::Event*) {
            EXPECT_EQ(std::rename(N(P("S/sub")).c_str(), N(P("S/was-sub")).c_str()), 0);
            Dir(P("S/sub"));
            File(P("S/sub/theirs"), "theirs");
            return mr::Yes;
        };
    };
    using Worker = std::unique_ptr<TFileOperationThread>;
    struct Case {
        const char* what;
        std::function<void()> arrange; // besides S/{a,b,sub/x}
        std::function<Worker()> worker;
        QString declined; // the one item that fails
        QString end;      // the log's last line
        QStringList there, gone;
        bool keepsS;      // S stays, and no removal of it is tried
    };
    const auto copy = [this] { return Worker(new TFileCopy({P("S")}, {P("other/S")}, nullptr, nullptr, mr::Cancel)); };
    // Walks the folders rather than renaming S whole.
    const auto move = [&] { return Worker(new TFileMove({P("S")}, {P("other/S")}, &filtered, nullptr, mr::Cancel)); };
    // other/S/a is another name of S/a, and the answer is to replace it.
    const auto hardLinkA = [this] {
        Dir(P("other/S"));
        ASSERT_EQ(::link(N(P("S/a")).c_str(), N(P("other/S/a")).c_str()), 0);
        questions.Conflict = [](CopyConflictQuestion& q) {
            q.ConfrictMode = ConfrictOverwrite;
            return mr::Yes;
        };
    };
    // Another program removes S/sub with what it holds.
    const auto removeSub = [this] {
        ::unlink(N(P("S/sub/x")).c_str());
        ::rmdir(N(P("S/sub")).c_str());
    };
    // Another program removes the chosen folder S as the walk opens it to
    // list it; T, chosen after it, still goes.
    const auto removeSWhenListed = [this] {
        File(P("T"), "t");
        exactswap::BeforeOpening("S", [this] { QDir(P("S")).removeRecursively(); });
    };
    const Case cases[] = {
        {"copy: a file removed after the listing",
         [this] { exactswap::BeforeOpening("a", [this] { ::unlink(N(P("S/a")).c_str()); }); },
         copy,
         "CopyFile: a .... 失敗: " + P("S/a") + ": 一覧の後になくなりました",
         "Copy 終了 fail:1",
         {"other/S/b", "other/S/sub/x"},
         {"other/S/a"},
         false},
        {"copy: a folder removed just before it is listed",
         [&] { exactswap::BeforeOpening("sub", removeSub); },
         copy,
         "List: " + P("S/sub") + " .... 失敗",
         "Copy 終了 fail:1",
         {"other/S/a", "other/S/b"},
         {"other/S/sub/x"},
         false},
        {"copy: a chosen folder removed just before it is listed", removeSWhenListed,
         [this] {
             return Worker(new TFileCopy({P("S"), P("T")}, {P("other/S"), P("other/T")}, nullptr, nullptr, mr::Cancel));
         },
         "List: " + P("S") + " .... 失敗",
         "Copy 終了 fail:1",
         {"other/T"},
         {"other/S/a"},
         false},
        {"move: a chosen folder removed just before it is listed", removeSWhenListed,
         [&] {
             return Worker(
                 new TFileMove({P("S"), P("T")}, {P("other/S"), P("other/T")}, &filtered, nullptr, mr::Cancel));
         },
         "List: " + P("S") + " .... 失敗",
         "Move 終了 fail:1",
         {"other/T"},
         {"T", "other/S/a"},
         false},
        {"copy: a chosen entry removed before the copy began",
         [this] { ASSERT_EQ(::unlink(N(P("S/a")).c_str()), 0); },
         [this] {
             return Worker(new TFileCopy({P("S/a"), P("S/b")}, {P("other/a"), P("other/b")}, nullptr, nullptr,
                                         mr::Cancel));
         },
         "List: " + P("S/a") + " .... 失敗",
         "Copy 終了 fail:1",
         {"other/b"},
         {"other/a"},
         false},
        {"move: a folder removed just before it is listed",
         [&] { exactswap::BeforeOpening("sub", removeSub); },
         move,
         "List: " + P("S/sub") + " .... 失敗",
         "Move 終了 fail:1",
         {"other/S/a", "other/S/b"},
         {"S/a", "S/b"},
         true},
        {"copy: the destination is the source under another name", hardLinkA,
         copy,
         "失敗: コピー元とコピー先が同じファイルです(" + P("other/S/a") + ")",
         "Copy 終了 fail:1",
         {"S/a", "other/S/a", "other/S/b", "other/S/sub/x"},
         {},
         false},
        {"move: the destination is the source under another name", hardLinkA,
         [this] { return Worker(new TFileMove({P("S")}, {P("other/S")}, nullptr, nullptr, mr::Cancel)); },
         "失敗: 移動元と移動先が同じファイルです(" + P("other/S/a") + ")",
         "Move 終了 fail:1",
         {"S/a", "other/S/a", "other/S/b", "other/S/sub/x"},
         {"S/b", "S/sub/x"},
         true},
        {"copy: a FIFO among the files",
         [this] { ASSERT_EQ(::mkfifo(N(P("S/pipe")).c_str(), 0644), 0); },
         copy,
         "CopyFile: pipe .... 失敗: " + P("S/pipe") + ": 特殊ファイル(FIFO・ソケット・デバイス)はコピーしません",
         "Copy 終了 fail:1",
         {"other/S/a", "other/S/b", "other/S/sub/x", "S/pipe"},
         {"other/S/pipe"},
         false},
        {"copy: a big file written to during its copy",
         [this] {
             File(P("S/big"), std::string(2 << 20, 'o'));
             ASSERT_TRUE(exactswap::BeforeReading(
                 N(P("S/big")), [this] { std::ofstream(N(P("S/big")), std::ios::app) << "more"; }));
         },
         copy,
         "CopyFile: big .... 失敗: " + P("S/big") + ": コピー中にコピー元が変更されました",
         "Copy 終了 fail:1",
         {"other/S/a", "other/S/b", "other/S/sub/x"},
         {"other/S/big"},
         false},
        {"delete: a folder replaced once it is emptied", replaceSubWhenAsked,
         [this] { return Worker(new TFileDelete({P("S")}, nullptr, nullptr, mr::Cancel, false)); },
         "DelDir: sub .... 失敗: " + replaced,
         "Del 終了 fail:1",
         {"S/sub/theirs"},
         {"S/a", "S/b", "S/was-sub/x"},
         true},
        {"trash: a folder replaced once it is emptied", replaceSubWhenAsked,
         [&] { return Worker(new TFileDelete({P("S")}, &filtered, nullptr, mr::Cancel, true)); },
         "DelDir: sub .... 失敗: " + replaced,
         "DelDustBox 終了 fail:1",
         {"S/sub/theirs"},
         {"S/a", "S/b", "S/was-sub/x"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dir(P("other"));
        Dir(P("S"));
        Dir(P("S/sub"));
        File(P("S/a"), "a");
        File(P("S/b"), "b");
        File(P("S/sub/x"), "x");
        c.arrange();
        const qsizetype logged = log.Lines().size();
        bool succeeded = true;
        {
            const Worker w = c.worker();
            Run(*w);
            succeeded = w->Succeeded;
        }
        exactswap::Disarm();
        questions.ReadOnly = nullptr;
        questions.Conflict = nullptr;

        const QStringList lines = log.Lines().mid(logged);
        const QString text = lines.join(u'\n');
        EXPECT_FALSE(succeeded) << text.toStdString();
        EXPECT_EQ(lines.filter(c.declined).size(), 1) << text.toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral(" 失敗")).size(), 1) << text.toStdString();
        // The end of a walk that went on, not of one stopped midway.
        EXPECT_EQ(lines.last(), c.end) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(" 中止"))) << text.toStdString();
        for (const QString& path : c.there)
            EXPECT_TRUE(Exists(P(path))) << path.toStdString();
        for (const QString& path : c.gone)
            EXPECT_FALSE(Exists(P(path))) << path.toStdString();
        if (c.keepsS) {
            EXPECT_TRUE(Exists(P("S")));
            EXPECT_TRUE(lines.filter(QStringLiteral("DelDir: S ")).isEmpty()) << text.toStdString();
        }
        for (const char* made : {"S", "other"})
            QDir(P(QString::fromLatin1(made))).removeRecursively();
        QFile::remove(P("T"));
    }
}

} // namespace
