/*
 * Expands "$(NAME)" macros and "$$" in one left-to-right pass of Expand, trying the folder macros
 * first and then, when a Frames record is given, the selection macros and CRLF. Expand tracks
 * whether it stands inside the text's own double quotes, so QuotedOne and QuotedList know whether
 * to quote or escape a selection value. The pane services live in g_panes: SetMacroPanes stores
 * them, and ExpandMacros reads them once into the Frames record for that call. A name that no
 * macro function knows returns nullopt and stays in the text as written.
 */
#include "foundation/Macros.h"

#include "foundation/PathUtil.h"
#include "platform/ArgumentList.h"
#include "platform/FileOps.h"
#include "platform/MountPoints.h"
#include "platform/ProgramFolder.h"


#include <atomic>
#include <optional>

namespace {

// Loaded once per ExpandMacros call, so one expansion reads a single pane set even if it is
// replaced meanwhile.
std::atomic<IMacroPanes*> g_panes{nullptr};

std::optional<QString> FolderMacro(const QString& name)
{
    if (name == u"VESK")
        return platform::ProgramFolder();
    if (name == u"VESK_DRIVE")
        return platform::MountPointOf(platform::ProgramFolder());
    // The trailing '/' lets "$(TEMP)name" form a path whatever form TempPath returns.
    if (name == u"TEMP") {
        QString temp = platform::TempPath();
        if (!temp.endsWith(u'/'))
            temp += u'/';
        return temp;
    }
    // A matched name goes to GetSpecialFolderPath, whose throw for a folder the platform lacks
    // passes through Expand to the caller.
    static const std::pair<const char16_t*, int> special[] = {
        {u"DESKTOP", CSIDL_DESKTOPDIRECTORY}, {u"MYDOC", CSIDL_PERSONAL},
        {u"COM_MYDOC", CSIDL_COMMON_DOCUMENTS}, {u"APPDATA", CSIDL_APPDATA},
        {u"LCL_APPDATA", CSIDL_LOCAL_APPDATA}, {u"COM_APPDATA", CSIDL_COMMON_APPDATA},
    };
    for (const auto& [macro, csidl] : special)
        if (name == QStringView(macro))
            return GetSpecialFolderPath(csidl);
    return std::nullopt; // WIN, WIN_DRIVE, WIN_SYSTEM: no Windows folder here
}

struct Frames {
    IMacroPanes* panes = nullptr;
    TFrameFileList* active = nullptr;
    TFrameFileList* other = nullptr;
    MacroValues values = MacroValues::ArgumentList;
};

// Plain gives the value bare; otherwise it is escaped when inside the text's quotes and quoted as
// one argument outside them.
QString QuotedOne(const QString& value, const Frames& f, bool inQuotes)
{
    if (f.values == MacroValues::Plain)
        return value;
    return inQuotes ? platform::EscapeForQuotes(value) : platform::QuoteArgument(value);
}

// Names "a b" and "c" give "a b" "c" as Plain; inside the text's quotes they are joined by quote,
// blank, quote, so "$(SEL_FNAMES)" ends as "a b" "c" for names that need no escaping.
QString QuotedList(const QStringList& items, const Frames& f, bool inQuotes)
{
    QStringList parts;
    if (f.values == MacroValues::Plain) {
        // A list read as text: each name in double quotes, one blank between.
        for (const QString& item : items)
            parts.append(u'"' + item + u'"');
        return parts.join(u' ');
    }
    for (const QString& item : items)
        parts.append(inQuotes ? platform::EscapeForQuotes(item) : platform::QuoteArgument(item));
    // Inside the text's own quotes, close and reopen them between names.
    return parts.join(inQuotes ? QStringLiteral("\" \"") : QStringLiteral(" "));
}

std::optional<QString> SelectionMacro(const QString& name, const Frames& f, bool inQuotes)
{
    // CRLF needs no pane, so it is answered before the null-panes check.
    if (name == u"CRLF")
        return QStringLiteral("\r\n");
    if (!f.panes)
        return std::nullopt;
    // Cursor macros read only the active pane; without it they fall through and return nullopt.
    if (f.active) {
        if (name == u"CUR_FNAME")
            return QuotedOne(f.panes->GetCursorFileName(f.active), f, inQuotes);
        if (name == u"CUR_PATHFNAME")
            return QuotedOne(f.panes->GetCursorFilePath(f.active, false), f, inQuotes);
        if (name == u"CUR_PATHFNAME2")
            return QuotedOne(f.panes->GetCursorFilePath(f.active, true), f, inQuotes);
    }
    const bool upper = name == u"SEL_FNAMES" || name == u"SEL_PATHFNAMES" || name == u"SEL_PATHFNAMES2";
    const bool lower = name == u"SEL_fnames" || name == u"SEL_pathfnames" || name == u"SEL_pathfnames2";
    if (!upper && !lower)
        return std::nullopt;
    // Upper-case list names read the active pane, lower-case ones the other pane.
    TFrameFileList* frame = upper ? f.active : f.other;
    if (!frame)
        return std::nullopt;
    QStringList items;
    // Dropping "SEL_" and upper-casing maps both spellings onto one kind: "SEL_pathfnames2" gives
    // "PATHFNAMES2", so selected paths with localCopy true.
    const QString kind = name.mid(4).toUpper();
    if (kind == u"FNAMES")
        f.panes->GetSelectedNames(frame, items);
    else
        f.panes->GetSelectedPaths(frame, items, kind == u"PATHFNAMES2");
    return QuotedList(items, f, inQuotes);
}

// The one pass. frames null: folder macros only.
QString Expand(const QString& text, const Frames* frames)
{
    QString out;
    out.reserve(text.size());
    bool inQuotes = false; // quote state of the text itself, as SplitArguments reads it
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // Checked before "$(", so "$$(TEMP)" yields the literal "$(TEMP)".
        if (c == u'$' && i + 1 < n && text.at(i + 1) == u'$') {
            out += u'$';
            i += 2;
            continue;
        }
        if (c == u'$' && i + 1 < n && text.at(i + 1) == u'(') {
            // indexOf returns -1 when no ')' follows, and close > 0 then skips expansion, leaving
            // "$(" copied as text.
            const qsizetype close = text.indexOf(u')', i + 2);
            if (close > 0) {
                const QString name = text.mid(i + 2, close - i - 2);
                std::optional<QString> value = FolderMacro(name);
                if (!value && frames)
                    value = SelectionMacro(name, *frames, inQuotes);
                // The value is written out and never rescanned, and its quotes do not change
                // inQuotes.
                if (value) {
                    out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // An escaped quote or backslash inside quotes is copied as a pair, so that quote does not
        // end the quoted part.
        if (inQuotes && c == u'\\' && i + 1 < n && (text.at(i + 1) == u'"' || text.at(i + 1) == u'\\')) {
            out += c;
            out += text.at(i + 1);
            i += 2;
            continue;
        }
        if (c == u'"')
            inQuotes = !inQuotes;
        out += c;
        ++i;
    }
    return out;
}

} // namespace

void SetMacroPanes(IMacroPanes* panes)
{
    g_panes = panes;
}

IMacroPanes* MacroPanes()
{
    return g_panes;
}

// Identical to ExpandFolderMacros; owner is not read.
QString ExpandFolderMacrosEx(QObject*, const QString& text)
{
    return Expand(text, nullptr);
}

QString ExpandFolderMacros(const QString& text)
{
    return Expand(text, nullptr);
}

QString ExpandMacros(QObject*, const QString& text, TFrameFileList* active, TFrameFileList* other,
                     MacroValues values)
{
    const Frames frames{g_panes.load(), active, other, values};
    return Expand(text, &frames);
}
