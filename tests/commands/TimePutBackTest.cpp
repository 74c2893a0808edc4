// Another program rewrites a file in place while a job reads it, keeping its
// size, and sets its modification time back (a tool that keeps times): size,
// time, device and inode all say "unchanged". Only the status change time,
// which no program can set back, tells. The job must not take what it read
// for the file: a move keeps its source, an upload-move its local file, and
// the hash gives no digest.
#include "ResultFixture.h"
#include "WithFtpServer.h"
#include "commands/FileHash.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "ftp/FtpUploadMove.h"
#include "tests/platform/ExactSwap.h"
#include "tests/platform/TmpfsMount.h"

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tree;

namespace {

using TimePutBack = WithFtpServer<ResultTest>;

constexpr size_t kSize = 4 << 20;

// Rewrites path in place with other bytes of the same size and gives it its
// times back.
void RewriteKeepingTimes(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The status change time moves on in the clock's own steps.
    ::usleep(20000);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string changed(kSize, 'b');
    EXPECT_EQ(::pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

TEST_F(TimePutBack, AJobDoesNotTakeWhatItReadForAFileChangedMeanwhile)
{
    TmpfsMount far(P("far"));
    TMPFS_OR_SKIP(far);
    struct Case {
        const char* name;
        std::function<void(const QString& file)> run;
        // What the log says of the file.
        QString says;
    };
    const Case cases[] = {
        {"move to another file system",
         [this](const QString& file) {
             TFileMove w({file}, {P("far/f.bin")}, nullptr, nullptr, mr::Cancel);
             Run(w);
         },
         QStringLiteral("移動中に移動元が変更されたため、削除せずに残しました")},
        {"upload and delete",
         [&](const QString& file) {
             TFtpUploadMove w(&pane, {file}, {QStringLiteral("/f.bin")}, nullptr, nullptr, mr::YesToAll,
                              CurrentOperationContext());
             Run(w);
         },
         QStringLiteral("転送中に変更されたため削除しません")},
        {"hash",
         [this](const QString& file) {
             TFileHash w("MD5", {file}, {});
             Run(w);
             EXPECT_EQ(results.Entries(), QStringList());
         },
         QStringLiteral("ハッシュの計算中にファイルが変更されました")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = P("f.bin");
        File(file, std::string(kSize, 'a'));
        const qsizetype from = log.Lines().size();
        // Once the first part is read: what the job has is of no state the
        // file ever had.
        const std::string path = N(file);
        ASSERT_TRUE(exactswap::BeforeReading(path, [path] {
            exactswap::BeforeReading(path, [path] { RewriteKeepingTimes(path); });
        }));
        c.run(file);
        EXPECT_TRUE(exactswap::Fired());
        exactswap::Disarm();
        const QString lines = log.Lines().mid(from).join(u'\n');
        EXPECT_EQ(Read(file), std::string(kSize, 'b')) << lines.toStdString();
        EXPECT_TRUE(lines.contains(c.says)) << lines.toStdString();
        ::unlink(path.c_str());
        ::unlink(N(P("far/f.bin")).c_str());
    }
}

} // namespace
