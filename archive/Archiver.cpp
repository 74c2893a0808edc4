/*
 * The base archiver loads its library through TAutoDllEx after expanding the folder macros, and
 * adds mask listing on top of the library's own search. FindFirstMasksIn turns the comma-separated
 * masks into anchored wide regular expressions and keeps them in CompiledMasks. It then walks
 * every entry through FindFirst("*") and FindNext, and MatchMasks skips any entry whose name no
 * pattern matches. FindNextMasks reads the patterns the last FindFirstMasksIn compiled, so it must
 * follow one.
 */
#include "archive/Archiver.h"

#include "foundation/DelimitedText.h"
#include "foundation/Macros.h"
#include "foundation/SimpleReplaceRule.h"
#include "foundation/WideRegex.h"
#include "platform/Exception.h"

#include <vector>

TArchiver::TArchiver(const QString& dllName, const QString& folder)
    : TAutoDllEx(dllName, ExpandFolderMacros(folder), false)
{
}

TArchiver::~TArchiver() = default;

bool TArchiver::SetProgressCallback(ArcProgressProc, void*) { return false; }

QString TArchiver::WildcardToRegex(const QString& mask)
{
    QString out;
    out.reserve(mask.size() * 2 + 2);
    // Anchored at both ends, so the whole path must match. Worked case: "a**?" gives "^a.*\?$",
    // because the second star is dropped and "?" is escaped.
    out += u'^';
    for (const QChar c : mask) {
        switch (c.unicode()) {
        case u'\\':
        case u'.':
        case u'[':
        case u']':
        case u'-':
        case u'^':
        case u'?':
        case u'+':
        case u'$':
            out += u'\\';
            out += c;
            break;
        case u'*':
            // A run of stars matches what one does; each more would only
            // make the match backtrack longer.
            if (!out.endsWith(QLatin1String(".*")))
                out += QStringLiteral(".*");
            break;
        default:
            out += c;
            break;
        }
    }
    out += u'$';
    return out;
}

int TArchiver::FindFirstMasks(const QString& masks)
{
    return FindFirstMasksIn(QString(), masks);
}

int TArchiver::FindFirstMasksIn(const QString& folder, const QString& masks)
{
    const QStringList items = SplitCommaText(masks);
    // The folder goes in front of each mask's pattern, after its "^".
    const QString literal = QLatin1Char('^') + EscapeRegexLiteral(folder);
    // Cleared first, so masks from an earlier search never pass entries in this one.
    CompiledMasks.clear();
    for (const QString& item : items)
        CompiledMasks.push_back(CompileWideRegex(literal + WildcardToRegex(item).mid(1), false));
    // "*" asks the library for every entry; only the compiled patterns decide which ones become
    // current.
    const int rc = FindFirst(QStringLiteral("*"));
    if (rc != 0)
        return rc;
    // When the first entry fails, the search moves on. The result is 0 only on a matching entry;
    // otherwise it is the library's end or error code.
    return MatchMasks() ? 0 : FindNextMasks();
}

int TArchiver::FindNextMasks()
{
    for (;;) {
        const int rc = FindNext();
        if (rc != 0)
            return rc;
        if (MatchMasks())
            return 0;
    }
}

bool TArchiver::MatchMasks()
{
    std::vector<char16_t> buffer(32767, 0);
    // Only 32,766 elements are offered, so the last of the zeroed 32,767 always stays a
    // terminator.
    GetFileName(buffer.data(), 32766);
    // Paths in archives use "/" here; a backslash is an ordinary name character.
    const QString name = QString::fromUtf16(buffer.data());
    try {
        const std::wstring wide = ToWide(name);
        for (const boost::wregex& re : CompiledMasks)
            if (boost::regex_match(wide, re))
                return true;
    } catch (const std::exception& e) {
        // Any std::exception from the conversion or the matching goes on as the program's
        // Exception, carrying its text.
        throw Exception(QString::fromUtf8(e.what()));
    }
    return false;
}
