// What must hold when things go wrong part-way: a full target file system,
// a stop request in the middle of a move or a deletion.
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileMove.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"
#include "tests/platform/TmpfsMount.h"

#include <QDir>
#include <QDirIterator>

using namespace tree;

namespace {

class WorkerReliability : public WorkerTest {
protected:
    static std::string Content(int i, size_t size)
    {
        std::string s(size, static_cast<char>('a' + i % 26));
        s.replace(0, std::to_string(i).size(), std::to_string(i));
        return s;
    }
    // Every entry below folder, recursively, as paths relative to it.
    static QStringList Entries(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(WorkerReliability, FullTargetFileSystemGivesAClearErrorLeavesNoPartialFileAndKeepsTheSource)
{
    TmpfsMount mount(P("small")); // 8 MiB
    TMPFS_OR_SKIP(mount);
    const std::string big = Content(1, 12 << 20);
    File(P("big.bin"), big);

    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::unique_ptr<TFileOperationThread> w;
        if (move)
            w = std::make_unique<TFileMove>(QStringList{P("big.bin")}, QStringList{P("small/big.bin")}, nullptr,
                                            nullptr, mr::Cancel);
        else
            w = std::make_unique<TFileCopy>(QStringList{P("big.bin")}, QStringList{P("small/big.bin")}, nullptr,
                                            nullptr, mr::Cancel);
        Run(*w);
        EXPECT_FALSE(w->Succeeded);
        EXPECT_TRUE(log.Lines().join('\n').contains(P("small/big.bin") + ": No space left on device"))
            << log.Lines().join('\n').toStdString();
        EXPECT_EQ(Entries(P("small")), QStringList()); // no partial file, no temporary name
        EXPECT_TRUE(Read(P("big.bin")) == big);
    }
}

TEST_F(WorkerReliability, StoppedMoveLeavesEveryFileWholeInExactlyOnePlace)
{
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    // Across file systems every file is copied, then its source deleted.
    // f20 meets an existing destination; the stop request arrives while its
    // question is open and the overwrite chosen there is cut off in its copy.
    const int count = 48;
    const size_t size = 96 << 10;
    Dir(P("S"));
    Dir(P("S/sub"));
    for (int i = 0; i < count; ++i)
        File(P(i % 2 ? "S/sub/f%1" : "S/f%1").arg(i), Content(i, size));
    Dir(P("other/S"));
    File(P("other/S/f20"), "old");
    TFileMove* worker = nullptr;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        worker->Stop();
        q.ConfrictMode = 1;
        return mr::Yes;
    };
    TFileMove w({P("S")}, {P("other/S")}, nullptr, nullptr, mr::Cancel);
    worker = &w;
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Move 中止"));
    EXPECT_EQ(Read(P("other/S/f20")), "old");
    for (int i = 0; i < count; ++i) {
        const QString rel = QString(i % 2 ? "sub/f%1" : "f%1").arg(i);
        const bool atSource = Exists(P("S/" + rel));
        const bool atTarget = Exists(P("other/S/" + rel));
        EXPECT_TRUE(atSource || atTarget) << rel.toStdString();
        if (i != 20) {
            EXPECT_NE(atSource, atTarget) << rel.toStdString();
        }
        const QString where = atSource ? P("S/" + rel) : P("other/S/" + rel);
        EXPECT_TRUE(Read(where) == Content(i, size)) << rel.toStdString();
    }
    for (const QString& e : Entries(P("other/S")))
        EXPECT_FALSE(e.contains(".vesk2")) << e.toStdString();
}

TEST_F(WorkerReliability, StoppedDeletionLeavesEveryFileWholeOrGone)
{
    // The stop request arrives while the read-only question about d1/f50 is
    // open; the deletion answered there still happens, nothing after it.
    const int count = 400;
    Dir(P("T"));
    for (int d = 0; d < 4; ++d) {
        Dir(P("T/d%1").arg(d));
        for (int i = 0; i < count / 4; ++i)
            File(P("T/d%1/f%2").arg(d).arg(i), Content(i, 100), d == 1 && i == 50 ? 0444 : 0644);
    }
    TFileDelete* worker = nullptr;
    questions.ReadOnly = [&](const QString&, const platform::Event*) {
        worker->Stop();
        return mr::Yes;
    };
    TFileDelete w({P("T")}, nullptr, nullptr, mr::Cancel, false);
    worker = &w;
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Del 中止"));
    EXPECT_TRUE(log.Lines().join('\n').contains("以降全て中止"));
    EXPECT_FALSE(Exists(P("T/d1/f50")));
    int left = 0;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < count / 4; ++i) {
            const QString path = P("T/d%1/f%2").arg(d).arg(i);
            if (!Exists(path))
                continue;
            ++left;
            EXPECT_TRUE(Read(path) == Content(i, 100));
        }
    int deleted = 0;
    for (const QString& line : LinesStartingWith("DelFile"))
        deleted += line.endsWith(" 成功");
    EXPECT_EQ(left, count - deleted);
}

TEST_F(WorkerReliability, StoppedCopyOfALargeFileRemovesThePartialTarget)
{
    // The stop request arrives while the overwrite question is open, so it
    // is there before the copy begins, whatever the machine's speed: the
    // overwrite chosen there starts the copy, which is cut off at its first
    // step and leaves neither a partial file nor a damaged old target.
    const std::string big = Content(2, 16 << 20);
    File(P("big.bin"), big);
    Dir(P("D"));
    File(P("D/big.bin"), "old");
    TFileCopy* worker = nullptr;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        worker->Stop();
        q.ConfrictMode = 1;
        return mr::Yes;
    };
    TFileCopy w({P("big.bin")}, {P("D/big.bin")}, nullptr, nullptr, mr::Cancel);
    worker = &w;
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_EQ(questions.ConflictCount, 1);
    EXPECT_EQ(Entries(P("D")), QStringList{"big.bin"});
    EXPECT_EQ(Read(P("D/big.bin")), "old");
    EXPECT_TRUE(Logged("Copy 中止"));
}
