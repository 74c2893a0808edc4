/*
 * Reads and writes the program's settings through TConfig2's section/key store: window geometry,
 * folder history and paths, find and pre-option histories, and rename parameters. Single values go
 * straight to ReadInteger/ReadString and their writers. Records are described as tables of Field
 * entries pairing a key with a member pointer, and ReadFields/WriteFields walk a table so each
 * record's keys and types are kept in one place. Lists are stored as a count key plus indexed
 * keys, and WriteFindHistory, SetPreOptionHistory and SetChgFNameParam erase their section before
 * rewriting it. One process-wide TConfig2 is held here and reached through Config2 and SetConfig2.
 */
#include "foundation/Config2.h"

#include "platform/NativeName.h"

#include <array>
#include <type_traits>
#include <variant>

namespace {

// Section and key names as they appear in the stored settings; renaming one means values saved
// under the old name are no longer read.
const QString kDeskTop = QStringLiteral("DeskTop");
const QString kHistory = QStringLiteral("History");
const QString kPath = QStringLiteral("Path");
const QString kSelectFile = QStringLiteral("SelectFile");
const QString kFindFile = QStringLiteral("FindFile");
const QString kPreOption = QStringLiteral("PreOption");
const QString kChgFName = QStringLiteral("ChgFNameParam");
const QString kCount = QStringLiteral("Count");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kStatusHeight = QStringLiteral("StatusHeight");
const QString kConfigTabNum = QStringLiteral("ConfigTabNum");

// Field key followed by the entry index: "ptn0".
QString Key(const char* field, int index)
{
    return QLatin1String(field) + QString::number(index);
}

// A function-local static, so the holder exists on first use whatever the static initialisation
// order; it starts empty, so Config2 returns null until SetConfig2 has been called.
std::unique_ptr<TConfig2>& Instance()
{
    static std::unique_ptr<TConfig2> instance;
    return instance;
}

} // namespace

const std::vector<ChgFNameReplaceEntry>& ChgFNameBuiltinReplaces()
{
    // Built once on first call and shared. GetChgFNameParam puts copies of these at the front of
    // every ReplaceList it returns, and drops any stored entry that matches one of them by name
    // and pattern.
    static const std::vector<ChgFNameReplaceEntry> builtins{
        {QStringLiteral("*大文字変換"), QStringLiteral("(*)"), false, false, 0, QStringLiteral("\\U$1"),
         QStringLiteral("abc.def")},
        {QStringLiteral("*小文字変換"), QStringLiteral("(*)"), false, false, 0, QStringLiteral("\\L$1"),
         QStringLiteral("ABC.DEF")},
        {QStringLiteral("*ハイフン入れ替え"), QStringLiteral("^(.+)\\-(.+)$"), true, true, 1, QStringLiteral("$2-$1"),
         QStringLiteral("123-456.txt")},
    };
    return builtins;
}

// ---- DeskTop, History, Path ----

int TConfig2::GetLeft(int def) const { return ReadInteger(kDeskTop, kLeft, def); }
// Each geometry value is its own integer key in the DeskTop section; the caller supplies the value
// returned when the key is absent.
int TConfig2::GetTop(int def) const { return ReadInteger(kDeskTop, kTop, def); }
int TConfig2::GetWidth(int def) const { return ReadInteger(kDeskTop, kWidth, def); }
int TConfig2::GetHeight(int def) const { return ReadInteger(kDeskTop, kHeight, def); }
int TConfig2::GetStatusHeight(int def) const { return ReadInteger(kDeskTop, kStatusHeight, def); }
void TConfig2::SetLeft(int value) { WriteInteger(kDeskTop, kLeft, value); }
void TConfig2::SetTop(int value) { WriteInteger(kDeskTop, kTop, value); }
void TConfig2::SetWidth(int value) { WriteInteger(kDeskTop, kWidth, value); }
void TConfig2::SetHeight(int value) { WriteInteger(kDeskTop, kHeight, value); }
void TConfig2::SetStatusHeight(int value) { WriteInteger(kDeskTop, kStatusHeight, value); }
// Unlike the geometry getters, the tab number falls back to 0.
int TConfig2::GetConfigTabNum() const { return ReadInteger(kDeskTop, kConfigTabNum, 0); }
void TConfig2::SetConfigTabNum(int value) { WriteInteger(kDeskTop, kConfigTabNum, value); }

// History entries are keyed by the bare index ("0", "1", ...); a missing key gives an empty
// string.
QString TConfig2::GetHistory(int index) const
{
    return ReadString(kHistory, QString::number(index), QString());
}

void TConfig2::SetHistory(int index, const QString& path)
{
    WriteString(kHistory, QString::number(index), path);
}

// Only this one key is removed and later entries keep their numbers, so the stored history can
// have gaps.
void TConfig2::DeleteHistory(int index)
{
    DeleteKey(kHistory, QString::number(index));
}

QString TConfig2::GetPath(const QString& key, const QString& def) const
{
    return ReadString(kPath, key, def);
}

void TConfig2::SetPath(const QString& key, const QString& folder)
{
    WriteString(kPath, key, folder);
}

// These overloads route through ReadPlace, so the caller's test decides which reading of the
// stored value is returned.
QString TConfig2::GetHistory(int index, const PlaceTest& isThere) const
{
    return ReadPlace(kHistory, QString::number(index), QString(), isThere);
}

QString TConfig2::GetPath(const QString& key, const QString& def, const PlaceTest& isThere) const
{
    return ReadPlace(kPath, key, def, isThere);
}

// The plain read (with its default) is computed first and is the answer when no alternative
// readings are available or none is usable.
QString TConfig2::ReadPlace(const QString& section, const QString& ident, const QString& def,
                            const PlaceTest& isThere) const
{
    const QString stored = ReadString(section, ident, def);
    const std::optional<ValueReadings> r = ReadStringReadings(section, ident);
    if (!r) return stored;
    // The exact reading wins whenever the caller's test accepts it.
    if (isThere(r->Exact)) return r->Exact;
    // The CP932 reading is tried only when it exists and differs from the exact one, so the test
    // never runs twice on the same string.
    if (r->Cp932 && *r->Cp932 != r->Exact && isThere(*r->Cp932)) return *r->Cp932;
    // When no reading passes the test, the exact reading is returned unless platform::HasKeptBytes
    // reports it as holding kept bytes, in which case the plain read is returned.
    return platform::HasKeptBytes(r->Exact) ? stored : r->Exact;
}

// ---- records ----
//
// A record is a table of its fields: each key once, with the member it
// reads and writes. Index < 0 stores the key as it is, else key + index.

namespace {

// The variant alternative (QString, bool or int member of R) decides which typed read or write
// call is used for that key.
template <class R>
struct Field {
    const char* Key;
    std::variant<QString R::*, bool R::*, int R::*> Member;
};

// For example FieldKey("PageIndex", -1) gives "PageIndex", and FieldKey("ptn", 2) gives "ptn2".
QString FieldKey(const char* key, int index)
{
    return index < 0 ? QString::fromLatin1(key) : Key(key, index);
}

template <class R, size_t N>
void ReadFields(const TConfig2& ini, const QString& section, int index, const std::array<Field<R>, N>& fields,
                const R& def, R& out)
{
    // Every field falls back to the same member of def, so def supplies the per-record defaults
    // for keys that are absent.
    for (const Field<R>& f : fields) {
        const QString key = FieldKey(f.Key, index);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(out.*member)>;
                // if constexpr instantiates only the call matching the member's type; anything not
                // QString or bool (int here) goes to ReadInteger.
                if constexpr (std::is_same_v<T, QString>)
                    out.*member = ini.ReadString(section, key, def.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    out.*member = ini.ReadBool(section, key, def.*member);
                else
                    out.*member = ini.ReadInteger(section, key, def.*member);
            },
            f.Member);
    }
}

template <class R, size_t N>
void WriteFields(TConfig2& ini, const QString& section, int index, const std::array<Field<R>, N>& fields, const R& in)
{
    for (const Field<R>& f : fields) {
        const QString key = FieldKey(f.Key, index);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(in.*member)>;
                // Mirrors ReadFields, so a value written here is read back by the same typed call
                // under the same key.
                if constexpr (std::is_same_v<T, QString>)
                    ini.WriteString(section, key, in.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    ini.WriteBool(section, key, in.*member);
                else
                    ini.WriteInteger(section, key, in.*member);
            },
            f.Member);
    }
}

// Shared by the SelectFile, FindFile and PreOption sections, so the same keys appear in each, only
// with different defaults.
const std::array<Field<FindCriteria>, 8> kCriteriaFields{{
    {"ptn", &FindCriteria::FilePattern},
    {"exc_ptn", &FindCriteria::ExcFilePattern},
    {"reg", &FindCriteria::FileRegexp},
    {"ic", &FindCriteria::FileIgnoreCase},
    {"dir_ptn", &FindCriteria::DirPattern},
    {"exc_dir_ptn", &FindCriteria::ExcDirPattern},
    {"dir_reg", &FindCriteria::DirRegexp},
    {"dir_ic", &FindCriteria::DirIgnoreCase},
}};

// A find entry's name comes before its filter, its mode after it.
const std::array<Field<FindHistoryEntry>, 1> kFindNameFields{{{"set_name", &FindHistoryEntry::SetName}}};
const std::array<Field<FindHistoryEntry>, 1> kFindModeFields{{{"sel_mode", &FindHistoryEntry::SelMode}}};

const std::array<Field<PreOptionHistoryEntry>, 1> kPreOptionEntryFields{{{"set_name", &PreOptionHistoryEntry::SetName}}};

// The "cp_", "mv_" and "del_" prefixes keep the three option tables apart inside one indexed
// PreOption record.
const std::array<Field<CopyOptions>, 3> kCopyFields{{
    {"cp_nomkdir", &CopyOptions::NoMakeEmptyDir},
    {"cp_opt_enabled", &CopyOptions::ConfrictAuto},
    {"cp_opt_idx", &CopyOptions::ConfrictMode},
}};

const std::array<Field<MoveOptions>, 3> kMoveFields{{
    {"mv_nomvdir", &MoveOptions::NoMoveEmptyDir},
    {"mv_opt_enabled", &MoveOptions::ConfrictAuto},
    {"mv_opt_idx", &MoveOptions::ConfrictMode},
}};

const std::array<Field<DeleteOptions>, 3> kDeleteFields{{
    {"del_nodeldir", &DeleteOptions::NoDelEmptyDir},
    {"del_opt_enabled", &DeleteOptions::ConfrictAuto},
    {"del_opt_idx", &DeleteOptions::ConfrictMode},
}};

// Read and written with index -1, so these keys are stored bare rather than with an entry number.
const std::array<Field<ChgFNameParam>, 8> kChgFNameFields{{
    {"PageIndex", &ChgFNameParam::PageIndex},
    {"zerof_idx", &ChgFNameParam::ZeroFillIndex},
    {"zerof_fillcnt", &ChgFNameParam::ZeroFillDigits},
    {"zerof_part", &ChgFNameParam::ZeroFillPart},
    {"zerof_samp_src", &ChgFNameParam::ZeroFillSample},
    {"zeros_idx", &ChgFNameParam::ZeroSuppressIndex},
    {"zeros_part", &ChgFNameParam::ZeroSuppressPart},
    {"zeros_samp_src", &ChgFNameParam::ZeroSuppressSample},
}};

const std::array<Field<ChgFNameReplaceEntry>, 7> kReplaceFields{{
    {"set_name", &ChgFNameReplaceEntry::Name},
    {"rep_src", &ChgFNameReplaceEntry::Pattern},
    {"rep_regex", &ChgFNameReplaceEntry::Regex},
    {"rep_ic", &ChgFNameReplaceEntry::IgnoreCase},
    {"rep_part", &ChgFNameReplaceEntry::Part},
    {"rep_dst", &ChgFNameReplaceEntry::Replace},
    {"rep_samp_src", &ChgFNameReplaceEntry::Sample},
}};

// The "rep1_" prefix keeps these keys apart from the "rep_" list, since both lists live in the
// same section.
const std::array<Field<ChgFNameReplace1Entry>, 6> kReplace1Fields{{
    {"rep1_name", &ChgFNameReplace1Entry::Name},
    {"rep1_src", &ChgFNameReplace1Entry::Src},
    {"rep1_ic", &ChgFNameReplace1Entry::IgnoreCase},
    {"rep1_part", &ChgFNameReplace1Entry::Part},
    {"rep1_dst", &ChgFNameReplace1Entry::Replace},
    {"rep1_samp_src", &ChgFNameReplace1Entry::Sample},
}};

// Own count keys instead of kCount, because the rename section holds two separate lists.
const QString kReplaceCount = QStringLiteral("rep_cnt");
const QString kReplace1Count = QStringLiteral("rep1_cnt");

// Reads "count" records of a section.
template <class R, class ReadOne>
std::vector<R> ReadRecords(const TConfig2& ini, const QString& section, const QString& count, ReadOne readOne)
{
    // Records are read as indexes 0 to n-1 from the count key alone; indexed keys beyond the count
    // are ignored.
    const int n = ini.ReadCount(section, count);
    std::vector<R> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.push_back(readOne(i));
    return list;
}

} // namespace

std::vector<FindHistoryEntry> TConfig2::ReadFindHistory(const QString& section, const FindCriteria& def) const
{
    // The name and mode fall back to a default-constructed entry, and the criteria fall back to
    // the section's own defaults in def.
    return ReadRecords<FindHistoryEntry>(*this, section, kCount, [&](int i) {
        FindHistoryEntry e;
        ReadFields(*this, section, i, kFindNameFields, FindHistoryEntry{}, e);
        ReadFields(*this, section, i, kCriteriaFields, def, e.Criteria);
        ReadFields(*this, section, i, kFindModeFields, FindHistoryEntry{}, e);
        return e;
    });
}

void TConfig2::WriteFindHistory(const QString& section, const std::vector<FindHistoryEntry>& list)
{
    // Erasing first removes entries whose indexes lie beyond the new count, left over from a
    // longer earlier list.
    EraseSection(section);
    WriteInteger(section, kCount, int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        WriteFields(*this, section, i, kFindNameFields, list[i]);
        WriteFields(*this, section, i, kCriteriaFields, list[i].Criteria);
        WriteFields(*this, section, i, kFindModeFields, list[i]);
    }
}

std::vector<FindHistoryEntry> TConfig2::GetSelectFileHistory() const
{
    // Select and find histories share one layout and differ only in section and default criteria.
    return ReadFindHistory(kSelectFile, DefaultSelectCriteria);
}

void TConfig2::SetSelectFileHistory(const std::vector<FindHistoryEntry>& list)
{
    WriteFindHistory(kSelectFile, list);
}

std::vector<FindHistoryEntry> TConfig2::GetFindFileHistory() const
{
    return ReadFindHistory(kFindFile, DefaultSearchCriteria);
}

void TConfig2::SetFindFileHistory(const std::vector<FindHistoryEntry>& list)
{
    WriteFindHistory(kFindFile, list);
}

std::vector<PreOptionHistoryEntry> TConfig2::GetPreOptionHistory() const
{
    const QString& sec = kPreOption;
    return ReadRecords<PreOptionHistoryEntry>(*this, sec, kCount, [&](int i) {
        PreOptionHistoryEntry e;
        ReadFields(*this, sec, i, kPreOptionEntryFields, PreOptionHistoryEntry{}, e);
        // Each part of the entry falls back to its own Default* object when its keys are missing.
        ReadFields(*this, sec, i, kCriteriaFields, DefaultPreOptionCriteria, e.Criteria);
        ReadFields(*this, sec, i, kCopyFields, DefaultCopyOptions, e.CopyOpt);
        ReadFields(*this, sec, i, kMoveFields, DefaultMoveOptions, e.MoveOpt);
        ReadFields(*this, sec, i, kDeleteFields, DefaultDeleteOptions, e.DeleteOpt);
        return e;
    });
}

void TConfig2::SetPreOptionHistory(const std::vector<PreOptionHistoryEntry>& list)
{
    const QString& sec = kPreOption;
    EraseSection(sec);
    WriteInteger(sec, kCount, int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const PreOptionHistoryEntry& e = list[i];
        WriteFields(*this, sec, i, kPreOptionEntryFields, e);
        WriteFields(*this, sec, i, kCriteriaFields, e.Criteria);
        WriteFields(*this, sec, i, kCopyFields, e.CopyOpt);
        WriteFields(*this, sec, i, kMoveFields, e.MoveOpt);
        WriteFields(*this, sec, i, kDeleteFields, e.DeleteOpt);
    }
}

// ---- rename parameters ----

ChgFNameParam TConfig2::GetChgFNameParam() const
{
    const QString& sec = kChgFName;
    ChgFNameParam p;
    ReadFields(*this, sec, -1, kChgFNameFields, ChgFNameParam{}, p);

    // Example with three built-ins: a stored copy of the second one stops at first = 1 < 3 and is
    // dropped; a new entry X runs to the end and is appended; a later repeat of X stops at X's
    // index (3 or more) and is appended again.
    p.ReplaceList = ChgFNameBuiltinReplaces();
    const size_t builtins = p.ReplaceList.size();
    for (ChgFNameReplaceEntry& e : ReadRecords<ChgFNameReplaceEntry>(*this, sec, kReplaceCount, [&](int i) {
             ChgFNameReplaceEntry e;
             ReadFields(*this, sec, i, kReplaceFields, ChgFNameReplaceEntry{}, e);
             return e;
         })) {
        // Records with neither name nor pattern are skipped, so the list can hold fewer entries
        // than the stored count says.
        if (e.Name.isEmpty() && e.Pattern.isEmpty()) continue;
        // Only the first match counts: a copy of a built-in example is
        // dropped, a repeat of a stored entry is kept.
        size_t first = 0;
        while (first < p.ReplaceList.size() &&
               !(p.ReplaceList[first].Name == e.Name && p.ReplaceList[first].Pattern == e.Pattern))
            ++first;
        if (first < builtins) continue;
        p.ReplaceList.push_back(std::move(e));
    }

    for (ChgFNameReplace1Entry& e : ReadRecords<ChgFNameReplace1Entry>(*this, sec, kReplace1Count, [&](int i) {
             ChgFNameReplace1Entry e;
             ReadFields(*this, sec, i, kReplace1Fields, ChgFNameReplace1Entry{}, e);
             return e;
         })) {
        // This list has no built-ins and no duplicate check; only records with neither name nor
        // source are skipped.
        if (e.Name.isEmpty() && e.Src.isEmpty()) continue;
        p.Replace1List.push_back(std::move(e));
    }
    return p;
}

void TConfig2::SetChgFNameParam(const ChgFNameParam& p)
{
    const QString& sec = kChgFName;
    // The whole ReplaceList is written, built-ins included; on reading back, those copies match
    // the built-ins and are dropped, so they are not doubled.
    EraseSection(sec);
    // Index -1 writes the scalar fields under bare keys, matching the read in GetChgFNameParam.
    WriteFields(*this, sec, -1, kChgFNameFields, p);
    WriteInteger(sec, kReplaceCount, int(p.ReplaceList.size()));
    for (int i = 0; i < int(p.ReplaceList.size()); ++i)
        WriteFields(*this, sec, i, kReplaceFields, p.ReplaceList[i]);
    WriteInteger(sec, kReplace1Count, int(p.Replace1List.size()));
    for (int i = 0; i < int(p.Replace1List.size()); ++i)
        WriteFields(*this, sec, i, kReplace1Fields, p.Replace1List[i]);
}

TConfig2* Config2()
{
    // The holder keeps ownership; the returned pointer is null until SetConfig2 has stored an
    // instance.
    return Instance().get();
}

void SetConfig2(std::unique_ptr<TConfig2> config)
{
    // Assigning destroys any previous instance, so pointers obtained earlier from Config2 then
    // refer to a destroyed object.
    Instance() = std::move(config);
}
