#include "commands/LocalCopies.h"

#include "commands/DirSearch.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

// Every copy made, by native path, as the program left it.
struct Record {
    std::mutex mutex;
    std::map<std::string, platform::FileIdentity> made;
};

Record& Copies()
{
    static Record record;
    return record;
}

bool Made(const std::string& path, platform::FileIdentity& identity)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    const auto it = r.made.find(path);
    if (it == r.made.end())
        return false;
    identity = it->second;
    return true;
}

void Forget(const std::string& path)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.erase(path);
}

} // namespace

LocalCopyPlace::LocalCopyPlace(const QString& folder, const QString& relative, TLog* log)
    : folder_(folder), relative_(relative)
{
    const QString path = folder + relative;
    const std::string native = platform::ToNativeName(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        Forget(native);
        return;
    }
    platform::FileIdentity made;
    if (Made(native, made)) {
        switch (platform::RemoveMadeFile(AT_FDCWD, native.c_str(), made)) {
        case platform::MadeFileRemoval::Removed:
        case platform::MadeFileRemoval::Gone:
            Forget(native);
            return;
        case platform::MadeFileRemoval::Failed:
            throw OsError(errno, path);
        case platform::MadeFileRemoval::Changed:
            break;
        }
    }
    // Saved into, or not ours to judge: it stays where it is.
    kept_ = path;
    folder_ = platform::MakeTempDirectory(QStringLiteral("copy"), folder) + u'/';
    madeFolder_ = true;
    if (log)
        log->Info(QStringLiteral("変更されたコピーを残し、新しいコピーを別のフォルダに作ります: ") + kept_);
}

LocalCopyPlace::~LocalCopyPlace()
{
    if (!madeFolder_)
        return;
    try {
        DeleteTreeSilently(folder_);
    } catch (...) {
        // A folder that cannot be looked up any more: nothing more to do.
    }
}

void LocalCopyPlace::Done()
{
    madeFolder_ = false;
    const QString path = Path();
    try {
        platform::SetFileAttributes(path, platform::FILE_ATTRIBUTE_NORMAL);
    } catch (const OsError&) {
        // Still worth viewing.
    }
    const std::string native = platform::ToNativeName(path);
    platform::FileIdentity identity;
    if (!platform::ReadIdentityAt(AT_FDCWD, native.c_str(), identity)) {
        Forget(native);
        return;
    }
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made[native] = identity;
}

void ForgetLocalCopies()
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.clear();
}
