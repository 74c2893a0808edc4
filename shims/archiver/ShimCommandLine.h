#pragma once
// The command lines that the program sends to each of our archiver libraries,
// parsed into one plain record. Only the lines the program builds are
// accepted (its switches per library); anything else is kArcErrCommand, so a
// stray text can never turn into an operation nobody asked for.
#include <string>
#include <string_view>
#include <vector>

namespace arcshim {

enum class Dialect { Lha, SevenZip, UnZip, Zip32J, Tar, Cab, Unrar };

enum class Operation { Extract, Pack, SelfExtracting };

// An entry field of an extraction or a name of a pack.
struct NamePattern {
    enum Kind { All, Exact, Folder };
    Kind kind = Exact;
    std::u16string text; // Folder: the folder's name without "/*"
};

struct ParsedCommand {
    Operation operation = Operation::Extract;
    std::u16string archive;
    // Extraction: the destination folder. Pack: the base folder. Self-extracting
    // conversion: the archive's folder (may be empty).
    std::u16string folder;
    std::vector<NamePattern> names;
    bool overwrite = false;
    bool recurse = false;
    std::u16string format;      // -t of lib7-zip32 ("7z", "zip", "tar")
    int level = -1;             // compression level, -1 for the default
    std::u16string compression; // tar: "gzip", "bzip2", "xz"; cab: the method switch
    bool hasPassword = false;
    std::u16string password;
    std::u16string encryption;  // -mem= of lib7-zip32
    bool selfExtracting = false;
};

// 0, or kArcErrCommand for a line this library does not take.
int ParseCommandLine(Dialect dialect, std::u16string_view line, ParsedCommand& out);

} // namespace arcshim
