#pragma once
// Reading one section of an ELF file (a program or shared library) from the
// file itself, without loading it: the version strings of our binaries live
// in a note section written at build time.
#include <QByteArray>
#include <QString>

namespace platform {

// The contents of the section named sectionName. Returns false when the file
// is ELF but has no such section. Throws OsError when the file cannot be read
// or is not an ELF file (ENOEXEC).
bool ReadElfSection(const QString& path, const char* sectionName, QByteArray& out);

// The descriptor of the first note named noteName (ELF note layout: name
// size, descriptor size, type, name, descriptor, each padded to 4 bytes) in
// the section bytes; false when there is none.
bool FindElfNote(const QByteArray& section, const char* noteName, QByteArray& desc);

} // namespace platform
