#pragma once
// The program's own temporary folder. It is made with mkdtemp (a fresh,
// owner-only folder) and carries a marker file; removing it at exit checks
// the marker, so a folder handed in by the user ("/tempdir=") that the
// program did not make is never deleted.
#include <QString>

namespace platform {

inline constexpr char kProgramTempMarker[] = ".vesk2-tempfolder";

// Makes <parent>/<prefix>XXXXXX with its marker and returns its path.
// An empty parent means the system's temporary folder. Throws OsError.
QString MakeProgramTempFolder(const QString& parent, const QString& prefix);

// True when path is a real folder (not a link) holding the marker file.
bool IsProgramTempFolder(const QString& path);

// Deletes the folder with its content, but only when it carries the marker.
// Returns true when the folder is gone afterwards; what cannot be removed
// stays. Links inside are removed, never followed.
bool RemoveProgramTempFolder(const QString& path);

} // namespace platform
