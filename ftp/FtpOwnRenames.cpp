/*
 * Keeps one process-wide list of renames, each stamped from a counter under one mutex. Record
 * appends and, past the cap, drops the oldest and raises Floor to its stamp. WhereNow replays the
 * renames stamped after since, on the same server key, to carry a path along, or gives empty once
 * since lies below Floor.
 */
#include "ftp/FtpOwnRenames.h"

#include "ftp/FtpNameLock.h"
#include "platform/PathParts.h"

#include <QStringList>
#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct Rename {
    std::uint64_t At = 0;
    QString Server; // FtpServerKey
    QString From;
    QString To;
};

struct Renames {
    std::mutex Mutex;
    std::deque<Rename> List;
    std::uint64_t Clock = 0;
    // List tells nothing before this point: older renames were dropped.
    std::uint64_t Floor = 0;
};

constexpr std::size_t kRenamesKept = 4096;

Renames& All()
{
    static Renames renames;
    return renames;
}

} // namespace

std::uint64_t FtpOwnRenames::Now()
{
    Renames& all = All();
    const std::lock_guard lock(all.Mutex);
    return all.Clock;
}

void FtpOwnRenames::Record(const TFtpEx& server, const QString& from, const QString& to)
{
    Rename r{0, FtpServerKey(server), from, to};
    Renames& all = All();
    const std::lock_guard lock(all.Mutex);
    // Stamps start at 1, so a since of 0 taken before any rename covers every one.
    r.At = ++all.Clock;
    all.List.push_back(std::move(r));
    if (all.List.size() <= kRenamesKept) return;
    // A since equal to the dropped stamp still works: every later rename is kept.
    all.Floor = all.List.front().At;
    all.List.pop_front();
}

QString FtpOwnRenames::WhereNow(const TFtpEx& server, const QString& path, std::uint64_t since)
{
    Renames& all = All();
    const std::lock_guard lock(all.Mutex);
    if (since < all.Floor) return {};
    // The list is in the order of At.
    const auto first = std::partition_point(all.List.begin(), all.List.end(),
                                            [since](const Rename& r) { return r.At <= since; });
    QString now = path;
    const QString key = FtpServerKey(server);
    // Applied in stamp order, so chains follow: /a to /b, then /b to /c, takes /a/x to /c/x.
    for (auto r = first; r != all.List.end(); ++r) {
        if (r->Server != key) continue;
        if (now == r->From) now = r->To;
        else if (platform::IsBelow(now, r->From)) now = r->To + now.mid(r->From.size());
    }
    return now;
}
