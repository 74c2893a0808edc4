#include "ftp/FtpListing.h"

#include <QHash>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

FtpListItemTexts* FtpListItemTexts::Make(const QString& permission, const QString& owner, const QString& group,
                                         const QString& linkTarget)
{
    auto* block = new FtpListItemTexts;
    block->PermissionDisplay = permission;
    block->OwnerName = owner;
    block->GroupName = group;
    block->LinkTarget = linkTarget;
    return block;
}

void FtpListItem::SetTexts(const QString& permission, const QString& owner, const QString& group,
                           const QString& linkTarget)
{
    Texts.reset(FtpListItemTexts::Make(permission, owner, group, linkTarget));
}

const QString& FtpListItem::NoText()
{
    static const QString empty;
    return empty;
}

namespace ftplisting {
namespace {

// Listings run to tens of thousands of lines, so the parsers look at the
// line in place (views, tokens on the stack) and make strings only for
// what an item keeps.
struct Token {
    qsizetype begin;
    qsizetype end;
};

constexpr int kMaxTokens = 12;

struct Tokens {
    std::array<Token, kMaxTokens> at;
    size_t size = 0;
    const Token& operator[](size_t i) const { return at[i]; }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// s equals the lower-case ASCII text lower, ignoring ASCII case.
bool EqualsLower(QByteArrayView s, QByteArrayView lower)
{
    if (s.size() != lower.size()) return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (AsciiLower(s[i]) != lower[i]) return false;
    return true;
}

bool StartsWithLower(QByteArrayView s, QByteArrayView lower)
{
    return s.size() >= lower.size() && EqualsLower(s.first(lower.size()), lower);
}

// c is one of the characters of set (never NUL).
bool OneOf(const char* set, char c)
{
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

Tokens Split(QByteArrayView line, size_t maxTokens)
{
    Tokens tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && tokens.size < maxTokens) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        const qsizetype b = i;
        while (i < n && !IsBlank(line[i])) ++i;
        tokens.at[tokens.size++] = {b, i};
    }
    return tokens;
}

QByteArrayView Text(QByteArrayView line, const Token& t) { return line.sliced(t.begin, t.end - t.begin); }

bool AllDigits(QByteArrayView s, int maxLen = 20)
{
    if (s.isEmpty() || s.size() > maxLen) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// The value of a text that AllDigits accepted (at most 18 digits).
std::int64_t DigitsValue(QByteArrayView s)
{
    std::int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

int SmallValue(QByteArrayView s) { return static_cast<int>(DigitsValue(s)); }

// Digits only, at most 18 of them, so the value fits.
bool ToInt64(QByteArrayView s, std::int64_t& out)
{
    if (!AllDigits(s, 18)) return false;
    out = DigitsValue(s);
    return true;
}

// The number before one of a Japanese sign ("月" month, "日" day, "年"
// year), as ls writes dates in a Japanese locale: signs in UTF-8, Shift_JIS
// and EUC-JP. -1 where s is no such number.
int BeforeSign(QByteArrayView s, const std::array<QByteArrayView, 3>& sign, int maxDigits)
{
    for (const QByteArrayView form : sign) {
        if (!s.endsWith(form)) continue;
        const QByteArrayView digits = s.chopped(form.size());
        return AllDigits(digits, maxDigits) ? SmallValue(digits) : -1;
    }
    return -1;
}

const std::array<QByteArrayView, 3> kMonthSign = {QByteArrayView("\xE6\x9C\x88"), QByteArrayView("\x8C\x8E"),
                                                  QByteArrayView("\xB7\xEE")};
const std::array<QByteArrayView, 3> kDaySign = {QByteArrayView("\xE6\x97\xA5"), QByteArrayView("\x93\xFA"),
                                                QByteArrayView("\xC6\xFC")};
const std::array<QByteArrayView, 3> kYearSign = {QByteArrayView("\xE5\xB9\xB4"), QByteArrayView("\x94\x4E"),
                                                 QByteArrayView("\xC7\xAF")};

// "12月".
int JapaneseMonthOf(QByteArrayView s)
{
    const int month = BeforeSign(s, kMonthSign, 2);
    return month >= 1 && month <= 12 ? month : 0;
}

// The month names ls writes in the locales servers run in: English, German
// and French abbreviations, lower case, non-ASCII letters in UTF-8 and in
// Latin-1. A name may end with a dot ("déc.", "Dez.").
struct MonthName {
    const char* Text;
    int Month;
};
const MonthName kMonthNames[] = {
    {"jan", 1},  {"feb", 2},  {"mar", 3},  {"apr", 4},  {"may", 5},  {"jun", 6},
    {"jul", 7},  {"aug", 8},  {"sep", 9},  {"oct", 10}, {"nov", 11}, {"dec", 12},
    // German.
    {"m\xC3\xA4r", 3}, {"m\xE4r", 3}, {"mrz", 3}, {"mai", 5}, {"okt", 10}, {"dez", 12},
    // French.
    {"janv", 1}, {"f\xC3\xA9vr", 2}, {"f\xE9vr", 2}, {"mars", 3}, {"avr", 4}, {"juin", 6}, {"juil", 7},
    {"ao\xC3\xBBt", 8}, {"ao\xFBt", 8}, {"sept", 9}, {"d\xC3\xA9" "c", 12}, {"d\xE9" "c", 12},
};

int MonthOf(QByteArrayView s)
{
    if (s.size() < 3) return 0;
    if (IsDigit(s[0])) return JapaneseMonthOf(s);
    if (s.endsWith('.')) s.chop(1);
    for (const MonthName& name : kMonthNames)
        if (EqualsLower(s, QByteArrayView(name.Text))) return name.Month;
    return 0;
}

// A day of the month: "14", or "14日" as ls writes it in a Japanese locale.
int DayOf(QByteArrayView s)
{
    const int day = AllDigits(s, 2) ? SmallValue(s) : BeforeSign(s, kDaySign, 2);
    return day >= 1 && day <= 31 ? day : 0;
}

// "H:MM", "HH:MM" or "HH:MM:SS" (seconds, when given, says which).
bool ParseClock(QByteArrayView s, int& h, int& m, int& sec, bool* seconds = nullptr)
{
    std::array<int, 3> parts{};
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != ':') continue;
        const QByteArrayView part = s.sliced(start, i - start);
        if (count == 3 || !AllDigits(part, 2)) return false;
        parts[static_cast<size_t>(count++)] = SmallValue(part);
        start = i + 1;
    }
    if (count < 2) return false;
    h = parts[0];
    m = parts[1];
    sec = count == 3 ? parts[2] : 0;
    if (seconds) *seconds = count == 3;
    return h < 24 && m < 60 && sec < 60;
}

// The whole name field after token `after`: past at most `separators`
// blanks, so the blanks a name begins with stay its own (ls-style servers
// write exactly one blank before the name).
QByteArrayView RestAfter(QByteArrayView line, const Token& after, qsizetype separators = 1)
{
    qsizetype i = after.end;
    for (qsizetype n = 0; n < separators && i < line.size() && IsBlank(line[i]); ++n) ++i;
    return line.sliced(i);
}

// The year of a date listed with a time and no year. ls shows a time for
// the last six months only, so the date lies in the year before the one it
// is read at, at the latest; a server whose clock runs a little ahead may
// already be past New Year.
QDate DateWithoutYear(const QDate& today, int month, int day)
{
    constexpr int kServerAheadDays = 2;
    const QDate latest = today.addDays(kServerAheadDays);
    for (int year = latest.year(); year >= latest.year() - 4; --year) {
        // Feb 29 is only in leap years: the latest leap year before.
        const QDate date(year, month, day);
        if (date.isValid() && date <= latest) return date;
    }
    return {};
}

bool IsPermissionText(QByteArrayView s)
{
    if (s.size() < 10 || s.size() > 11) return false;
    if (!OneOf("-dlbcpsD", s[0])) return false;
    for (int i = 1; i < 10; ++i)
        if (!OneOf("rwxsStTlL-", s[i])) return false;
    return s.size() == 10 || OneOf("+@.", s[10]);
}

QString Latin1(QByteArrayView b) { return QString::fromLatin1(b); }

// The owner, group and permission texts repeat from line to line: the
// item takes the previous line's string (shared, not copied) when the bytes
// are the same.
class Interned {
public:
    QString Get(QByteArrayView bytes)
    {
        if (!valid_ || QByteArrayView(bytes_) != bytes) {
            bytes_ = bytes.toByteArray();
            text_ = Latin1(bytes);
            valid_ = true;
        }
        return text_;
    }

private:
    bool valid_ = false;
    QByteArray bytes_;
    QString text_;
};

using TextsPtr = QExplicitlySharedDataPointer<const FtpListItemTexts>;

// The text blocks of the last few distinct (permission, owner, group)
// triples: files and folders alternate, and a listing rarely has more
// owners than that in a row.
class TextBlocks {
public:
    TextsPtr Get(const QString& permission, const QString& owner, const QString& group)
    {
        if (permission.isEmpty() && owner.isEmpty() && group.isEmpty()) return {};
        for (const TextsPtr& b : blocks_)
            if (b && b->PermissionDisplay == permission && b->OwnerName == owner && b->GroupName == group) return b;
        TextsPtr made(FtpListItemTexts::Make(permission, owner, group));
        blocks_[next_] = made;
        next_ = (next_ + 1) % blocks_.size();
        return made;
    }

private:
    std::array<TextsPtr, 8> blocks_;
    size_t next_ = 0;
};

struct UnixTexts {
    Interned permission, owner, group;
    TextBlocks blocks;
};

// What a line of a listing is.
enum class LineKind {
    Entry,
    Header,      // no entry and nothing missed: "total 12", MLSD's "." and ".."
    Blank,       // nothing on it
    Unreadable,  // a form no parser knows: perhaps the rest of a name
    UnreadEntry, // an entry's line (its permissions first) in a form not read
};

// A Unix date at t[i] with its time or year: "Dec 14 10:00", "Dec 14 2024",
// "14 Dec 10:00", "12月 14 10:00", "12月 14日 10:00", "2025年 6月 1日",
// "Dec 14 10:00:01 2026" or "2024-01-31 12:00" (months also in German and
// French). The index of its last token, 0 where it is none.
size_t ReadUnixDate(QByteArrayView line, const Tokens& t, size_t i, const QDate& today, QDateTime& when)
{
    const QByteArrayView a = Text(line, t[i]);
    const QByteArrayView b = Text(line, t[i + 1]);
    int h = 0, m = 0, s = 0;
    if (const int year = BeforeSign(a, kYearSign, 4); year > 0) {
        // The year first, with the day and no time: "2025年 6月 1日".
        const QDate date(year, JapaneseMonthOf(b), DayOf(Text(line, t[i + 2])));
        if (!date.isValid()) return 0;
        when = QDateTime(date, QTime(0, 0), Qt::UTC);
        return i + 2;
    }
    int month = MonthOf(a);
    QByteArrayView dayText = b;
    if (month == 0 && AllDigits(a, 2)) {
        // The day first, as some locales write it.
        month = MonthOf(b);
        dayText = a;
    }
    if (month > 0) {
        const int day = DayOf(dayText);
        if (day == 0) return 0;
        const QByteArrayView third = Text(line, t[i + 2]);
        bool seconds = false;
        QDate date;
        size_t last = i + 2;
        if (third.size() == 4 && AllDigits(third, 4)) {
            date = QDate(SmallValue(third), month, day);
        } else if (ParseClock(third, h, m, s, &seconds)) {
            // A full time ("ls -T") comes with its year after it.
            const QByteArrayView year = i + 3 < t.size ? Text(line, t[i + 3]) : QByteArrayView();
            if (seconds && year.size() == 4 && AllDigits(year, 4) && !RestAfter(line, t[i + 3]).isEmpty()) {
                date = QDate(SmallValue(year), month, day);
                last = i + 3;
            } else {
                date = DateWithoutYear(today, month, day);
            }
        } else {
            return 0;
        }
        if (!date.isValid()) return 0;
        when = QDateTime(date, QTime(h, m, s), Qt::UTC);
        return last;
    }
    if (a.size() == 10 && a[4] == '-' && a[7] == '-') {
        // ISO style: "2024-01-31 12:00".
        const QDate date = QDate::fromString(Latin1(a), QStringLiteral("yyyy-MM-dd"));
        QByteArrayView clock = b;
        if (const qsizetype dot = clock.indexOf('.'); dot >= 0) clock.truncate(dot);
        if (!date.isValid() || !ParseClock(clock, h, m, s)) return 0;
        when = QDateTime(date, QTime(h, m, s), Qt::UTC);
        return i + 1;
    }
    return 0;
}

// The word ls heads a long listing with ("total 12") in the locales servers
// run in: "total" (English, French, Spanish), German, Italian, Russian
// (UTF-8), and Japanese in UTF-8, Shift_JIS and EUC-JP.
const QByteArrayView kTotalWords[] = {
    "total", "insgesamt", "totale", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE",
    "\xE5\x90\x88\xE8\xA8\x88", "\x8D\x87\x8C\x76", "\xB9\xE7\xB7\xD7",
};

// The count after it: digits, also as "ls -h" writes them ("12K", "1.5M",
// "1,5M").
bool IsBlockCount(QByteArrayView s)
{
    if (s.isEmpty() || s.size() > 24 || !IsDigit(s[0])) return false;
    if (OneOf("KMGTPEZYk", s.back())) s.chop(1);
    return std::all_of(s.begin(), s.end(), [](char c) { return IsDigit(c) || c == '.' || c == ','; });
}

bool IsTotalLine(QByteArrayView line, const Tokens& t)
{
    if (t.size != 2 || !IsBlockCount(Text(line, t[1]))) return false;
    const QByteArrayView word = Text(line, t[0]);
    return std::any_of(std::begin(kTotalWords), std::end(kTotalWords),
                       [&](QByteArrayView w) { return EqualsLower(word, w); });
}

LineKind ParseUnix(QByteArrayView line, const QDate& today, UnixTexts& texts, FtpListItem& out)
{
    const Tokens t = Split(line, kMaxTokens);
    if (IsTotalLine(line, t)) return LineKind::Header;
    if (t.size < 6 || !IsPermissionText(Text(line, t[0]))) return LineKind::Unreadable;
    for (size_t i = 2; i + 2 < t.size; ++i) {
        std::int64_t size = 0;
        if (!ToInt64(Text(line, t[i - 1]), size)) continue;
        QDateTime when;
        const size_t last = ReadUnixDate(line, t, i, today, when);
        if (last == 0) continue;
        QByteArrayView name = RestAfter(line, t[last]);
        if (name.isEmpty()) return LineKind::Unreadable;
        const QByteArrayView perm = Text(line, t[0]);
        out = FtpListItem{};
        out.IsUnixItem = true;
        out.ItemType = perm[0] == 'd' ? ditDirectory : perm[0] == 'l' ? ditSymbolicLink : ditFile;
        // The columns between the permissions and the size: link count,
        // owner, group; a device's "major," is not one of them, and a line
        // without the link count starts with the owner.
        size_t columns = i - 2;
        if (columns > 0 && Text(line, t[columns]).endsWith(',')) --columns;
        const bool linkCount = columns >= 3 || (columns > 0 && AllDigits(Text(line, t[1])));
        const size_t ownerAt = linkCount ? 2 : 1;
        const QString permission = texts.permission.Get(perm.first(10));
        const QString owner = ownerAt <= columns ? texts.owner.Get(Text(line, t[ownerAt])) : QString();
        const QString group = ownerAt + 1 <= columns ? texts.group.Get(Text(line, t[ownerAt + 1])) : QString();
        const QByteArrayView arrowText(" -> ");
        const qsizetype arrow = out.ItemType == ditSymbolicLink ? name.indexOf(arrowText) : -1;
        if (arrow >= 0) {
            out.SetTexts(permission, owner, group, Latin1(name.sliced(arrow + 4)));
            // "a -> b -> c": the link "a" to "b -> c", or "a -> b" to "c".
            if (name.sliced(arrow + 4).indexOf(arrowText) >= 0) out.NameIs = FtpListedName::LinkArrow;
            name.truncate(arrow);
        } else {
            out.Texts = texts.blocks.Get(permission, owner, group);
        }
        out.Size = size;
        out.ModifiedDate = when;
        out.FileName = Latin1(name);
        return LineKind::Entry;
    }
    return LineKind::UnreadEntry;
}

// "01-31-24  09:05PM  <DIR>  name" or "01-31-2024  21:05  1,234  name".
bool ReadDos(QByteArrayView line, FtpListItem& out)
{
    const Tokens t = Split(line, 4);
    if (t.size < 4) return false;
    const QByteArrayView d = Text(line, t[0]);
    if (!((d.size() == 8 || d.size() == 10) && d[2] == '-' && d[5] == '-')) return false;
    const QByteArrayView mm = d.sliced(0, 2), dd = d.sliced(3, 2), yy = d.sliced(6);
    if (!AllDigits(mm, 2) || !AllDigits(dd, 2) || !AllDigits(yy, 4)) return false;
    int year = SmallValue(yy);
    if (yy.size() == 2) year += year < 70 ? 2000 : 1900;
    const QDate date(year, SmallValue(mm), SmallValue(dd));
    if (!date.isValid()) return false;
    QByteArrayView clock = Text(line, t[1]);
    const QByteArrayView suffix = clock.size() >= 2 ? clock.last(2) : QByteArrayView();
    const bool pm = EqualsLower(suffix, "pm");
    const bool am = EqualsLower(suffix, "am");
    if (pm || am) clock.chop(2);
    int h = 0, m = 0, s = 0;
    if (!ParseClock(clock, h, m, s)) return false;
    if (pm || am) {
        if (h < 1 || h > 12) return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    out = FtpListItem{};
    const QByteArrayView kind = Text(line, t[2]);
    const bool folder = EqualsLower(kind, "<dir>");
    if (folder) {
        out.ItemType = ditDirectory;
    } else {
        // "1,234": the digits without the group marks.
        char digits[20];
        qsizetype n = 0;
        for (char c : kind) {
            if (c == ',') continue;
            if (n == qsizetype(sizeof digits)) return false;
            digits[n++] = c;
        }
        if (!ToInt64(QByteArrayView(digits, n), out.Size)) return false;
    }
    out.ModifiedDate = QDateTime(date, QTime(h, m, s), Qt::UTC);
    // The name starts at a fixed column: one blank after a size, which is
    // right-aligned in its field; "<DIR>" is left in the same field, ten
    // blanks before the name.
    constexpr qsizetype kBlanksAfterDir = 10;
    out.FileName = Latin1(RestAfter(line, t[2], folder ? kBlanksAfterDir : 1));
    return !out.FileName.isEmpty();
}

LineKind ParseDos(QByteArrayView line, FtpListItem& out)
{
    return ReadDos(line, out) ? LineKind::Entry : LineKind::Unreadable;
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

LineKind ParseList(QByteArrayView line, const QDate& today, UnixTexts& texts, FtpListItem& out)
{
    if (line.isEmpty()) return LineKind::Blank;
    return IsDigit(line[0]) ? ParseDos(line, out) : ParseUnix(line, today, texts, out);
}

// A fact's name ("type", "UNIX.mode") starts at line[at] and ends with
// "=" before the semicolon at end: the index of that "=", -1 where there
// is none.
qsizetype FactNameEnd(QByteArrayView line, qsizetype at, qsizetype end)
{
    for (qsizetype i = at; i < end; ++i) {
        if (line[i] == '=') return i > at ? i : -1;
        if (IsBlank(line[i])) return -1;
    }
    return -1;
}

// Where the value of a link's type fact that carries the target
// ("type=OS.unix=slink:/a; b;size=3; name") ends: the target may hold ";"
// and "; ", so the value runs to the first ";" after which come facts and
// then the blank and the name. Where only the blank and the name may come
// after it, at more than one "; ", nothing tells where the target ends:
// the last one is taken (the shortest name), and unsure is set. -1 where
// no ";" ends it.
qsizetype LinkValueEnd(QByteArrayView line, qsizetype from, bool& unsure)
{
    std::vector<qsizetype> semicolons;
    for (qsizetype i = line.indexOf(';', from); i >= 0; i = line.indexOf(';', i + 1)) semicolons.push_back(i);
    // What follows each semicolon: 1 the blank and a name, 2 one fact or
    // more and then those, 0 neither. From the end, so each is looked at
    // once.
    std::vector<char> follows(semicolons.size(), 0);
    for (size_t j = semicolons.size(); j-- > 0;) {
        const qsizetype at = semicolons[j] + 1;
        if (at < line.size() && line[at] == ' ') {
            follows[j] = 1;
        } else if (j + 1 < semicolons.size() && follows[j + 1] != 0 && FactNameEnd(line, at, semicolons[j + 1]) >= 0) {
            follows[j] = 2;
        }
    }
    qsizetype last = -1;
    int names = 0;
    for (size_t j = 0; j < semicolons.size(); ++j) {
        if (follows[j] == 2) return semicolons[j];
        if (follows[j] == 1) {
            last = semicolons[j];
            ++names;
        }
    }
    unsure = names > 1;
    return last;
}

// The facts of an MLSD line as RFC 3659 writes them, each "name=value;",
// then one blank and the entry's name; fact(key, value) for each. The
// index the name starts at, -1 where the line is not written so (fact
// may have been called for some).
template <typename Fact>
qsizetype WalkMlsdFacts(QByteArrayView line, bool& unsure, const Fact& fact)
{
    qsizetype at = 0;
    // One link's target is looked for, so a line of many costs no more.
    bool linkSeen = false;
    while (at < line.size()) {
        const qsizetype semicolon = line.indexOf(';', at);
        if (semicolon < 0) return -1;
        const qsizetype eq = FactNameEnd(line, at, semicolon);
        if (eq < 0) return -1;
        const QByteArrayView key = line.sliced(at, eq - at);
        qsizetype end = semicolon;
        if (!linkSeen && EqualsLower(key, "type")
            && (StartsWithLower(line.sliced(eq + 1), "os.unix=slink:")
                || StartsWithLower(line.sliced(eq + 1), "os.unix=symlink:"))) {
            linkSeen = true;
            end = LinkValueEnd(line, eq + 1, unsure);
            if (end < 0) return -1;
        }
        fact(key, line.sliced(eq + 1, end - eq - 1));
        at = end + 1;
        if (at < line.size() && line[at] == ' ') return at + 1;
    }
    return -1;
}

LineKind ParseMlsd(QByteArrayView line, TextBlocks& blocks, FtpListItem& out)
{
    if (line.isEmpty()) return LineKind::Blank;
    bool typed = false;
    bool header = false; // "." and "..": the folder itself and its parent
    const auto take = [&](QByteArrayView key, QByteArrayView value) {
        if (EqualsLower(key, "type")) {
            typed = true;
            if (EqualsLower(value, "dir")) out.ItemType = ditDirectory;
            else if (EqualsLower(value, "cdir") || EqualsLower(value, "pdir")) header = true;
            else if (StartsWithLower(value, "os.unix=slink") || StartsWithLower(value, "os.unix=symlink"))
                out.ItemType = ditSymbolicLink;
            else out.ItemType = ditFile;
        } else if (EqualsLower(key, "size") || EqualsLower(key, "sizd")) {
            std::int64_t size = 0;
            if (ToInt64(value, size)) out.Size = size;
        } else if (EqualsLower(key, "modify")) {
            const QByteArrayView digits = value.first(std::min<qsizetype>(value.size(), 14));
            if (AllDigits(digits, 14) && digits.size() == 14) {
                const QDate date(SmallValue(digits.sliced(0, 4)), SmallValue(digits.sliced(4, 2)),
                                 SmallValue(digits.sliced(6, 2)));
                const QTime time(SmallValue(digits.sliced(8, 2)), SmallValue(digits.sliced(10, 2)),
                                 SmallValue(digits.sliced(12, 2)));
                if (date.isValid() && time.isValid()) {
                    out.ModifiedDate = QDateTime(date, time, Qt::UTC);
                    out.ModifiedIsUtc = true;
                }
            }
        } else if (EqualsLower(key, "unix.mode")) {
            if (AllDigits(value, 6) && std::all_of(value.begin(), value.end(), [](char c) { return c <= '7'; })) {
                int mode = 0;
                for (char c : value) mode = mode * 8 + (c - '0');
                out.Texts = blocks.Get(ModeText(mode), QString(), QString());
            }
        }
    };
    const auto start = [&] {
        out = FtpListItem{};
        // A file without a size fact has a size nobody gave: -1, never 0.
        out.Size = -1;
        typed = header = false;
    };
    start();
    // The name follows the blank after the facts' last ";". A fact's value
    // may hold a blank (some servers write a link's target as it is), so a
    // blank alone does not end them.
    bool unsure = false;
    qsizetype nameAt = line[0] == ' ' ? 1 : WalkMlsdFacts(line, unsure, take);
    if (nameAt < 0) {
        // Not written as the RFC has it: the facts end at the first "; ",
        // or, without one, at the first blank.
        start();
        unsure = false;
        qsizetype factsEnd = line.indexOf("; ");
        if (factsEnd >= 0) {
            ++factsEnd;
        } else {
            factsEnd = line.indexOf(' ');
            if (factsEnd < 0) return LineKind::Unreadable;
        }
        nameAt = factsEnd + 1;
        const QByteArrayView facts = line.first(factsEnd);
        for (qsizetype from = 0; from <= facts.size();) {
            qsizetype semicolon = facts.indexOf(';', from);
            if (semicolon < 0) semicolon = facts.size();
            const QByteArrayView fact = facts.sliced(from, semicolon - from);
            from = semicolon + 1;
            const qsizetype eq = fact.indexOf('=');
            if (eq > 0) take(fact.first(eq), fact.sliced(eq + 1));
        }
    }
    out.FileName = Latin1(line.sliced(nameAt));
    if (header) return LineKind::Header;
    if (unsure) out.NameIs = FtpListedName::LinkArrow;
    if (out.Size < 0 && out.ItemType == ditDirectory) out.Size = 0;
    return typed || !out.FileName.isEmpty() ? LineKind::Entry : LineKind::Unreadable;
}

} // namespace

bool IsAcceptableName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool ParseListLine(const QByteArray& line, const QDate& today, FtpListItem& out)
{
    UnixTexts texts;
    return ParseList(line, today, texts, out) == LineKind::Entry;
}

bool ParseStatEntry(const QList<QByteArray>& lines, const QByteArray& path, const QDate& today, FtpListItem& out)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (name.isEmpty()) return false;
    int entries = 0;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        QByteArray line = lines[i];
        // ProFTPD sets a blank before each line, as the standard has it.
        while (line.startsWith(' ')) line.remove(0, 1);
        // ProFTPD and Pure-FTPd name the path as sent, which no entry's own
        // name can hold: the line is read with its last part.
        if (slash >= 0 && line.endsWith(' ' + path)) line = line.left(line.size() - path.size()) + name;
        FtpListItem item;
        // "." and ".." of a folder as some servers list them with a name.
        if (!ParseListLine(line, today, item) || item.FileName == u'.' || item.FileName == QLatin1String("..")) continue;
        ++entries;
        if (item.FileName.toLatin1() == name) out = item;
    }
    // One entry, of that name: a folder lists its own (one of which may
    // carry the same name).
    return entries == 1 && out.FileName.toLatin1() == name;
}

bool ParseMlsdLine(const QByteArray& line, FtpListItem& out)
{
    TextBlocks blocks;
    return ParseMlsd(line, blocks, out) == LineKind::Entry;
}

QString FoldedName(const QString& name)
{
    QString key = name.normalized(QString::NormalizationForm_C).toCaseFolded();
    while (!key.isEmpty() && (key.endsWith(u' ') || key.endsWith(u'.'))) key.chop(1);
    return key;
}

void MarkSharedNames(FtpListItems& items)
{
    QHash<QString, size_t> first;
    first.reserve(static_cast<qsizetype>(items.size()));
    const auto mark = [](FtpListItem& item) {
        if (item.NameIs == FtpListedName::Exact) item.NameIs = FtpListedName::Shared;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const auto seen = first.constFind(items[i].FileName);
        if (seen == first.cend()) {
            first.insert(items[i].FileName, i);
            continue;
        }
        mark(items[*seen]);
        mark(items[i]);
    }
}

void TakeMachineNames(FtpListItems& listed, const FtpListItems& machine,
                      const std::function<QString(const QString&)>& decode)
{
    QSet<QString> claimed;
    for (const FtpListItem& item : listed)
        if (item.NameIs != FtpListedName::LinkArrow) claimed.insert(item.FileName);
    QSet<QString> offered;
    // A machine name that is not sure itself settles nothing.
    for (const FtpListItem& item : machine)
        if (item.NameIs != FtpListedName::LinkArrow) offered.insert(item.FileName);
    const QString arrow = QStringLiteral(" -> ");
    for (FtpListItem& item : listed) {
        if (item.NameIs != FtpListedName::LinkArrow) continue;
        const QString target = item.LinkTarget();
        int readings = 0;
        QString name, rest;
        const auto consider = [&](const QString& n, const QString& r) {
            if (!offered.contains(n) || claimed.contains(n)) return;
            ++readings;
            name = n;
            rest = r;
        };
        consider(item.FileName, target);
        // A line of a few arrows is a name; one of thousands is not worth
        // a copy of the line for each.
        constexpr int kMaxReadings = 16;
        int tried = 0;
        for (qsizetype at = target.indexOf(arrow); at >= 0 && ++tried <= kMaxReadings;
             at = target.indexOf(arrow, at + 1))
            consider(item.FileName + arrow + decode(target.left(at)), target.mid(at + arrow.size()));
        if (tried > kMaxReadings) continue;
        if (readings != 1) continue;
        item.FileName = name;
        item.SetTexts(item.PermissionDisplay(), item.OwnerName(), item.GroupName(), rest);
        item.NameIs = FtpListedName::Exact;
        claimed.insert(name);
    }
}

QString NameRefusal(FtpListedName listed)
{
    switch (listed) {
    case FtpListedName::Exact: return {};
    case FtpListedName::Shared: return QStringLiteral("同じ名前の項目が一覧に複数あるため変更しません");
    case FtpListedName::Cut:
    case FtpListedName::LinkArrow: break;
    }
    return QStringLiteral("一覧から名前を確かめられないため変更しません");
}

struct ListingParser::State {
    bool mlsd;
    QDate today;
    UnixTexts texts;
    // The last entry, until the line after it tells whether its name may
    // go on there; blankAfter: a blank line came after it.
    std::optional<FtpListItem> pending;
    bool blankAfter = false;
    QList<QByteArray> unread;
    qsizetype unreadCount = 0;

    void Flush(FtpListItems& items, bool cut)
    {
        if (!pending) return;
        if (cut) pending->NameIs = FtpListedName::Cut;
        items.push_back(std::move(*pending));
        pending.reset();
        blankAfter = false;
    }
};

ListingParser::ListingParser(bool mlsd, const QDate& today) : state_(new State{mlsd, today, {}, {}, false, {}, 0}) {}

ListingParser::~ListingParser() = default;

const QList<QByteArray>& ListingParser::UnreadLines() const { return state_->unread; }

qsizetype ListingParser::UnreadCount() const { return state_->unreadCount; }

void ListingParser::ParseLines(QByteArrayView all, FtpListItems& items)
{
    State& st = *state_;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        longest_ = std::max(longest_, line.size());
        if (line.endsWith('\r')) line.chop(1);
        FtpListItem item;
        const LineKind kind = st.mlsd ? ParseMlsd(line, st.texts.blocks, item) : ParseList(line, st.today, st.texts, item);
        switch (kind) {
        case LineKind::Entry:
            // A blank line between two entries is the end of a name that
            // holds a line break, or nothing; at the listing's end nothing.
            st.Flush(items, st.blankAfter);
            if (IsAcceptableName(item.FileName)) st.pending = std::move(item);
            break;
        case LineKind::Header:
            st.Flush(items, false);
            break;
        case LineKind::Blank:
            st.blankAfter = st.pending.has_value();
            break;
        case LineKind::Unreadable:
        case LineKind::UnreadEntry:
            // A line that may go on the name before it cuts that name; an
            // entry of its own, even one not read, does not.
            st.Flush(items, kind == LineKind::Unreadable || st.blankAfter);
            if (st.unread.size() < kUnreadKept) st.unread.append(line.first(std::min(line.size(), kUnreadBytes)).toByteArray());
            ++st.unreadCount;
            break;
        }
    }
}

void ListingParser::Add(QByteArrayView bytes, FtpListItems& items)
{
    const qsizetype lf = bytes.lastIndexOf('\n');
    if (lf < 0) {
        tail_.append(bytes);
        return;
    }
    if (tail_.isEmpty()) {
        ParseLines(bytes.first(lf + 1), items);
    } else {
        // The line begun by the last bytes ends here.
        const qsizetype first = bytes.indexOf('\n');
        tail_.append(bytes.first(first + 1));
        ParseLines(tail_, items);
        ParseLines(bytes.sliced(first + 1, lf - first), items);
    }
    tail_ = bytes.sliced(lf + 1).toByteArray();
}

void ListingParser::Finish(FtpListItems& items)
{
    ParseLines(tail_, items);
    tail_.clear();
    state_->Flush(items, false);
}

FtpListItems ParseListing(const QByteArray& data, bool mlsd, const QDate& today)
{
    FtpListItems items;
    ListingParser parser(mlsd, today);
    parser.Add(data, items);
    parser.Finish(items);
    MarkSharedNames(items);
    return items;
}

} // namespace ftplisting
