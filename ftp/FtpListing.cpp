#include "ftp/FtpListing.h"

#include <QTime>
#include <algorithm>
#include <array>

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

int MonthOf(QByteArrayView s)
{
    static const std::array<const char*, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() < 3) return 0;
    if (s.size() > 3 && !(s.size() == 4 && s[3] == '.')) return 0;
    for (int i = 0; i < 12; ++i)
        if (EqualsLower(s.first(3), QByteArrayView(names[static_cast<size_t>(i)], 3))) return i + 1;
    return 0;
}

// "H:MM", "HH:MM" or "HH:MM:SS".
bool ParseClock(QByteArrayView s, int& h, int& m, int& sec)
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

bool ParseUnix(QByteArrayView line, const QDate& today, UnixTexts& texts, FtpListItem& out)
{
    const Tokens t = Split(line, kMaxTokens);
    if (t.size < 6 || !IsPermissionText(Text(line, t[0]))) return false;
    for (size_t i = 2; i + 2 < t.size; ++i) {
        std::int64_t size = 0;
        if (!ToInt64(Text(line, t[i - 1]), size)) continue;
        QDate date;
        int h = 0, m = 0, s = 0;
        size_t last = 0;
        const QByteArrayView a = Text(line, t[i]);
        if (const int month = MonthOf(a); month > 0) {
            const QByteArrayView dayText = Text(line, t[i + 1]);
            const QByteArrayView third = Text(line, t[i + 2]);
            if (!AllDigits(dayText, 2)) continue;
            const int day = SmallValue(dayText);
            if (AllDigits(third, 4) && third.size() == 4) {
                date = QDate(SmallValue(third), month, day);
            } else if (ParseClock(third, h, m, s)) {
                date = DateWithoutYear(today, month, day);
            } else {
                continue;
            }
            last = i + 2;
        } else if (a.size() == 10 && a[4] == '-' && a[7] == '-') {
            // ISO style: "2024-01-31 12:00".
            date = QDate::fromString(Latin1(a), QStringLiteral("yyyy-MM-dd"));
            QByteArrayView clock = Text(line, t[i + 1]);
            if (const qsizetype dot = clock.indexOf('.'); dot >= 0) clock.truncate(dot);
            if (!ParseClock(clock, h, m, s)) continue;
            last = i + 1;
        } else {
            continue;
        }
        if (!date.isValid()) continue;
        QByteArrayView name = RestAfter(line, t[last]);
        if (name.isEmpty()) return false;
        const QByteArrayView perm = Text(line, t[0]);
        out = FtpListItem{};
        out.IsUnixItem = true;
        out.ItemType = perm[0] == 'd' ? ditDirectory : perm[0] == 'l' ? ditSymbolicLink : ditFile;
        const QString permission = texts.permission.Get(perm.first(10));
        const QString owner = i - 1 > 2 ? texts.owner.Get(Text(line, t[2])) : QString();
        const QString group = i - 1 > 3 ? texts.group.Get(Text(line, t[3])) : QString();
        const qsizetype arrow = out.ItemType == ditSymbolicLink ? name.indexOf(QByteArrayView(" -> ")) : -1;
        if (arrow >= 0) {
            out.SetTexts(permission, owner, group, Latin1(name.sliced(arrow + 4)));
            name.truncate(arrow);
        } else {
            out.Texts = texts.blocks.Get(permission, owner, group);
        }
        out.Size = size;
        out.ModifiedDate = QDateTime(date, QTime(h, m, s), Qt::UTC);
        out.FileName = Latin1(name);
        return true;
    }
    return false;
}

// "01-31-24  09:05PM  <DIR>  name" or "01-31-2024  21:05  1,234  name".
bool ParseDos(QByteArrayView line, FtpListItem& out)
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

bool ParseList(QByteArrayView line, const QDate& today, UnixTexts& texts, FtpListItem& out)
{
    if (line.isEmpty()) return false;
    return IsDigit(line[0]) ? ParseDos(line, out) : ParseUnix(line, today, texts, out);
}

bool ParseMlsd(QByteArrayView line, TextBlocks& blocks, FtpListItem& out)
{
    const qsizetype space = line.indexOf(' ');
    if (space < 0) return false;
    out = FtpListItem{};
    out.FileName = Latin1(line.sliced(space + 1));
    bool typed = false;
    // A file without a size fact has a size nobody gave: -1, never 0.
    out.Size = -1;
    const QByteArrayView facts = line.first(space);
    for (qsizetype from = 0; from <= facts.size();) {
        qsizetype semicolon = facts.indexOf(';', from);
        if (semicolon < 0) semicolon = facts.size();
        const QByteArrayView fact = facts.sliced(from, semicolon - from);
        from = semicolon + 1;
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0) continue;
        const QByteArrayView key = fact.first(eq);
        const QByteArrayView value = fact.sliced(eq + 1);
        if (EqualsLower(key, "type")) {
            typed = true;
            if (EqualsLower(value, "dir")) out.ItemType = ditDirectory;
            else if (EqualsLower(value, "cdir") || EqualsLower(value, "pdir")) return false; // "." and ".."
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
    }
    if (out.Size < 0 && out.ItemType == ditDirectory) out.Size = 0;
    return typed || !out.FileName.isEmpty();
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
    return ParseList(line, today, texts, out);
}

bool ParseMlsdLine(const QByteArray& line, FtpListItem& out)
{
    TextBlocks blocks;
    return ParseMlsd(line, blocks, out);
}

struct ListingParser::State {
    bool mlsd;
    QDate today;
    UnixTexts texts;
};

ListingParser::ListingParser(bool mlsd, const QDate& today) : state_(new State{mlsd, today, {}}) {}

ListingParser::~ListingParser() = default;

void ListingParser::ParseLines(QByteArrayView all, FtpListItems& items)
{
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        longest_ = std::max(longest_, line.size());
        if (line.endsWith('\r')) line.chop(1);
        FtpListItem item;
        const bool ok = state_->mlsd ? ParseMlsd(line, state_->texts.blocks, item) : ParseList(line, state_->today, state_->texts, item);
        if (ok && IsAcceptableName(item.FileName)) items.push_back(std::move(item));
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
}

FtpListItems ParseListing(const QByteArray& data, bool mlsd, const QDate& today)
{
    FtpListItems items;
    ListingParser parser(mlsd, today);
    parser.Add(data, items);
    parser.Finish(items);
    return items;
}

} // namespace ftplisting
