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

thread_local ThreadProgress t;

bool Report(std::uint32_t state)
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

void Reset()
{
    t.stopped = false;
    t.entry.clear();
    t.record = ArcProgress{};
}

} // namespace

void SetCallback(ArcProgressProc proc, void* user)
{
    t.proc = proc;
    t.user = user;
}

Scope::Scope() { Reset(); }

Scope::~Scope() { Reset(); }

bool Entry(const std::u16string& name, std::uint64_t size)
{
    t.entry = name;
    t.record.entrySize = size;
    t.record.entryDone = 0;
    ++t.record.entries;
    return Report(kArcProgressEntry);
}

bool Data(std::uint64_t bytes)
{
    t.record.entryDone += bytes;
    t.record.bytes += bytes;
    return Report(kArcProgressData);
}

bool Archive(std::uint64_t done, std::uint64_t size)
{
    t.record.archiveDone = done;
    t.record.archiveSize = size;
    return Report(kArcProgressArchive);
}

bool Stopped() { return t.stopped; }

} // namespace arcshim::progress
