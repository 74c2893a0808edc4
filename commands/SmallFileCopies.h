#pragma once
// The data copies of a copy walk's small files, run a few at a time on
// helper threads while the worker walks on: with many small files the time
// goes into the kernel's per-file work (open, create, copy, times, close),
// which spreads over cores.
//
// Every decision stays on the worker thread and in walk order. A file is
// handed over only when it is a small regular file whose destination is
// free and needs no question; the helper creates it under a new name only
// (platform::CopyFileToNewName), never replacing anything and never showing
// part of it under that name, in the destination folder the walk holds
// (HeldDestination.h): another program that moves the folder away or puts a
// link to another folder in its place meanwhile diverts no file. Each file's log
// item is written on the worker thread when its turn comes, after those of
// every file handed over before it. A file that the helper found was not a
// new regular file after all (its destination appeared meanwhile) takes the
// ordinary step in its turn.
//
// A file the program itself declines (DeclinedError: a special file, a
// source that changed during its copy) fails alone when its turn comes, and
// the others are settled as if it had been left out. Any other failure,
// the first in walk order, ends the operation as a one-file-at-a-time
// copy would have: the files handed over after it are removed again (they
// are new files of this copy), so what stays is exactly what that copy
// would have left. A stop request cuts the running copies off (no partial
// file stays) and starts no more; the copies finished before it are kept
// and logged. Every removal goes through the open folder and takes only a
// file that is still the one this copy made, as it left it
// (platform/MadeFile.h); one changed or replaced meanwhile stays, and the
// log names it.
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TLocalFileOperationThread;

class SmallFileCopies {
public:
    // The step for a file when no helper takes it: the worker's own copy,
    // with its conflict rules and questions.
    // sourceIn: the folder the source was handed over in (null for none);
    // destinationIn: the folder the destination was handed over in.
    using OrdinaryCopy =
        std::function<void(const platform::FindData& find, const QString& source, const QString& destination,
                           const platform::OpenFolder* sourceIn, const platform::OpenFolder* destinationIn)>;

    // Called by the thread that copies a file once its destination is made
    // and before its data goes in; false ends that copy as a stopped one.
    // For tests that act in the middle of a copy.
    using FillingHook = std::function<bool(const QString& destination)>;

    SmallFileCopies(TLocalFileOperationThread& worker, OrdinaryCopy ordinary, FillingHook filling = {});
    // Removes the copies that were never settled, and ends the helpers.
    ~SmallFileCopies();
    SmallFileCopies(const SmallFileCopies&) = delete;
    SmallFileCopies& operator=(const SmallFileCopies&) = delete;

    // Files up to this size go to the helpers; a bigger one is copied by the
    // worker itself, with its progress shown.
    static constexpr std::uint64_t MaxSize = std::uint64_t(1) << 20;

    // Hands the file to a helper and returns true; settles the earlier
    // copies that are done (throwing the first failure among them that is
    // not a decline). False, with nothing done, when the file is to take the
    // ordinary step (after Finish): too big, not a regular file, its
    // destination taken, its source or destination a file still being
    // written, or no helper thread.
    // destinationIn is the open folder that holds destination's last part:
    // the file is made there (held on for the copy), wherever destination's
    // path leads by then. inFreshFolder: that folder was made by this walk,
    // so the destination is not looked up first (should it appear
    // meanwhile, the helper leaves it, and the ordinary step meets it in its
    // turn). sourceIn, when given, is the open folder that holds source's
    // last part (a walk's Here()): the source is read from that folder
    // (held on for the copy), wherever source's path leads by then.
    bool TryAdd(const platform::FindData& find, const QString& source, const QString& destination,
                const platform::OpenFolder& destinationIn, bool inFreshFolder,
                const platform::OpenFolder* sourceIn = nullptr);
    // Waits for every copy handed over and settles them in order; throws the
    // first failure that is not a decline.
    void Finish();

private:
    struct Slot;
    bool StartHelpers();
    void Wake(bool all);
    // Waits until the slot has ended, copying queued files meanwhile.
    void WaitFor(Slot* slot);
    void HelperLoop();
    void Copy(Slot& slot);
    // Settles the oldest copy, waiting for it when wait is set; false when
    // there is none (or it is not done and wait is clear).
    bool SettleFront(bool wait);
    // Stops every copy still queued or running and removes those that ended.
    void Undo();
    static std::uint32_t Progress(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::uint32_t,
                                  std::uint32_t, int, int, void* data);

    TLocalFileOperationThread& worker_;
    const OrdinaryCopy ordinary_;
    const FillingHook filling_;
    std::shared_ptr<const platform::OpenFolder> folder_; // the last one opened
    std::shared_ptr<const platform::OpenFolder> sourceFolder_; // likewise
    std::vector<std::thread> helpers_;
    bool noHelpers_ = false;
    std::size_t maxInFlight_ = 0;

    // Walk order; the worker thread alone adds and removes.
    std::deque<std::unique_ptr<Slot>> slots_;
    QSet<QString> inFlight_; // the sources and destinations of slots_

    std::mutex mutex_;
    std::condition_variable work_;  // helpers: a slot is queued, or stop
    std::condition_variable ended_; // worker: the awaited slot is done
    Slot* awaited_ = nullptr;
    std::deque<Slot*> queued_;
    bool stop_ = false;
    int idle_ = 0; // helpers waiting for work
    std::atomic<bool> abort_{false};
};
