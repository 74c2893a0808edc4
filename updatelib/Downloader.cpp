#include "updatelib/Downloader.h"

#include "platform/NativeName.h"
#include "updatelib/UpdateInstance.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace updatelib {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietProgressInterval = std::chrono::milliseconds(200);

class FileReceiver : public HttpReceiver {
public:
    FileReceiver(UpdateInstance& instance, const QString& path, int* httpStatus,
                 std::optional<std::uint64_t> maxBytes)
        : instance_(instance), path_(path), httpStatus_(httpStatus), maxBytes_(maxBytes)
    {
    }
    ~FileReceiver() override
    {
        if (fd_ >= 0) ::close(fd_);
    }

    bool OnHead(const HttpHead& head) override
    {
        if (httpStatus_) *httpStatus_ = head.status;
        if (head.status >= 400) return false;
        total_ = head.hasContentLength ? head.contentLength : 0;
        if (maxBytes_ && head.hasContentLength && head.contentLength > *maxBytes_) return false;
        fd_ = ::open(platform::ToNativeName(path_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        created_ = true;
        return Report();
    }

    bool OnBody(const char* data, std::size_t size) override
    {
        if (maxBytes_ && written_ + size > *maxBytes_) return false;
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += n;
            size -= size_t(n);
            written_ += std::uint64_t(n);
        }
        return Report();
    }

    // Lets the caller stop a transfer while the server is silent.
    bool OnWait() override
    {
        if (Clock::now() - lastReport_ < kQuietProgressInterval) return true;
        return Report();
    }

    bool Created() const { return created_; }

    // Closes the file; false when the last writes did not reach it.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    bool Report()
    {
        lastReport_ = Clock::now();
        if (!instance_.progressRoutine) return true;
        return instance_.progressRoutine(std::int64_t(total_), std::int64_t(written_), 0, 0, 0,
                                         platform::CALLBACK_CHUNK_FINISHED, -1, fd_, instance_.progressData)
               == platform::PROGRESS_CONTINUE;
    }

    UpdateInstance& instance_;
    QString path_;
    int* httpStatus_;
    std::optional<std::uint64_t> maxBytes_;
    int fd_ = -1;
    bool created_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t written_ = 0;
    Clock::time_point lastReport_ = Clock::now();
};

class HeadReceiver : public HttpReceiver {
public:
    HeadReceiver(UpdateInstance& instance, HttpHead& head) : instance_(instance), head_(head) {}
    bool OnHead(const HttpHead& head) override
    {
        head_ = head;
        got_ = true;
        return false;
    }
    bool OnBody(const char*, std::size_t) override { return false; }
    // The caller's routine may stop a silent server here too.
    bool OnWait() override
    {
        return !instance_.progressRoutine
               || instance_.progressRoutine(0, 0, 0, 0, 0, platform::CALLBACK_CHUNK_FINISHED, -1, -1,
                                            instance_.progressData)
                      == platform::PROGRESS_CONTINUE;
    }
    bool got_ = false;

private:
    UpdateInstance& instance_;
    HttpHead& head_;
};

} // namespace

int DownloadToFile(UpdateInstance& instance, const QString& url, const QString& targetPath, int* httpStatus,
                   std::optional<std::uint64_t> maxBytes)
{
    FileReceiver receiver(instance, targetPath, httpStatus, maxBytes);
    const HttpOutcome outcome = instance.http.Get(url.toStdString(), receiver);
    const bool closed = receiver.Close();
    return outcome == HttpOutcome::Complete && receiver.Created() && closed ? 1 : 0;
}

bool ReadHead(UpdateInstance& instance, const QString& url, HttpHead& head)
{
    HeadReceiver receiver(instance, head);
    instance.http.Get(url.toStdString(), receiver);
    return receiver.got_;
}

} // namespace updatelib
