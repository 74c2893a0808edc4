// Every reader refuses a FIFO from a look alone: a writer waiting in it is
// never let go (which would kill it with SIGPIPE once the refusal closes).
#include "FifoTrap.h"
#include "platform/NativeName.h"
#include "platform/OpenForReading.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <unistd.h>

using namespace platform;

namespace {

TEST(RegularFile, ReadersRefuseAFifoWithoutLettingItsWaitingWriterGo)
{
    struct Case {
        const char* reader;
        // Gives the errno a reader's refusal carries, or 0 when the reader let the path through.
        std::function<int(const QString&)> read; // errno of the refusal
    };
    // Runs a throwing reader: a SpecialFileError must end with the fixed refusal text, and its
    // errno is returned; no throw gives 0.
    const auto refusal = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const SpecialFileError& e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません")))
                << e.Message().toStdString();
            return e.Errno();
        }
        return 0;
    };
    const Case cases[] = {
        {"the viewers' and text files' open",
         [&](const QString& p) { return refusal([&] { ::close(OpenForReading(p)); }); }},
        {"the look before a library opens it (archive listing, encoder)",
         [&](const QString& p) { return refusal([&] { RefuseSpecialFile(p); }); }},
        {"the libraries' own open (hash, archivers, encoder)",
         [](const QString& p) {
             // This reader signals by a negative descriptor and errno instead of throwing, so
             // errno is read right after the call.
             const int fd = OpenRegularFile(ToNativeName(p).c_str());
             if (fd < 0)
                 return errno;
             ::close(fd);
             return 0;
         }},
    };
    for (const Case& c : cases) {
        // Each reader meets the FIFO by its own name and through a symlink, so the refusal must
        // hold for what a link leads to.
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(c.reader) + (throughLink ? ", through a link" : ""));
            // A fresh folder per run keeps the names pipe and link free.
            QTemporaryDir dir;
            const QString fifo = dir.filePath("pipe");
            FifoWithWriter writer(ToNativeName(fifo));
            ASSERT_TRUE(writer.Made());
            const QString path = throughLink ? dir.filePath("link") : fifo;
            if (throughLink) {
                // The relative target resolves beside the link, in the same folder.
                ASSERT_EQ(::symlink("pipe", ToNativeName(path).c_str()), 0);
            }
            EXPECT_EQ(c.read(path), EINVAL);
            EXPECT_TRUE(writer.StillWaiting());
        }
    }
}

} // namespace
