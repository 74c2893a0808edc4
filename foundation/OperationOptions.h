#pragma once
// The plain records the copy, move, delete and search operations take from
// the dialogs: an options record per operation and the name filter. The
// state file keeps named sets of them (Config2). Compiling a filter into
// matchers is the commands layer's job.
#include <QString>

// Name filter. A search pattern "*" (not a regular expression) lets every
// name through; an empty exclusion excludes nothing.
struct FindCriteria {
    QString FilePattern = QStringLiteral("*");
    QString ExcFilePattern;
    bool FileRegexp = false;
    bool FileIgnoreCase = true;
    QString DirPattern = QStringLiteral("*");
    QString ExcDirPattern;
    bool DirRegexp = false;
    bool DirIgnoreCase = true;

    bool operator==(const FindCriteria&) const = default;

    // The operation-log text; null stands for DefaultOperationCriteria.
    static QString ToText(const FindCriteria* criteria);
};

// ConfrictMode for copy and move: what to do when the destination exists.
inline constexpr int ConfrictNothing = 0;
inline constexpr int ConfrictOverwrite = 1;
inline constexpr int ConfrictOverwriteNewer = 2;
inline constexpr int ConfrictRename = 3;
// ConfrictMode for delete: what to do with a read-only entry.
inline constexpr int ConfrictDeleteNothing = 0;
inline constexpr int ConfrictDeleteForce = 1;
// Remembered after the read-only question was cancelled: the operation stops.
inline constexpr int ConfrictDeleteCancelled = 99;

struct CopyOptions {
    bool NoMakeEmptyDir = false; // make a destination folder only when a file goes into it
    bool ConfrictAuto = false;   // apply ConfrictMode to every collision without asking
    int ConfrictMode = ConfrictNothing;

    bool operator==(const CopyOptions&) const = default;
    // "ConfrictMode=%d, NoMakeEmptyDir=%d"; null stands for the default.
    static QString ToText(const CopyOptions* options);
};

struct MoveOptions {
    bool NoMoveEmptyDir = false; // leave the source folders in place
    bool ConfrictAuto = false;
    int ConfrictMode = ConfrictNothing;

    bool operator==(const MoveOptions&) const = default;
    static QString ToText(const MoveOptions* options);
};

struct DeleteOptions {
    bool NoDelEmptyDir = false; // remove no folder
    bool ConfrictAuto = false;  // apply ConfrictMode to every read-only entry without asking
    int ConfrictMode = ConfrictDeleteNothing;

    bool operator==(const DeleteOptions&) const = default;
    static QString ToText(const DeleteOptions* options);
};

// Constant defaults, used wherever a caller passes no record.
inline const CopyOptions DefaultCopyOptions{};
inline const MoveOptions DefaultMoveOptions{};
inline const DeleteOptions DefaultDeleteOptions{};
// General default: every file and folder, wildcards ignoring case.
inline const FindCriteria DefaultOperationCriteria{};
// Search default: as the general one, but the empty file pattern matches no file.
inline const FindCriteria DefaultSearchCriteria = [] {
    FindCriteria c;
    c.FilePattern.clear();
    return c;
}();
// Selection default: the same values as the general default.
inline const FindCriteria DefaultSelectCriteria{};
// The detailed-options history reads with the general default.
inline const FindCriteria& DefaultPreOptionCriteria = DefaultOperationCriteria;
