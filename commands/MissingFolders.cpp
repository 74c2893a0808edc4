/*
 * Makes destination folders that a walk skipped, using the exists and make callbacks; each pass
 * finds the topmost missing folder and makes it, so folders are made from the top down.
 */
#include "commands/MissingFolders.h"

#include "platform/PathParts.h"

#include <algorithm>

void MakeMissingFolders(const QString& source, const QString& destination,
                        const std::function<bool(const QString& folder)>& exists,
                        const std::function<bool(const QString& sourceFolder, const QString& folder)>& make)
{
    // Each folder takes at least one character of a parent path, so the shorter path's length
    // bounds the number of folders still to make.
    const qsizetype passes = std::min(platform::ParentPath(source).size(), platform::ParentPath(destination).size());
    for (qsizetype pass = 0; pass < passes; ++pass) {
        QString s = platform::ParentPath(source);
        QString d = platform::ParentPath(destination);
        // Each pass starts again from the destination's parent and stops once that parent exists.
        if (s.isEmpty() || d.isEmpty() || exists(d))
            return;
        // Climb to the topmost folder that is missing.
        for (;;) {
            const QString ps = platform::ParentPath(s);
            const QString pd = platform::ParentPath(d);
            // pd == d stops at a root whose parent is itself.
            if (ps.isEmpty() || pd.isEmpty() || pd == d || exists(pd))
                break;
            s = ps;
            d = pd;
        }
        if (!make(s, d))
            return;
    }
}

void MakeMissingChosenFolder(const QString& chosen, const QString& source, const QString& destination,
                             const std::function<bool(const QString& folder)>& exists,
                             const std::function<bool(const QString& sourceFolder, const QString& folder)>& make)
{
    // The listed entry's pair: both climb in step.
    QString s = source;
    QString d = destination;
    // Stops once d lies directly in chosen. For chosen "/a/b" and destination "/a/b/c/f", d
    // becomes "/a/b/c" and s climbs one level with it, so chosen is made.
    for (QString up = platform::ParentPath(d); up != chosen && !up.isEmpty(); up = platform::ParentPath(d)) {
        s = platform::ParentPath(s);
        d = up;
    }
    MakeMissingFolders(s, d, exists, make);
}
