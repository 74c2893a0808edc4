#include "commands/DirSearchPair.h"

#include "platform/FileOps.h"

namespace {

bool LiesInside(const QString& source, const QString& destination)
{
    const QString prefix = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
    return destination.startsWith(prefix);
}

} // namespace

bool TDirSearchWinToWin::CheckPair(const QString& source, const QString& destination)
{
    // Names differ by letter case here, so the comparison keeps it.
    if (LiesInside(source, destination))
        return false;
    return !LiesInside(platform::CanonicalPath(source), platform::CanonicalPath(destination));
}
