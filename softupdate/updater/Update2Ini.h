#pragma once
// The hand-over file "update2.ini" between the program's update clients and
// the updater vesk2-update: one place for its format, its writer and its
// reader. UTF-8, "key=value" lines; a value enclosed in one pair of double
// quotes is read without them, as the private-profile reader of the
// system the format comes from reads it.
#include <QString>

namespace updater {

inline constexpr char kFileTypeCabExtract[] = "cab extract"; // SrcFname is a package to unpack
inline constexpr char kFileTypeFileCopy[] = "file copy";     // SrcFname is one file to copy

struct Update2Job {
    // [HostApp]
    QString Title;
    QString MutexName; // the host's single-instance name; empty: do not wait
    QString ExecPath;  // the program to start afterwards; empty: none
    QString ExecParam; // its command line (split by the argument rule, no shell)
    // [Update]
    QString FileType;
    QString SrcFname;
    QString DestDir;
};

// ExecParam as it goes into the file: a value of at least two characters
// that begins and ends with a double quote gets one more pair around it.
QString QuoteExecParamForIni(const QString& execParam);

// Writes the file (ExecParam quoted as above). Throws OsError.
void WriteUpdate2Ini(const QString& path, const Update2Job& job);
// Reads it. Throws OsError when it cannot be read, Exception when [Update]
// lacks FileType, SrcFname or DestDir.
Update2Job ReadUpdate2Ini(const QString& path);

} // namespace updater
