#include "ftp/FtpRefusal.h"

#include "platform/PathParts.h"

#include <QRegularExpression>

namespace {

QRegularExpression Words(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

bool WordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// text without each place where name stands whole: never out of a word
// ("x" out of "syntax").
QString WithoutWhole(const QString& text, const QString& name)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at)) {
        const qsizetype end = at + name.size();
        const bool whole = (at == 0 || !WordChar(text[at - 1]) || !WordChar(name.front()))
                           && (end == text.size() || !WordChar(text[end]) || !WordChar(name.back()));
        if (!whole) {
            ++at;
            continue;
        }
        out += QStringView(text).mid(from, at - from);
        from = at = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

// text without the one place where the server quotes path: the path as it
// was sent, where it first stands ("550 /up/x: ...", "'/up/x' cannot be
// listed"); else its name where a server quotes a name alone: at the start
// before a colon, or between quote marks. Only there, and once: a name may
// hold the server's very words ("Permission denied").
QString WithoutQuoted(const QString& text, const QString& path)
{
    if (path.contains(u'/')) {
        if (const qsizetype at = text.indexOf(path); at >= 0) return QString(text).remove(at, path.size());
    }
    const QString name = platform::LastPart(path);
    if (name.isEmpty()) return text;
    if (text.startsWith(name + u':')) return text.mid(name.size());
    for (const QChar quote : {QChar(u'\''), QChar(u'"')}) {
        if (const qsizetype at = text.indexOf(quote + name + quote); at >= 0)
            return QString(text).remove(at + 1, name.size());
    }
    return text;
}

} // namespace

FtpRefusal RefusalOf(const QStringList& lines, const QString& path)
{
    // Each pattern holds the words of the servers in the table beside
    // ARefusalIsReadByItsOwnWords (tests/ftp/FtpExTest.cpp), English and
    // Japanese (Windows' own texts, as IIS sends them).
    // Windows' ERROR_DIRECTORY, said where a path names a file: no name refusal.
    static const QRegularExpression notAFolder = Words(R"(\bdirectory\s+name\s+is\s+invalid\b|ディレクトリ名が無効)");
    static const QRegularExpression nameRefused =
        Words(R"(\b(forbidden|prohibited|invalid|illegal|bad|disallowed)\s+(file\s*|directory\s*|folder\s*)?name)"
              R"(|\b(file\s*|directory\s*|folder\s*)?name\s+(is\s+)?(forbidden|prohibited|invalid|illegal|)"
              R"(not\s+allowed|disallowed)\b|\bsyntax\s+is\s+incorrect|構文が間違っています)");
    static const QRegularExpression notAllowed =
        Words(R"(not\s+permitted|permission|denied|not\s+allowed|forbidden|prohibited|unable\s+to\s+handle|)"
              R"(privilege|authori[sz]|refused|no\s+access|拒否|許可されていません|アクセス権がありません|権限がありません)");
    // Said of the server's own storage (a share it cannot reach), not of the name.
    static const QRegularExpression notOfTheName = Words(R"(\bnetwork\s+(path|name)\b|ネットワーク)");
    static const QRegularExpression noSuchEntry =
        Words(R"(\bno\s+such\b|\bnot\s+found\b|n['o]?t\s+exists?\b|)"
              R"(\b(cannot|can't|could\s+not|couldn't|unable\s+to)\s+find\b|見つかりません|存在しません)");
    static const QRegularExpression exists =
        Words(R"(\bexists\b|\balready\s+exist|not\s+a\s+(regular|plain)\s+file|only\s+retrieve\s+regular\s+files|)"
              R"(\bis\s+a\s+directory\b|\bnot\s+a\s+file\b|being\s+used\s+by\s+another\s+process|)"
              R"(既に存在|存在します|使用中)");
    const QString said = lines.join(u'\n');
    // The server's words, the path it quotes taken out where it stands: a
    // path may hold any of them ("/site/src/Authorization/x.php").
    const QString words = WithoutQuoted(said, path);
    // Words no copy of the name holds: a reading that may vouch for an
    // absence, or refuse a folder its name, never comes of the name.
    QString own = said;
    if (!path.isEmpty()) own.remove(path);
    if (const QString name = platform::LastPart(path); !name.isEmpty()) own = WithoutWhole(own, name);
    if (notAFolder.match(own).hasMatch()) return FtpRefusal::Exists;
    if (nameRefused.match(own).hasMatch()) return FtpRefusal::NameRefused;
    if (notAllowed.match(words).hasMatch()) return FtpRefusal::NotAllowed;
    if (notOfTheName.match(own).hasMatch()) return FtpRefusal::Unclear;
    if (noSuchEntry.match(own).hasMatch()) return FtpRefusal::NoSuchEntry;
    if (exists.match(words).hasMatch()) return FtpRefusal::Exists;
    return FtpRefusal::Unclear;
}
