/*
 * Formats the copy, move, delete and filter records as operation-log texts, and a null record
 * stands for the matching constant default. Booleans are written as 1 or 0.
 */
#include "foundation/OperationOptions.h"

namespace {

int Flag(bool b)
{
    return b ? 1 : 0;
}

// A QString form is needed for the single multi-argument arg call, which takes only strings.
QString FlagText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString FindCriteria::ToText(const FindCriteria* criteria)
{
    // With null, the log shows the general default: "*" patterns, no exclusions, both IgnoreCase
    // flags 1.
    const FindCriteria& c = criteria ? *criteria : DefaultOperationCriteria;
    return QStringLiteral("File(Search=%1, Exclude=%2, Regexp=%3, IgnoreCase=%4), "
                          "Dir(Search=%5, Exclude=%6, Regexp=%7, IgnoreCase=%8)")
        // One call, so a "%n" inside a pattern is never substituted again.
        .arg(c.FilePattern, c.ExcFilePattern, FlagText(c.FileRegexp), FlagText(c.FileIgnoreCase), c.DirPattern,
             c.ExcDirPattern, FlagText(c.DirRegexp), FlagText(c.DirIgnoreCase));
}

QString CopyOptions::ToText(const CopyOptions* options)
{
    const CopyOptions& o = options ? *options : DefaultCopyOptions;
    // A record with ConfrictMode 1 and NoMakeEmptyDir true gives "ConfrictMode=1,
    // NoMakeEmptyDir=1"; the chained arg is harmless here because numbers hold no "%".
    return QStringLiteral("ConfrictMode=%1, NoMakeEmptyDir=%2").arg(o.ConfrictMode).arg(Flag(o.NoMakeEmptyDir));
}

QString MoveOptions::ToText(const MoveOptions* options)
{
    const MoveOptions& o = options ? *options : DefaultMoveOptions;
    return QStringLiteral("ConfrictMode=%1, NoMoveEmptyDir=%2").arg(o.ConfrictMode).arg(Flag(o.NoMoveEmptyDir));
}

QString DeleteOptions::ToText(const DeleteOptions* options)
{
    const DeleteOptions& o = options ? *options : DefaultDeleteOptions;
    return QStringLiteral("ConfrictMode=%1, NoDelEmptyDir=%2").arg(o.ConfrictMode).arg(Flag(o.NoDelEmptyDir));
}
