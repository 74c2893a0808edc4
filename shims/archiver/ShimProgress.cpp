#include "shims/archiver/ShimProgress.h"

namespace arcshim::progress {

namespace {

struct ThreadProgress {
    ArcProgressProc proc = nullptr;
    void* user = nullptr;
    bool stopped = false;
    std::u16string entry;
    ArcProgress record{};
};

// Each use looks the thread's record up once: a listing reports every entry,
// and every access of a thread_local with a constructor costs a call in a
// shared library.
ThreadProgress& Local()
{
    thread_local ThreadProgress t;
    return t;
}

bool Report(ThreadProgress& t, std::uint32_t state)
{
    if (t.stopped)
        return false;
    if (t.proc == nullptr)
        return true;
    t.record.size = sizeof(ArcProgress);
    t.record.state = state;
    t.record.entry = t.entry.c_str();
    t.stopped = t.proc(&t.record, t.user) != 0;
    return !t.stopped;
}

void Reset(ThreadProgress& t)
{
    t.stopped = false;
    t.entry.clear();
    t.record = ArcProgress{};
}

} // namespace

void SetCallback(ArcProgressProc proc, void* user)
{
    ThreadProgress& t = Local();
    t.proc = proc;
    t.user = user;
}

Scope::Scope() { Reset(Local()); }

Scope::~Scope() { Reset(Local()); }

bool Entry(const std::u16string& name, std::uint64_t size)
{
    ThreadProgress& t = Local();
    // Nobody reads the name without a callback.
    if (t.proc != nullptr)
        t.entry = name;
    t.record.entrySize = size;
    t.record.entryDone = 0;
    ++t.record.entries;
    return Report(t, kArcProgressEntry);
}

bool Data(std::uint64_t bytes)
{
    ThreadProgress& t = Local();
    t.record.entryDone += bytes;
    t.record.bytes += bytes;
    return Report(t, kArcProgressData);
}

bool Archive(std::uint64_t done, std::uint64_t size)
{
    ThreadProgress& t = Local();
    t.record.archiveDone = done;
    t.record.archiveSize = size;
    return Report(t, kArcProgressArchive);
}

bool Stopped() { return Local().stopped; }

} // namespace arcshim::progress
