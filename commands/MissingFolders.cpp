#include "commands/MissingFolders.h"

#include "foundation/PathUtil.h"

#include <algorithm>

namespace {

QString ParentOf(const QString& path) { return CombinePath(path, QStringLiteral(".."), u'/'); }

} // namespace

void MakeMissingFolders(const QString& source, const QString& destination,
                        const std::function<bool(const QString& folder)>& exists,
                        const std::function<bool(const QString& sourceFolder, const QString& folder)>& make)
{
    const qsizetype passes = std::min(ParentOf(source).size(), ParentOf(destination).size());
    for (qsizetype pass = 0; pass < passes; ++pass) {
        QString s = ParentOf(source);
        QString d = ParentOf(destination);
        if (s.isEmpty() || d.isEmpty() || exists(d))
            return;
        // Climb to the topmost folder that is missing.
        for (;;) {
            const QString ps = ParentOf(s);
            const QString pd = ParentOf(d);
            if (ps.isEmpty() || pd.isEmpty() || pd == d || exists(pd))
                break;
            s = ps;
            d = pd;
        }
        if (!make(s, d))
            return;
    }
}
