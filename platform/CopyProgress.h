#pragma once
// The progress routine of a file copy, in the shape of the Windows CopyFileEx
// routine: called once when the copy starts (reason StreamSwitch, nothing
// transferred) and after every chunk (reason ChunkFinished). Its result steers
// the copy: Continue, Cancel or Stop end it (the partial target is removed and
// the copy fails with ECANCELED), Quiet goes on without further calls.
#include <cstdint>

namespace platform {

enum : std::uint32_t {
    PROGRESS_CONTINUE = 0,
    PROGRESS_CANCEL = 1,
    PROGRESS_STOP = 2,
    PROGRESS_QUIET = 3,
};

enum : std::uint32_t {
    CALLBACK_CHUNK_FINISHED = 0,
    CALLBACK_STREAM_SWITCH = 1,
};

// totalFileSize, totalBytesTransferred, streamSize, streamBytesTransferred,
// streamNumber (always 1), callbackReason, source and destination file
// descriptors, the caller's data.
using CopyProgressRoutine = std::uint32_t (*)(std::int64_t totalFileSize, std::int64_t totalBytesTransferred,
                                              std::int64_t streamSize, std::int64_t streamBytesTransferred,
                                              std::uint32_t streamNumber, std::uint32_t callbackReason,
                                              int sourceFd, int destinationFd, void* data);

} // namespace platform
