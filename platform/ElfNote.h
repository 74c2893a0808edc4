#pragma once
// Reading an ELF file (a program or shared library) from the file itself,
// without loading it: the version strings of our binaries live in a note
// section written at build time, and a library is looked at before it is
// loaded.
#include <QByteArray>
#include <QString>

namespace platform {

// The contents of the section named sectionName. Returns false when the file
// is ELF but has no such section. Throws OsError: ENOENT or EACCES when the
// file cannot be opened (missing or not), ENOEXEC when it is not an ELF file
// or a piece of it cannot be read, whether it ends early or the read fails.
bool ReadElfSection(const QString& path, const char* sectionName, QByteArray& out);

// The descriptor of the first note named noteName (ELF note layout: name
// size, descriptor size, type, name, descriptor, each padded to 4 bytes) in
// the section bytes; false when there is none.
bool FindElfNote(const QByteArray& section, const char* noteName, QByteArray& desc);

// Whether the file at path is an ELF file whose table of segments, or one of
// the segments it declares, reaches past the file's end (a copy cut short).
// The loader maps such a file whole and the process faults when it touches
// the missing pages, so it must not be loaded. False for a whole file, for
// one that is no ELF file, not a plain file or cannot be opened: loading it
// reports those itself. A header or table that cannot be read once the file
// is open, whether it lies past the end or the read fails, counts as cut
// short: such a file is not loaded. Never throws.
bool ElfCutShort(const QString& path);

} // namespace platform
