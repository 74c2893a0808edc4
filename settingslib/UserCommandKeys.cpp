/*
 * Works in two passes. It first builds the complete new map of user-command bindings and compares
 * it with the current one, returning without touching the file when no binding moves. Only then
 * does it rewrite the keys.
 */
#include "settingslib/UserCommandKeys.h"

#include "foundation/ConfigKey.h"

#include <QHash>

namespace {

const QString kSection = QStringLiteral("KeyBind");

bool IsUserActionName(const QString& name)
{
    const QStringView prefix(kUserActionPrefix);
    // Only the prefix followed by one or more digits counts: "ActionUser12" does, but "ActionUser"
    // and "ActionUserX" do not, so other keys in the section stay.
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    return true;
}

} // namespace

bool CarryUserCommandShortCuts(TConfigKey& keys, const QStringList& oldActionNames)
{
    QStringList names;
    keys.ReadSection(kSection, names);
    // Case-folded, as the key file matches names.
    QHash<QString, QString> before;
    for (const QString& name : names)
        if (IsUserActionName(name))
            before.insert(name.toLower(), keys.ReadKey(name));

    QHash<QString, QString> after;
    for (qsizetype r = 0; r < oldActionNames.size(); ++r) {
        const auto it = before.constFind(oldActionNames[r].toLower());
        if (!oldActionNames[r].isEmpty() && it != before.constEnd())
            after.insert((QString::fromUtf16(kUserActionPrefix) + QString::number(r)).toLower(), it.value());
    }
    if (before == after)
        return false;

    // Every old user key is removed before any new one is written, because the old and new names
    // overlap and a later removal would erase freshly written keys.
    for (const QString& name : names)
        if (IsUserActionName(name))
            keys.RemoveKey(name);
    for (qsizetype r = 0; r < oldActionNames.size(); ++r) {
        const QString name = QString::fromUtf16(kUserActionPrefix) + QString::number(r);
        const auto it = after.constFind(name.toLower());
        if (it != after.constEnd())
            keys.WriteKey(name, it.value());
    }
    return true;
}
