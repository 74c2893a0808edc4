// The walkers join every entry name to its folder with CombinePath, which
// takes a short way when there is nothing to collapse or resolve. The short
// way must give exactly what the full rule gives: checked here against the
// rule itself over all short texts of the characters that matter.
#include "foundation/PathUtil.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The full rule: collapse doubled separators (keeping two leading ones),
// resolve ".." segments (a root reached on the way up stays), drop a trailing
// separator unless name is empty.
QString FullRule(const QString& base, const QString& name, QChar separator)
{
    if (name.startsWith(separator))
        return name;
    QString joined = base;
    if (!base.isEmpty() && !base.endsWith(separator))
        joined += separator;
    joined += name;
    QString result;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const QChar c = joined.at(i);
        if (c == separator) {
            if (i == 0)
                result = separator;
            else if (!result.endsWith(separator) || i == 1)
                result += separator;
            continue;
        }
        if (c == u'.' && result.endsWith(separator)) {
            const QString three = joined.mid(i, 3);
            if (three == QStringLiteral("..") || three == QStringLiteral("..") + separator) {
                if (!(result.size() == 1 && i > 1)) {
                    result.chop(1);
                    while (!result.isEmpty() && !result.endsWith(separator))
                        result.chop(1);
                }
                ++i;
            } else {
                result += c;
            }
            continue;
        }
        result += c;
    }
    if (result != QString(separator) && result.endsWith(separator) && !name.isEmpty())
        result.chop(1);
    return result;
}

QStringList AllTexts(int maxLength)
{
    const QString chars = QStringLiteral("a/.");
    QStringList out{QString()};
    QStringList level{QString()};
    for (int n = 1; n <= maxLength; ++n) {
        QStringList next;
        for (const QString& t : level)
            for (QChar c : chars)
                next << t + c;
        out += next;
        level = next;
    }
    return out;
}

} // namespace

TEST(WalkPathJoin, ShortWayMatchesTheFullRule)
{
    const QStringList bases = AllTexts(5);
    const QStringList names = AllTexts(3);
    for (const QString& base : bases)
        for (const QString& name : names)
            ASSERT_EQ(CombinePath(base, name, u'/'), FullRule(base, name, u'/'))
                << base.toStdString() << " + " << name.toStdString();
}
