/*
 * Reads and writes key bindings and the command-list files built from the action list.
 * TConfigKey's accessors touch only the "KeyBind" section of its in-memory store. ParseKeyBinding
 * and ShortCutCodeList convert between a comma list of codes and a primary plus secondaries.
 * KeyBindListText formats the numbered records that WriteCommandListForKeyDialog and
 * WriteKeyBindList put on disk and ReadKeyBindList reads back.
 */
#include "foundation/ConfigKey.h"

#include "foundation/DelimitedText.h"
#include "foundation/ValueText.h"
#include "platform/TextFile.h"

#include <unordered_map>

namespace {

const QString kSection = QStringLiteral("KeyBind");

bool IsInternal(const ActionEntry& a)
{
    return a.Category == QStringView(kInternalCategory); // exact, case-sensitive
}

} // namespace

QString TConfigKey::ReadKey(const QString& actionName) const
{
    return ReadString(kSection, actionName, QString());
}

void TConfigKey::RemoveKey(const QString& actionName)
{
    DeleteKey(kSection, actionName);
}

void TConfigKey::WriteKey(const QString& actionName, const QString& shortCutCodes)
{
    WriteString(kSection, actionName, shortCutCodes);
}

bool ParseKeyBinding(const QString& value, TShortCut& primary, QList<TShortCut>& secondary)
{
    const QStringList items = SplitCommaText(value);
    // A value of blanks only splits into no items and is refused like an empty one, leaving
    // primary and secondary untouched.
    if (value.isEmpty() || items.isEmpty())
        return false;
    primary = CodeToShortCut(items.first());
    // Secondaries are replaced, not merged: a one-item value clears them.
    secondary.clear();
    for (qsizetype i = 1; i < items.size(); ++i)
        secondary.append(CodeToShortCut(items[i]));
    return true;
}

QString ShortCutCodeList(TShortCut primary, const QList<TShortCut>& secondary)
{
    // With no primary the secondaries are not written either, so such an action stores an empty
    // value.
    if (primary == 0)
        return QString();
    QStringList codes{ShortCutToCode(primary)};
    for (TShortCut sc : secondary)
        codes.append(ShortCutToCode(sc));
    return JoinCommaText(codes);
}

std::vector<LostKey> KeysLostToEarlierCommands(const std::vector<std::vector<TShortCut>>& commands)
{
    std::vector<LostKey> lost;
    std::unordered_map<int, std::size_t> holders; // combined Qt key -> first command naming it
    for (std::size_t i = 0; i < commands.size(); ++i) {
        for (TShortCut code : commands[i]) {
            const QKeyCombination key = ShortCutToKeyCombination(code);
            // A code that gives no key is skipped, so it neither holds nor loses a key.
            if (IsEmptyKeyCombination(key))
                continue;
            // try_emplace keeps the first command's index. A later command naming the same key is
            // a loser, while the holder naming it twice is not. Example: {A,B},{B},{B} gives
            // losses (1,0,B) and (2,0,B).
            const auto [it, first] = holders.try_emplace(key.toCombined(), i);
            if (!first && it->second != i)
                lost.push_back({.Loser = i, .Holder = it->second, .Code = code});
        }
    }
    return lost;
}

void WriteCommandListForKeyDialog(const platform::OpenFolder& folder, const QString& name,
                                  const QList<ActionEntry>& actions)
{
    std::vector<TKeyBind> records;
    for (const ActionEntry& a : actions) {
        // Non-actions and Internal actions are skipped before a record is added, so the records
        // are numbered from 0 without gaps.
        if (!a.IsAction || IsInternal(a))
            continue;
        records.push_back({a.Name, a.Caption, a.Hint, a.Category, ShortCutCodeList(a.ShortCut, a.SecondaryShortCuts)});
    }
    platform::ReplaceWithTextFile(folder, name, KeyBindListText(records), platform::TextEncoding::Ansi,
                                  platform::FileMode::OwnerOnly);
}

void WriteKeyBindList(const QString& fileName, const std::vector<TKeyBind>& records)
{
    platform::WriteTextFile(fileName, KeyBindListText(records), platform::TextEncoding::Ansi,
                            platform::FileMode::OwnerOnly);
}

QString KeyBindListText(const std::vector<TKeyBind>& records)
{
    // An unnamed in-memory store only formats the text that GetText returns.
    TMemIniFile ini{QString()};
    // Count comes before the records and bounds the reader's loop, so a record numbered at or past
    // Count is never read.
    ini.WriteInteger(kSection, QStringLiteral("Count"), static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const QString n = QString::number(i);
        const TKeyBind& r = records[i];
        ini.WriteString(kSection, n + QStringLiteral("ActionName"), r.ActionName);
        ini.WriteString(kSection, n + QStringLiteral("Name"), r.Caption);
        ini.WriteString(kSection, n + QStringLiteral("About"), r.Hint);
        ini.WriteString(kSection, n + QStringLiteral("Category"), r.Category);
        ini.WriteString(kSection, n + QStringLiteral("Key"), r.ShortCuts);
    }
    return ini.GetText();
}

std::vector<TKeyBind> ReadKeyBindList(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    // With no Count the list is empty; a missing record key reads as empty text.
    const int count = ini.ReadCount(kSection, QStringLiteral("Count"));
    std::vector<TKeyBind> records;
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        records.push_back({ini.ReadString(kSection, n + QStringLiteral("ActionName"), QString()),
                           ini.ReadString(kSection, n + QStringLiteral("Name"), QString()),
                           ini.ReadString(kSection, n + QStringLiteral("About"), QString()),
                           ini.ReadString(kSection, n + QStringLiteral("Category"), QString()),
                           ini.ReadString(kSection, n + QStringLiteral("Key"), QString())});
    }
    return records;
}

std::vector<TKeyBind> MakeKeyBindArray(const QList<ActionEntry>& actions)
{
    std::vector<TKeyBind> records;
    for (const ActionEntry& a : actions) {
        if (!a.IsAction)
            continue;
        QStringList texts;
        // Without a primary nothing is shown, even when there are secondaries.
        if (a.ShortCut != 0) {
            texts.append(ShortCutToDisplayText(a.ShortCut));
            for (TShortCut sc : a.SecondaryShortCuts)
                texts.append(ShortCutToText(sc));
        }
        records.push_back({a.Name, a.Caption, a.Hint, a.Category, JoinCommaText(texts)});
    }
    return records;
}
