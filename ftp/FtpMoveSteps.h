#pragma once
// What the FTP move workers share with the transfers they are built on.
#include "foundation/OperationOptions.h"

namespace ftpmove {

// The copy options a move's transfer steps run with: the move's conflict
// choice; whether folders are made only on the way to a file is decided by
// the walk once it has compiled the filters.
inline CopyOptions StepOptions(const MoveOptions* options)
{
    CopyOptions o;
    o.ConfrictMode = (options ? *options : DefaultMoveOptions).ConfrictMode;
    return o;
}

// A record passed on to a constructor that copies it; the temporary lives
// until that constructor has returned.
inline const CopyOptions* Pass(const CopyOptions& options) { return &options; }

} // namespace ftpmove
