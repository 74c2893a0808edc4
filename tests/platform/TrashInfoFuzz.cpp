// libFuzzer target: any bytes as the info file of a trashed entry, read as
// the trash reads it, in the home trash and in a top folder's trash.
#include "platform/NativeName.h"
#include "platform/TrashCan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A folder of this process's own, removed when it ends (a plain array: it
// outlives the exit handlers).
const char* Base()
{
    static char path[] = "/tmp/trash-fuzz-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(path))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(path); });
        return true;
    }();
    (void)made;
    return path;
}

std::string MakeTrash(const std::string& trash)
{
    const std::string folder = std::string(Base()) + "/" + trash;
    std::filesystem::create_directories(folder + "/files");
    std::filesystem::create_directories(folder + "/info");
    return folder;
}

void Check(const std::string& trash, const std::uint8_t* data, std::size_t size)
{
    const std::string info = trash + "/info/entry.trashinfo";
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written)
        return;
    platform::TrashInfo out;
    if (platform::ReadTrashInfo(platform::FromNativeName(trash + "/files/entry"), out) &&
        (!out.Path.startsWith(u'/') || !out.DeletionDate.isValid()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string home = MakeTrash("Trash");
    static const std::string top = MakeTrash(".Trash-1000");
    Check(home, data, size);
    Check(top, data, size);
    return 0;
}
