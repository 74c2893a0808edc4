// Arbitrary bytes as an archive that a file is added to, by each library that
// packs, the way the pack dialog sends it: the carry-over of the old entries
// (their checks, a zip's stored names, the end of a compressed stream). A
// pack that fails leaves the archive as it was, and nothing beside it.
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimCore.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Workspace()
{
    std::string folder = (std::filesystem::temp_directory_path() / "vesk2-pack-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        __builtin_trap();
    std::filesystem::create_directory(folder + "/src");
    std::filesystem::create_directory(folder + "/out");
    std::ofstream(folder + "/src/new.txt") << "new";
    return folder;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string workspace = Workspace();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The command lines the program sends (archive/ArchiverOpe.cpp), with
    // the cheapest levels: the writers' own work is not under test here.
    const struct {
        arcshim::Dialect dialect;
        const char* name;
        const char* command;
        const char* options;
    } kinds[] = {
        {arcshim::Dialect::SevenZip, "x.zip", "a", "-tzip -mx=0 -r0"},
        {arcshim::Dialect::SevenZip, "x.7z", "a", "-t7z -mx=0 -r0"},
        {arcshim::Dialect::Tar, "x.tar.gz", "-c", "-z1"},
        {arcshim::Dialect::Tar, "x.tar.bz2", "-c", "-j1"},
    };
    const std::string out = workspace + "/out";
    for (const auto& kind : kinds) {
        const std::string archive = out + "/" + kind.name;
        std::ofstream(archive, std::ios::binary) << bytes;
        const std::string line = std::string(kind.command) + " " + kind.options + " \"" + archive + "\" \"" + workspace
                                 + "/src/\" \"new.txt\"";
        std::u16string report;
        const int rc = arcshim::RunCommand(kind.dialect, platform::Utf16FromNativeName(line), report);
        if (rc == kArcErrCommand)
            __builtin_trap(); // the line itself is wrong
        if (rc != 0 && ReadAll(archive) != bytes)
            __builtin_trap();
        for (const auto& e : std::filesystem::directory_iterator(out))
            if (e.path().filename() != kind.name)
                __builtin_trap();
        std::filesystem::remove(archive);
    }
    return 0;
}
