#pragma once
// What a /tmp cleaner, the user or another user does to the program's
// temporary folder between two uses, and what the next use must leave: a
// copy in a folder of the program's own that is not the old name, and
// nothing at the old name of the program's making.
#include "platform/NativeName.h"
#include "platform/ProgramTempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tempfolderacts {

enum class Act {
    Untouched,
    Removed,
    // Removed, and another user's folder open to all (0777) made at its name.
    TakenByAnother,
};

inline const char* Name(Act act)
{
    switch (act) {
    case Act::Untouched: return "untouched";
    case Act::Removed: return "removed";
    case Act::TakenByAnother: return "removed, another user's folder at its name";
    }
    return "";
}

// The uid the planted folder is given, and its modification time: an entry
// made in it and removed again moves that time.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr time_t kPlantedTime = 1000000000;

// Whether act can be done here: only root can give a folder to another
// user. Where the fault tests are required ($VESK2_REQUIRE_FAULT_TESTS=1, as
// CI has it) it is always tried, so a refusal fails instead of passing over.
inline bool CanDo(Act act)
{
    if (act != Act::TakenByAnother || ::geteuid() == 0)
        return true;
    const char* required = std::getenv("VESK2_REQUIRE_FAULT_TESTS");
    return required && std::string(required) == "1";
}

// Does act to folder: empty when done, else the step that failed and why.
inline QString Do(Act act, const QString& folder)
{
    if (act == Act::Untouched)
        return QString();
    if (!QDir(folder).removeRecursively())
        return QStringLiteral("cannot remove ") + folder;
    if (act == Act::Removed)
        return QString();
    const std::string native = platform::ToNativeName(folder);
    const timespec times[2] = {{kPlantedTime, 0}, {kPlantedTime, 0}};
    const auto failed = [](const char* step) {
        return QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    };
    if (::mkdir(native.c_str(), 0777) != 0)
        return failed("mkdir");
    if (::chmod(native.c_str(), 0777) != 0)
        return failed("chmod");
    if (::chown(native.c_str(), kOtherUser, kOtherUser) != 0)
        return failed("chown");
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0)
        return failed("utimensat");
    return QString();
}

// Empty when old, the temporary folder act was done to, is as act left it:
// nothing made again at its name, nothing made in the other user's folder
// (not even for a while). Else what is wrong.
inline QString LeftAsActLeftIt(Act act, const QString& old)
{
    struct stat st {};
    switch (act) {
    case Act::Untouched:
        return platform::IsProgramTempFolder(old) ? QString() : QStringLiteral("no longer the program's: ") + old;
    case Act::Removed:
        return QFileInfo::exists(old) ? QStringLiteral("made again: ") + old : QString();
    case Act::TakenByAnother:
        if (::lstat(platform::ToNativeName(old).c_str(), &st) != 0 || st.st_uid != kOtherUser
            || st.st_mtim.tv_sec != kPlantedTime
            || !QDir(old).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            return QStringLiteral("the other user's folder was used: ") + old;
        return QString();
    }
    return QString();
}

// Empty when the copy at path, made after act was done to the temporary
// folder old, landed where it must: in old itself when it was left alone,
// else below a fresh folder of the program's own beside it (owner-only),
// old left as act left it. Else what is wrong.
inline QString Landed(Act act, const QString& old, const QString& path)
{
    const QString prefix = old + QLatin1Char('/');
    if (act == Act::Untouched)
        return path.startsWith(prefix) ? QString() : QStringLiteral("not in the folder left alone: ") + path;
    if (path.startsWith(prefix))
        return QStringLiteral("in the old folder: ") + path;
    const QString parent = QFileInfo(old).path() + QLatin1Char('/');
    if (!path.startsWith(parent))
        return QStringLiteral("not beside the old folder: ") + path;
    const QString fresh = parent + path.mid(parent.size()).section(QLatin1Char('/'), 0, 0);
    struct stat st {};
    if (!platform::IsProgramTempFolder(fresh) || ::lstat(platform::ToNativeName(fresh).c_str(), &st) != 0
        || (st.st_mode & 07777) != 0700 || st.st_uid != ::geteuid())
        return QStringLiteral("not in a folder of the program's own: ") + path;
    return LeftAsActLeftIt(act, old);
}

// Gives the folder act made back to this user, so the test's own folder
// can go.
inline void Reclaim(Act act, const QString& old)
{
    if (act != Act::TakenByAnother)
        return;
    [[maybe_unused]] const int rc = ::chown(platform::ToNativeName(old).c_str(), ::geteuid(), ::getegid());
}

} // namespace tempfolderacts
