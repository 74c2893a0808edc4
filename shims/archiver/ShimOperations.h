#pragma once
// The two things a command line asks for: extraction and packing.
#include "shims/archiver/ShimCommandLine.h"

#include <string>

namespace arcshim {

// Extracts the entries the command names below its destination folder. An
// entry whose name is absolute, holds "..", or would be written through a
// symbolic link is refused (listed in report) and the result is
// kArcErrRefused; the other entries are still extracted.
int Extract(Dialect dialect, const ParsedCommand& cmd, std::u16string& report);
// Packs the named files and folders into a new archive (or a copy of the old
// one with them added), written beside it and renamed into place when done:
// a new archive never over a file another program saved under its name
// meanwhile, an added-to one only over the archive it carried over (the
// pack then fails, and names the archive). A failure says why in report,
// and takes the file written beside back only while it is still as the pack
// left it: one another program saved over or wrote into stays, and report
// names it.
int Pack(Dialect dialect, const ParsedCommand& cmd, std::u16string& report);

} // namespace arcshim
