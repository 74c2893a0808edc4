/*
 * Stores INI settings. IniDocument turns text into sections, each holding ordered keys, a
 * case-folded index over them and comments tied to a key position, and formats that model back
 * into text. TCustomIniFile builds the typed reads and writes on the ReadString and WriteString of
 * its subclasses, and reports each unreadable value once. TMemIniFile keeps one IniDocument behind
 * a shared_mutex, plus two extra parsed readings when an unmarked file holds bytes beyond ASCII,
 * and touches the disk only in LoadFile and UpdateFile. TIniFile loads and parses the file on
 * every call and saves it after each change it makes. A macro gives both Ex classes
 * write-or-delete.
 */
#include "foundation/IniFileEx.h"

#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/ValueText.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

namespace {

// Case folding produces the hash key for each section's index and for the reported set, so a key
// spelled "Width" or "WIDTH" finds the same entry.
QString Fold(const QString& name)
{
    return name.toCaseFolded();
}

// The file is line-based: a line break inside a name or value would start a
// new line and could smuggle in keys of its own.
QString OneLine(const QString& text)
{
    // The copy is changed in place; NUL is replaced as well, so no control character that ends or
    // splits a line reaches the file.
    QString out = text;
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    return out;
}

// Values are trimmed on reading, so a value with a blank at an edge is
// written in double quotes, and a quoted text whose inside begins or ends
// with a blank or a quote is read as that inside. No other value is quoted
// or unquoted: a line written by hand or by an earlier version
// ("Cmd="prog" "%s"") reads as it always did.
bool EdgeIsBlankOrQuote(QStringView value)
{
    // An empty view has no edge, so an empty value never counts as one to quote or unquote.
    return !value.isEmpty()
        && (value.front().isSpace() || value.back().isSpace() || value.front() == u'"' || value.back() == u'"');
}

QString Unquoted(const QString& trimmed)
{
    // Only a text that both starts and ends with a quote is a candidate. Example: "\"prog\"
    // \"%s\"" has the inside prog" "%s, which starts with p and ends with s, so it stays whole;
    // "\" a\"" has an inside that starts with a blank, so it gives " a".
    if (trimmed.size() < 2 || trimmed.front() != u'"' || trimmed.back() != u'"') return trimmed;
    const QStringView inside = QStringView(trimmed).mid(1, trimmed.size() - 2);
    return EdgeIsBlankOrQuote(inside) ? inside.toString() : trimmed;
}

// Quoted only where the value as it stands would not read back.
QString Quoted(const QString& value)
{
    // A value reads back unchanged when it has no blank at an edge and Unquoted would not strip
    // it. Example: "\"x \"" would lose its quotes on reading, so it is written as "\"\"x \"\"",
    // whose inside "\"x \"" starts with a quote and is returned whole.
    const bool readsBack = value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()
                                               && Unquoted(value).size() == value.size());
    return readsBack ? value : u'"' + value + u'"';
}

// Children come in order of first appearance, with case-insensitive duplicates dropped. For "a\b",
// "a\c\d" and "A\B\e", section "a" gives b and c; a name that is only "a\" adds nothing.
QStringList SubSections(const QStringList& all, const QString& section)
{
    QStringList out;
    const QString prefix = section + u'\\';
    for (const QString& name : all) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size()) continue;
        const QString child = name.mid(prefix.size()).section(u'\\', 0, 0);
        if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive)) out.append(child);
    }
    return out;
}

// The seven write-or-delete operations share one rule over either base.
template <class Ini, class T, class Writer>
void WriteOrDelete(Ini& ini, const QString& section, const QString& ident, bool equal, const T& value,
                   Writer write)
{
    // write is a pointer to a virtual member, so calling it on ini runs the subclass's override;
    // the key is deleted when the value equals the default.
    if (equal)
        ini.DeleteKey(section, ident);
    else
        (ini.*write)(section, ident, value);
}

// Exact comparison; NaN is never equal, not even to NaN.
bool SameDouble(double a, double b)
{
    return !std::isnan(a) && !std::isnan(b) && a == b;
}

} // namespace

// ---- IniDocument ----

void IniDocument::Parse(const QString& text)
{
    // Clearing first makes a parse replace the whole model instead of adding to it.
    Clear();
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The condition is <= so that a last line with no line break is read; a trailing break yields
    // an empty final line, which is skipped.
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QString line = text.mid(pos, end - pos).trimmed();
        // CR LF counts as one break, and a lone CR or a lone LF also ends a line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        pos = end + 1;
        if (line.isEmpty()) continue;
        // A comment someone wrote stays where it stands.
        if (line.startsWith(u';')) {
            // before is the number of keys read so far, so the comment is written back ahead of
            // the next key of its section, or after the last key when none follows.
            if (current)
                current->comments.push_back(Comment{qsizetype(current->keys.size()), line});
            else
                leading_.append(line);
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A section seen again is reused, which merges its keys into the first occurrence.
            current = FindSection(name);
            if (!current) current = &AddSection(name);
            continue;
        }
        // A line that opens like a section and does not close is damage, not
        // a key: written back, it could read as a section and take the keys
        // after it away from theirs.
        if (line.startsWith(u'[')) continue;
        const qsizetype eq = line.indexOf(u'=');
        // A key line before any section, or one with no '=' or a '=' in first place, is dropped.
        if (!current || eq <= 0) continue;
        const QString name = line.left(eq).trimmed();
        // The first value of a repeated key wins; later lines with the same folded name are
        // ignored.
        if (name.isEmpty() || current->index.contains(Fold(name))) continue;
        // The value is trimmed before Unquoted, matching the way Quoted protects blanks at the
        // edges.
        AddKey(*current, name, Unquoted(line.mid(eq + 1).trimmed()));
    }
}

QString IniDocument::Format() const
{
    QString out;
    // Comments from before the first section are written ahead of any section header.
    for (const QString& line : leading_) out += line + u'\n';
    bool first = true;
    for (const Section& s : sections_) {
        // One blank line separates sections; blank lines of the source are not kept.
        if (!first) out += u'\n';
        first = false;
        out += u'[' + s.name + QStringLiteral("]\n");
        auto comment = s.comments.cbegin();
        // The loop runs one past the last key so that comments anchored after the last key are
        // still written. It relies on comments being sorted by before, which Parse creates and
        // DeleteKey keeps.
        for (qsizetype i = 0; i <= qsizetype(s.keys.size()); ++i) {
            for (; comment != s.comments.cend() && comment->before <= i; ++comment) out += comment->line + u'\n';
            if (i < qsizetype(s.keys.size())) out += s.keys[i].name + u'=' + Quoted(s.keys[i].value) + u'\n';
        }
    }
    return out;
}

const IniDocument::Section* IniDocument::FindSection(const QString& section) const
{
    // A linear, case-insensitive scan that returns the first match; SetValue and Parse reuse
    // existing sections, so names do not repeat.
    for (const Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

IniDocument::Section* IniDocument::FindSection(const QString& section)
{
    // The non-const form reuses the const search so that both always agree.
    return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

const QString* IniDocument::FindValue(const QString& section, const QString& ident) const
{
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto it = s->index.constFind(Fold(ident));
    // The index gives the key's position in keys; the returned pointer stays good only until the
    // keys of that section change.
    return it == s->index.constEnd() ? nullptr : &s->keys[*it].value;
}

IniDocument::Section& IniDocument::AddSection(const QString& name)
{
    // New sections go to the end. The returned reference is good only until the next section is
    // added, because the vector may reallocate.
    sections_.push_back(Section{name, {}, {}, {}});
    return sections_.back();
}

void IniDocument::AddKey(Section& s, const QString& name, const QString& value)
{
    // The position is taken before push_back, so it equals the index the new key receives.
    s.index.insert(Fold(name), qsizetype(s.keys.size()));
    s.keys.push_back(Key{name, value});
}

void IniDocument::SetValue(const QString& section, const QString& ident, const QString& value)
{
    // Section and key names are cleaned too, and the lookup uses the cleaned forms, so a name with
    // a break finds the entry it was stored under.
    const QString sec = OneLine(section), name = OneLine(ident);
    Section* s = FindSection(sec);
    if (!s) s = &AddSection(sec);
    const auto it = s->index.constFind(Fold(name));
    if (it != s->index.constEnd())
        s->keys[*it].value = OneLine(value);
    else
        AddKey(*s, name, OneLine(value));
}

bool IniDocument::DeleteKey(const QString& section, const QString& ident)
{
    Section* s = FindSection(section);
    if (!s) return false;
    const auto it = s->index.constFind(Fold(ident));
    if (it == s->index.constEnd()) return false;
    const qsizetype at = *it;
    // Erasing shifts every later key down by one, so their stored positions are stale until the
    // index is rebuilt below.
    s->keys.erase(s->keys.begin() + at);
    // A comment keeps its place among the keys left.
    for (Comment& c : s->comments)
        if (c.before > at) --c.before;
    // The index is rebuilt from scratch rather than adjusted, which keeps every position equal to
    // its place in keys.
    s->index.clear();
    for (qsizetype i = 0; i < qsizetype(s->keys.size()); ++i) s->index.insert(Fold(s->keys[i].name), i);
    return true;
}

bool IniDocument::EraseSection(const QString& section)
{
    // Only the first case-insensitive match is removed, together with its comments; leading
    // comments stay.
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.erase(it);
            return true;
        }
    }
    return false;
}

// ---- TCustomIniFile: typed values over strings ----

template <class T, class Parse>
T TCustomIniFile::ReadTyped(const QString& section, const QString& ident, T def, const char* what, Parse parse) const
{
    // ReadString is virtual, so the text comes from the subclass store. An empty or missing value
    // gives def without any report.
    const QString text = ReadString(section, ident, QString());
    if (text.isEmpty()) return def;
    T value;
    if (parse(text, value)) return value;
    // The parser's own output is discarded on failure, and the caller's default is returned.
    ReportUnreadable(section, ident, text, what);
    return def;
}

void TCustomIniFile::ReportUnreadable(const QString& section, const QString& ident, const QString& text,
                                      const char* what) const
{
    {
        // The lock guards reported_, since typed reads are const and may run on several threads at
        // once.
        const std::lock_guard lock(reportedLock_);
        // The entry includes the text, so the same key is reported again once it holds a different
        // bad value.
        const QString seen = Fold(section) + u'\n' + Fold(ident) + u'\n' + text;
        if (reported_.contains(seen)) return;
        reported_.insert(seen);
    }
    // One pass of arg: a % in the text stays as it is.
    const QString line = QStringLiteral("設定ファイル %1 の [%2] %3=%4 は%5ではありません。既定値を使います")
                             .arg(FileName(), section, ident, text, QString::fromUtf8(what));
    // OperationLog may give no log, for instance in a process without one; standard error then
    // takes the line.
    if (TLog* log = OperationLog())
        log->Write(LogError, line);
    else
        qWarning("vesk2: %s", qUtf8Printable(line));
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    return ReadTyped(section, ident, def, "有効な整数値", TryStrToInt);
}

TColor TCustomIniFile::ReadColor(const QString& section, const QString& ident, const QString& def) const
{
    // def is converted on every call, and that conversion is the default when the stored text is
    // no colour.
    return ReadTyped(section, ident, StringToColor(def), "有効な色", TryStringToColor);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // Any integer reads (not 0 is yes); the log names the two values a
    // yes/no key is written with, not an integer.
    return ReadTyped(section, ident, def, "1(はい)か0(いいえ)", [](const QString& text, bool& value) {
        int number = 0;
        if (!TryStrToInt(text, number)) return false;
        value = number != 0;
        return true;
    });
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    // Written as 1 or 0, which ReadBool reads back as true for any non-zero integer.
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TDateTime TCustomIniFile::ReadDate(const QString& section, const QString& ident, TDateTime def) const
{
    return ReadTyped(section, ident, def, "有効な日付", TryStrToDate);
}

TDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& ident, TDateTime def) const
{
    return ReadTyped(section, ident, def, "有効な日時", TryStrToDateTime);
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& ident, double def) const
{
    return ReadTyped(section, ident, def, "有効な数値", TryStrToFloat);
}

TDateTime TCustomIniFile::ReadTime(const QString& section, const QString& ident, TDateTime def) const
{
    return ReadTyped(section, ident, def, "有効な時刻", TryStrToTime);
}

void TCustomIniFile::WriteDate(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TCustomIniFile::WriteTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value));
}

void TCustomIniFile::ReadSections(const QString& section, QStringList& strings) const
{
    QStringList all;
    // All section names are read through the subclass first, then filtered by SubSections.
    ReadSections(all);
    strings = SubSections(all, section);
}

bool TCustomIniFile::SectionExists(const QString& section) const
{
    // This base test is true only when the section has at least one key, so a section with no keys
    // counts as missing; TMemIniFile overrides it with a plain name lookup.
    QStringList keys;
    ReadSection(section, keys);
    return !keys.isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    QStringList keys;
    ReadSection(section, keys);
    // Names match without regard to case, as the document's own lookups do.
    return keys.contains(ident, Qt::CaseInsensitive);
}

int TCustomIniFile::ReadCount(const QString& section, const QString& ident) const
{
    // Example: -5 reads as 0, 20000 as 10000; an unreadable value is reported and gives 0.
    return std::clamp(ReadInteger(section, ident, 0), 0, kMaxRecordCount);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const QString& fileName) : TCustomIniFile(fileName)
{
    // No lock is taken here; no other thread can reach the object during construction.
    LoadFile();
}

void TMemIniFile::LoadFile()
{
    // Everything is reset first, so a missing file, an empty name or a read error leaves an empty,
    // unmodified store with a default format.
    doc_.Clear();
    readings_.reset();
    format_ = platform::TextContent();
    modified_ = false;
    if (FileName().isEmpty()) return;
    QByteArray bytes;
    try {
        bytes = platform::ReadBinaryFile(FileName());
    } catch (const OsError& e) {
        // Only a missing file is treated as an empty store; any other OsError propagates, with the
        // store already cleared.
        if (e.Errno() == ENOENT) return;
        throw;
    }
    platform::TextContent content = platform::DecodeText(bytes);
    doc_.Parse(content.text);
    // Without a mark, a value beyond ASCII may read either way: its place
    // decides (TConfig2), so both readings are kept.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    // The second readings exist only for an unmarked (Ansi) file with non-ASCII bytes; in every
    // other case readings_ stays null.
    if (content.encoding == platform::TextEncoding::Ansi && !ascii) {
        const platform::AnsiReadings both = platform::ReadAnsiBothWays(bytes);
        readings_ = std::make_unique<BothReadings>();
        readings_->Exact.Parse(both.Exact);
        readings_->Cp932.Parse(both.Cp932);
    }
    // Only the encoding and line-end form is kept for writing; the text itself lives in doc_.
    format_ = std::move(content);
    format_.text.clear();
}

void TMemIniFile::ForgetReadings(const QString& section, const QString& ident)
{
    // Called under the unique lock. It removes the key from both readings, so ReadStringReadings
    // then returns none for it.
    if (!readings_) return;
    readings_->Exact.DeleteKey(section, ident);
    readings_->Cp932.DeleteKey(section, ident);
}

std::optional<TMemIniFile::ValueReadings> TMemIniFile::ReadStringReadings(const QString& section,
                                                                         const QString& ident) const
{
    // A shared lock: several readers may run at once while writers wait.
    std::shared_lock lock(mutex_);
    if (!readings_) return std::nullopt;
    const QString* exact = readings_->Exact.FindValue(section, ident);
    if (!exact) return std::nullopt;
    ValueReadings r{*exact, std::nullopt};
    const QString* cp932 = readings_->Cp932.FindValue(section, ident);
    // The CP932 reading is left out when it holds kept bytes, so callers get only the exact form
    // then.
    if (cp932 && !platform::HasKeptBytes(*cp932)) r.Cp932 = *cp932;
    return r;
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    std::shared_lock lock(mutex_);
    const QString* v = doc_.FindValue(section, ident);
    return v ? *v : def;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Readings are forgotten before the new value goes in, so no stale file reading can be
    // returned for a key that was rewritten.
    std::unique_lock lock(mutex_);
    ForgetReadings(section, ident);
    doc_.SetValue(section, ident, value);
    modified_ = true;
}

void TMemIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    std::shared_lock lock(mutex_);
    strings.clear();
    if (const auto* s = doc_.FindSection(section))
        for (const auto& k : s->keys) strings.append(k.name);
}

void TMemIniFile::ReadSections(QStringList& strings) const
{
    std::shared_lock lock(mutex_);
    strings.clear();
    for (const auto& s : doc_.Sections()) strings.append(s.name);
}

void TMemIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    std::shared_lock lock(mutex_);
    strings.clear();
    if (const auto* s = doc_.FindSection(section))
        for (const auto& k : s->keys) strings.append(k.name + u'=' + k.value);
}

void TMemIniFile::EraseSection(const QString& section)
{
    std::unique_lock lock(mutex_);
    // The readings lose the section even when the store itself has none by that name.
    if (readings_) {
        readings_->Exact.EraseSection(section);
        readings_->Cp932.EraseSection(section);
    }
    // modified_ is set only when a section was really removed, and likewise for DeleteKey below.
    if (doc_.EraseSection(section)) modified_ = true;
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    std::unique_lock lock(mutex_);
    ForgetReadings(section, ident);
    if (doc_.DeleteKey(section, ident)) modified_ = true;
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    std::shared_lock lock(mutex_);
    // Unlike the base test, this is true for a section that has no keys.
    return doc_.FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    std::shared_lock lock(mutex_);
    return doc_.FindValue(section, ident) != nullptr;
}

void TMemIniFile::UpdateFile()
{
    std::unique_lock lock(mutex_);
    // The lock is held through formatting and writing, so readers wait for the I/O. When the write
    // throws, modified_ stays set.
    platform::WriteTextFileLike(FileName(), doc_.Format(), format_, platform::FileMode::OwnerOnly);
    modified_ = false;
}

void TMemIniFile::Rename(const QString& newFileName, bool reload)
{
    std::unique_lock lock(mutex_);
    // The name changes before the reload; when LoadFile throws, the store is already cleared and
    // belongs to the new name.
    SetFileName(newFileName);
    if (reload) LoadFile();
}

bool TMemIniFile::Modified() const
{
    std::shared_lock lock(mutex_);
    return modified_;
}

platform::TextEncoding TMemIniFile::Encoding() const
{
    std::shared_lock lock(mutex_);
    return format_.encoding;
}

QString TMemIniFile::GetText() const
{
    std::shared_lock lock(mutex_);
    // The same text that UpdateFile would write.
    return doc_.Format();
}

// ---- TIniFile ----

TIniFile::Loaded TIniFile::Load() const
{
    // When the file cannot be read, the result is an empty document with a default format, which a
    // later Save writes under that format.
    Loaded f;
    platform::TextContent content;
    if (platform::TryReadTextFile(FileName(), content)) {
        f.doc.Parse(content.text);
        f.format = std::move(content);
        f.format.text.clear();
    }
    return f;
}

void TIniFile::Save(const Loaded& file)
{
    platform::WriteTextFileLike(FileName(), file.doc.Format(), file.format, platform::FileMode::OwnerOnly);
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    // Each call reads and parses the whole file.
    const Loaded f = Load();
    const QString* v = f.doc.FindValue(section, ident);
    return v ? *v : def;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Load, change and save happen within one call, so the file holds the change as soon as this
    // returns.
    Loaded f = Load();
    f.doc.SetValue(section, ident, value);
    Save(f);
}

void TIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    strings.clear();
    const Loaded f = Load();
    if (const auto* s = f.doc.FindSection(section))
        for (const auto& k : s->keys) strings.append(k.name);
}

void TIniFile::ReadSections(QStringList& strings) const
{
    strings.clear();
    const Loaded f = Load();
    for (const auto& s : f.doc.Sections()) strings.append(s.name);
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    strings.clear();
    const Loaded f = Load();
    if (const auto* s = f.doc.FindSection(section))
        for (const auto& k : s->keys) strings.append(k.name + u'=' + k.value);
}

void TIniFile::EraseSection(const QString& section)
{
    Loaded f = Load();
    // The file is rewritten only when a section was removed, and the same holds for DeleteKey
    // below.
    if (f.doc.EraseSection(section)) Save(f);
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    Loaded f = Load();
    if (f.doc.DeleteKey(section, ident)) Save(f);
}

// ---- write-or-delete ----

#define VESK2_WRITE_DEF_FAMILY(Class, Base)                                                              \
    void Class::WriteStringDef(const QString& section, const QString& ident, const QString& value,     \
                               const QString& def)                                                      \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, value == def, value, &Base::WriteString);                 \
    }                                                                                                   \
    void Class::WriteIntegerDef(const QString& section, const QString& ident, int value, int def)      \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, value == def, value, &Base::WriteInteger);                \
    }                                                                                                   \
    void Class::WriteBoolDef(const QString& section, const QString& ident, bool value, bool def)       \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, value == def, value, &Base::WriteBool);                   \
    }                                                                                                   \
    void Class::WriteDateDef(const QString& section, const QString& ident, TDateTime value,            \
                             TDateTime def)                                                             \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, SameDouble(value, def), value, &Base::WriteDate);         \
    }                                                                                                   \
    void Class::WriteDateTimeDef(const QString& section, const QString& ident, TDateTime value,        \
                                 TDateTime def)                                                         \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, SameDouble(value, def), value, &Base::WriteDateTime);     \
    }                                                                                                   \
    void Class::WriteFloatDef(const QString& section, const QString& ident, double value, double def)  \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, SameDouble(value, def), value, &Base::WriteFloat);        \
    }                                                                                                   \
    void Class::WriteTimeDef(const QString& section, const QString& ident, TDateTime value,            \
                             TDateTime def)                                                             \
    {                                                                                                   \
        WriteOrDelete(*this, section, ident, SameDouble(value, def), value, &Base::WriteTime);         \
    }

// Both expansions name TCustomIniFile as Base, so each write goes through the virtual WriteString
// of the class itself.
VESK2_WRITE_DEF_FAMILY(TMemIniFileEx, TCustomIniFile)
VESK2_WRITE_DEF_FAMILY(TIniFileEx, TCustomIniFile)

#undef VESK2_WRITE_DEF_FAMILY

void TMemIniFileEx::Reload()
{
    // Renaming to the same name with reload set takes the lock and rereads the file, which drops
    // all unsaved changes.
    Rename(FileName(), true);
}
