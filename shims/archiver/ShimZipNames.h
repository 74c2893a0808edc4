#pragma once
// The names of a zip's entries as they are stored. libarchive's zip reader
// turns every "\" of a name it can decode into "/", so "back\slash.txt" would
// come back as a folder "back" holding "slash.txt"; here a backslash is an
// ordinary name character, and an entry carried into a new archive keeps the
// bytes it was stored with.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace arcshim {

struct StoredName {
    std::uint64_t offset = 0; // of the entry's local header: libarchive's order
    std::string name;         // the bytes of the central directory
};

// The entries of the zip at path, read from its central directory and sorted
// by their local headers' offsets; empty when no central directory can be
// read, or path holds no regular file (it is opened only as one:
// platform/RegularFile.h). Outside input: nothing is read outside the file,
// and the central directory is read only as far as the file holds it.
std::vector<StoredName> ReadZipStoredNames(const std::string& path);

// Gives each name libarchive reports back the stored bytes it came from.
class StoredNames {
public:
    StoredNames() = default;
    explicit StoredNames(std::vector<StoredName> names);
    // The stored form of the name libarchive gave: the first entry not yet
    // taken whose stored name is name, or is name with some of its "/"
    // stored as "\"; name itself when there is none.
    std::string Take(const std::string& name);

private:
    std::vector<StoredName> names_;
    std::vector<bool> taken_;
    // By the name with every "\" as "/": the entries in offset order.
    std::unordered_map<std::string, std::vector<size_t>> byForm_;
};

} // namespace arcshim
