#pragma once
// Reading archives with libarchive for the library's kinds, and the names of
// their entries as UTF-16.
#include "shims/archiver/ShimCommandLine.h"

#include <memory>
#include <string>

struct archive;
struct archive_entry;

namespace arcshim {

struct ReaderDeleter {
    void operator()(archive* a) const;
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

// A reader that knows only this library's formats, and every compression;
// a non-empty password is offered for encrypted entries. Not yet opened.
Reader NewReader(Dialect dialect, const std::u16string& password = {});
// An open reader over the file at path (UTF-16, native-name rule) that knows
// only this library's formats; null when the file cannot be opened (error,
// when given, then holds libarchive's reason). A non-empty password is
// offered for encrypted entries.
Reader OpenReader(Dialect dialect, const std::u16string& path, const std::u16string& password = {},
                  std::u16string* error = nullptr);
// Opens the reader a (made, not yet opened) over the file at nativePath
// through a descriptor of its own: a regular file only (a link followed),
// looked at first and opened without waiting, so that a FIFO, socket or
// device under the name is refused, never waited on. Every read reports how
// far the reading is (progress::Archive), and a stop asked for fails the
// read that hears it. libarchive's result of the open.
int OpenFileSource(archive* a, const std::string& nativePath);
// The one look every entry point that takes an archive's name makes first:
// empty when the name is no FIFO, socket or device (a link followed), else
// why it is refused, "<path>: not a regular file (a FIFO, socket or
// device)". A missing file or a folder is left to the open, which says so.
std::u16string ArchiveRefusal(const std::u16string& path);
inline constexpr char kNotRegularReason[] = "not a regular file (a FIFO, socket or device)";
// Whether the format the reader found belongs to this library.
bool FormatIsOurs(Dialect dialect, archive* a);

// The entry's name: UTF-8 as stored, else an old Shift_JIS (CP932) name
// decoded, else each byte kept by the native-name rule. Normalised: no "./"
// in front, no "/" behind.
std::u16string EntryName(archive_entry* entry);
// The entry about to be read, by its name as EntryName gives it, to the
// caller's progress with the data size its header claims (0: none); false:
// the caller asked to stop.
bool ReportEntry(archive_entry* entry, const std::u16string& name);
std::u16string NormaliseName(std::u16string name);
// A name that may become a path below a folder: not absolute, no "."/".."
// component, no empty component, no NUL.
bool IsSafeRelativeName(const std::u16string& name);

// "*" and "?" wildcard, "/" matched like any character.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

std::string ToNative(const std::u16string& text);
// libarchive's message for the reader's last error.
std::u16string ErrorText(archive* a);

} // namespace arcshim
