#include "ftp/FtpListing.h"

#include <QTime>
#include <array>

namespace ftplisting {
namespace {

struct Token {
    qsizetype begin;
    qsizetype end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<Token> Split(const QByteArray& line, int maxTokens)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && static_cast<int>(tokens.size()) < maxTokens) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        const qsizetype b = i;
        while (i < n && !IsBlank(line[i])) ++i;
        tokens.push_back({b, i});
    }
    return tokens;
}

QByteArray Text(const QByteArray& line, const Token& t) { return line.mid(t.begin, t.end - t.begin); }

bool AllDigits(const QByteArray& s, int maxLen = 20)
{
    if (s.isEmpty() || s.size() > maxLen) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Digits only, at most 19 of them, so the value fits.
bool ToInt64(const QByteArray& s, std::int64_t& out)
{
    if (!AllDigits(s, 18)) return false;
    out = s.toLongLong();
    return true;
}

int MonthOf(const QByteArray& s)
{
    static const std::array<const char*, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() < 3) return 0;
    const QByteArray lower = s.left(3).toLower();
    if (s.size() > 3 && !(s.size() == 4 && s[3] == '.')) return 0;
    for (int i = 0; i < 12; ++i)
        if (lower == names[static_cast<size_t>(i)]) return i + 1;
    return 0;
}

// "H:MM", "HH:MM" or "HH:MM:SS".
bool ParseClock(const QByteArray& s, int& h, int& m, int& sec)
{
    const QList<QByteArray> parts = s.split(':');
    if (parts.size() < 2 || parts.size() > 3) return false;
    for (const QByteArray& p : parts)
        if (!AllDigits(p, 2)) return false;
    h = parts[0].toInt();
    m = parts[1].toInt();
    sec = parts.size() == 3 ? parts[2].toInt() : 0;
    return h < 24 && m < 60 && sec < 60;
}

// The whole name field: from the first non-blank after token `after`.
QByteArray RestAfter(const QByteArray& line, const Token& after)
{
    qsizetype i = after.end;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return line.mid(i);
}

bool IsPermissionText(const QByteArray& s)
{
    if (s.size() < 10 || s.size() > 11) return false;
    if (!QByteArray("-dlbcpsD").contains(s[0])) return false;
    for (int i = 1; i < 10; ++i)
        if (!QByteArray("rwxsStTlL-").contains(s[i])) return false;
    return s.size() == 10 || QByteArray("+@.").contains(s[10]);
}

QString Latin1(const QByteArray& b) { return QString::fromLatin1(b); }

bool ParseUnix(const QByteArray& line, const QDate& today, FtpListItem& out)
{
    const std::vector<Token> t = Split(line, 12);
    if (t.size() < 6 || !IsPermissionText(Text(line, t[0]))) return false;
    for (size_t i = 2; i + 2 < t.size(); ++i) {
        const QByteArray sizeText = Text(line, t[i - 1]);
        std::int64_t size = 0;
        if (!ToInt64(sizeText, size)) continue;
        QDate date;
        int h = 0, m = 0, s = 0;
        size_t last = 0;
        const QByteArray a = Text(line, t[i]);
        if (const int month = MonthOf(a); month > 0) {
            const QByteArray dayText = Text(line, t[i + 1]);
            const QByteArray third = Text(line, t[i + 2]);
            if (!AllDigits(dayText, 2)) continue;
            const int day = dayText.toInt();
            if (AllDigits(third, 4) && third.size() == 4) {
                date = QDate(third.toInt(), month, day);
            } else if (ParseClock(third, h, m, s)) {
                date = QDate(today.year(), month, day);
                if (date.isValid() && date > today.addDays(1)) date = QDate(today.year() - 1, month, day);
            } else {
                continue;
            }
            last = i + 2;
        } else if (a.size() == 10 && a[4] == '-' && a[7] == '-') {
            // ISO style: "2024-01-31 12:00".
            date = QDate::fromString(Latin1(a), QStringLiteral("yyyy-MM-dd"));
            QByteArray clock = Text(line, t[i + 1]);
            if (const qsizetype dot = clock.indexOf('.'); dot >= 0) clock.truncate(dot);
            if (!ParseClock(clock, h, m, s)) continue;
            last = i + 1;
        } else {
            continue;
        }
        if (!date.isValid()) continue;
        if (last + 1 > t.size()) return false;
        QByteArray name = RestAfter(line, t[last]);
        const QByteArray perm = Text(line, t[0]);
        out = FtpListItem{};
        out.IsUnixItem = true;
        out.PermissionDisplay = Latin1(perm.left(10));
        out.ItemType = perm[0] == 'd' ? ditDirectory : perm[0] == 'l' ? ditSymbolicLink : ditFile;
        if (out.ItemType == ditSymbolicLink) {
            if (const qsizetype arrow = name.indexOf(" -> "); arrow >= 0) {
                out.LinkTarget = Latin1(name.mid(arrow + 4));
                name.truncate(arrow);
            }
        }
        if (i - 1 > 2) out.OwnerName = Latin1(Text(line, t[2]));
        if (i - 1 > 3) out.GroupName = Latin1(Text(line, t[3]));
        out.Size = size;
        out.ModifiedDate = QDateTime(date, QTime(h, m, s), Qt::UTC);
        out.FileName = Latin1(name);
        return true;
    }
    return false;
}

// "01-31-24  09:05PM  <DIR>  name" or "01-31-2024  21:05  1,234  name".
bool ParseDos(const QByteArray& line, FtpListItem& out)
{
    const std::vector<Token> t = Split(line, 4);
    if (t.size() < 4) return false;
    const QByteArray d = Text(line, t[0]);
    if (!((d.size() == 8 || d.size() == 10) && d[2] == '-' && d[5] == '-')) return false;
    const QByteArray mm = d.mid(0, 2), dd = d.mid(3, 2), yy = d.mid(6);
    if (!AllDigits(mm, 2) || !AllDigits(dd, 2) || !AllDigits(yy, 4)) return false;
    int year = yy.toInt();
    if (yy.size() == 2) year += year < 70 ? 2000 : 1900;
    const QDate date(year, mm.toInt(), dd.toInt());
    if (!date.isValid()) return false;
    QByteArray clock = Text(line, t[1]).toUpper();
    bool pm = false, am = false;
    if (clock.endsWith("PM")) pm = true;
    if (clock.endsWith("AM")) am = true;
    if (pm || am) clock.chop(2);
    int h = 0, m = 0, s = 0;
    if (!ParseClock(clock, h, m, s)) return false;
    if (pm || am) {
        if (h < 1 || h > 12) return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    out = FtpListItem{};
    QByteArray kind = Text(line, t[2]);
    if (kind.toUpper() == "<DIR>") {
        out.ItemType = ditDirectory;
    } else {
        kind.replace(",", "");
        if (!ToInt64(kind, out.Size)) return false;
    }
    out.ModifiedDate = QDateTime(date, QTime(h, m, s), Qt::UTC);
    out.FileName = Latin1(RestAfter(line, t[2]));
    return true;
}

QString ModeText(int mode)
{
    static const char letters[] = "rwxrwxrwx";
    QString text(QLatin1Char('-'));
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    // The special bits as "ls" shows them, so a change of the other bits
    // can keep them.
    const struct {
        int bit;
        int place;
        char withExec;
        char withoutExec;
    } specials[] = {{04000, 3, 's', 'S'}, {02000, 6, 's', 'S'}, {01000, 9, 't', 'T'}};
    for (const auto& s : specials)
        if (mode & s.bit) text[s.place] = QLatin1Char(text[s.place] == u'-' ? s.withoutExec : s.withExec);
    return text;
}

} // namespace

bool IsAcceptableName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool ParseListLine(const QByteArray& line, const QDate& today, FtpListItem& out)
{
    if (line.isEmpty()) return false;
    return IsDigit(line[0]) ? ParseDos(line, out) : ParseUnix(line, today, out);
}

bool ParseMlsdLine(const QByteArray& line, FtpListItem& out)
{
    const qsizetype space = line.indexOf(' ');
    if (space < 0) return false;
    out = FtpListItem{};
    out.FileName = Latin1(line.mid(space + 1));
    bool typed = false;
    for (const QByteArray& fact : line.left(space).split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            const QByteArray v = value.toLower();
            typed = true;
            if (v == "dir") out.ItemType = ditDirectory;
            else if (v == "cdir" || v == "pdir") return false; // "." and ".."
            else if (v.startsWith("os.unix=slink") || v.startsWith("os.unix=symlink")) out.ItemType = ditSymbolicLink;
            else out.ItemType = ditFile;
        } else if (key == "size" || key == "sizd") {
            std::int64_t size = 0;
            if (ToInt64(value, size)) out.Size = size;
        } else if (key == "modify") {
            const QByteArray digits = value.left(14);
            if (AllDigits(digits, 14) && digits.size() == 14) {
                const QDate date(digits.mid(0, 4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
                const QTime time(digits.mid(8, 2).toInt(), digits.mid(10, 2).toInt(), digits.mid(12, 2).toInt());
                if (date.isValid() && time.isValid()) {
                    out.ModifiedDate = QDateTime(date, time, Qt::UTC);
                    out.ModifiedIsUtc = true;
                }
            }
        } else if (key == "unix.mode") {
            if (AllDigits(value, 6)) {
                bool ok = false;
                const int mode = value.toInt(&ok, 8);
                if (ok) out.PermissionDisplay = ModeText(mode);
            }
        }
    }
    return typed || !out.FileName.isEmpty();
}

FtpListItems ParseListing(const QByteArray& data, bool mlsd, const QDate& today)
{
    FtpListItems items;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArray line = data.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        FtpListItem item;
        const bool ok = mlsd ? ParseMlsdLine(line, item) : ParseListLine(line, today, item);
        if (ok && IsAcceptableName(item.FileName)) items.push_back(std::move(item));
    }
    return items;
}

} // namespace ftplisting
