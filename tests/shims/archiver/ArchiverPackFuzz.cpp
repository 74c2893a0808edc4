// Arbitrary bytes as an archive that a file is added to, by each library that
// packs, the way the pack dialog sends it: the carry-over of the old entries
// (their checks, a zip's stored names, the end of a compressed stream). A
// pack that fails leaves the archive as it was, and nothing beside it.
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ShimOperations.h"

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
    const struct {
        arcshim::Dialect dialect;
        const char* name;
        const char16_t* format;
    } kinds[] = {
        {arcshim::Dialect::SevenZip, "x.zip", u""},
        {arcshim::Dialect::SevenZip, "x.7z", u"7z"},
        {arcshim::Dialect::Tar, "x.tar.gz", u""},
        {arcshim::Dialect::Tar, "x.tar.bz2", u""},
    };
    const std::string out = workspace + "/out";
    for (const auto& kind : kinds) {
        const std::string archive = out + "/" + kind.name;
        std::ofstream(archive, std::ios::binary) << bytes;
        arcshim::ParsedCommand cmd;
        cmd.operation = arcshim::Operation::Pack;
        cmd.archive = platform::Utf16FromNativeName(archive);
        cmd.folder = platform::Utf16FromNativeName(workspace + "/src");
        cmd.names = {arcshim::NamePattern{arcshim::NamePattern::Exact, u"new.txt"}};
        cmd.format = kind.format;
        std::u16string report;
        const int rc = arcshim::Pack(kind.dialect, cmd, report);
        if (rc != 0 && ReadAll(archive) != bytes)
            __builtin_trap();
        for (const auto& e : std::filesystem::directory_iterator(out))
            if (e.path().filename() != kind.name)
                __builtin_trap();
        std::filesystem::remove(archive);
    }
    return 0;
}
