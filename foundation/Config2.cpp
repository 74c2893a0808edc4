#include "foundation/Config2.h"

namespace {

const QString kDeskTop = QStringLiteral("DeskTop");
const QString kHistory = QStringLiteral("History");
const QString kPath = QStringLiteral("Path");
const QString kSelectFile = QStringLiteral("SelectFile");
const QString kFindFile = QStringLiteral("FindFile");
const QString kPreOption = QStringLiteral("PreOption");
const QString kChgFName = QStringLiteral("ChgFNameParam");
const QString kCount = QStringLiteral("Count");

// Field key followed by the entry index: "ptn0".
QString Key(const char* field, int index)
{
    return QLatin1String(field) + QString::number(index);
}

std::unique_ptr<TConfig2>& Instance()
{
    static std::unique_ptr<TConfig2> instance;
    return instance;
}

} // namespace

const std::vector<ChgFNameReplaceEntry>& ChgFNameBuiltinReplaces()
{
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

int TConfig2::GetLeft(int def) const { return ReadInteger(kDeskTop, QStringLiteral("Left"), def); }
int TConfig2::GetTop(int def) const { return ReadInteger(kDeskTop, QStringLiteral("Top"), def); }
int TConfig2::GetWidth(int def) const { return ReadInteger(kDeskTop, QStringLiteral("Width"), def); }
int TConfig2::GetHeight(int def) const { return ReadInteger(kDeskTop, QStringLiteral("Height"), def); }
int TConfig2::GetStatusHeight(int def) const { return ReadInteger(kDeskTop, QStringLiteral("StatusHeight"), def); }
void TConfig2::SetLeft(int value) { WriteInteger(kDeskTop, QStringLiteral("Left"), value); }
void TConfig2::SetTop(int value) { WriteInteger(kDeskTop, QStringLiteral("Top"), value); }
void TConfig2::SetWidth(int value) { WriteInteger(kDeskTop, QStringLiteral("Width"), value); }
void TConfig2::SetHeight(int value) { WriteInteger(kDeskTop, QStringLiteral("Height"), value); }
void TConfig2::SetStatusHeight(int value) { WriteInteger(kDeskTop, QStringLiteral("StatusHeight"), value); }
int TConfig2::GetConfigTabNum() const { return ReadInteger(kDeskTop, QStringLiteral("ConfigTabNum"), 0); }
void TConfig2::SetConfigTabNum(int value) { WriteInteger(kDeskTop, QStringLiteral("ConfigTabNum"), value); }

QString TConfig2::GetHistory(int index) const
{
    return ReadString(kHistory, QString::number(index), QString());
}

void TConfig2::SetHistory(int index, const QString& path)
{
    WriteString(kHistory, QString::number(index), path);
}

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

// ---- filters and named sets ----

void TConfig2::ReadFindCriteria(const QString& section, int index, const FindCriteria& def, FindCriteria& out) const
{
    out.FilePattern = ReadString(section, Key("ptn", index), def.FilePattern);
    out.ExcFilePattern = ReadString(section, Key("exc_ptn", index), def.ExcFilePattern);
    out.FileRegexp = ReadBool(section, Key("reg", index), def.FileRegexp);
    out.FileIgnoreCase = ReadBool(section, Key("ic", index), def.FileIgnoreCase);
    out.DirPattern = ReadString(section, Key("dir_ptn", index), def.DirPattern);
    out.ExcDirPattern = ReadString(section, Key("exc_dir_ptn", index), def.ExcDirPattern);
    out.DirRegexp = ReadBool(section, Key("dir_reg", index), def.DirRegexp);
    out.DirIgnoreCase = ReadBool(section, Key("dir_ic", index), def.DirIgnoreCase);
}

void TConfig2::WriteFindCriteria(const QString& section, int index, const FindCriteria& filter)
{
    WriteString(section, Key("ptn", index), filter.FilePattern);
    WriteString(section, Key("exc_ptn", index), filter.ExcFilePattern);
    WriteBool(section, Key("reg", index), filter.FileRegexp);
    WriteBool(section, Key("ic", index), filter.FileIgnoreCase);
    WriteString(section, Key("dir_ptn", index), filter.DirPattern);
    WriteString(section, Key("exc_dir_ptn", index), filter.ExcDirPattern);
    WriteBool(section, Key("dir_reg", index), filter.DirRegexp);
    WriteBool(section, Key("dir_ic", index), filter.DirIgnoreCase);
}

void TConfig2::ReadSelMode(const QString& section, int index, int def, int& out) const
{
    out = ReadInteger(section, Key("sel_mode", index), def);
}

void TConfig2::WriteSelMode(const QString& section, int index, int mode)
{
    WriteInteger(section, Key("sel_mode", index), mode);
}

std::vector<FindHistoryEntry> TConfig2::ReadFindHistory(const QString& section, const FindCriteria& def) const
{
    const int n = ReadCount(section, kCount);
    std::vector<FindHistoryEntry> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        FindHistoryEntry e;
        e.SetName = ReadString(section, Key("set_name", i), QString());
        ReadFindCriteria(section, i, def, e.Criteria);
        ReadSelMode(section, i, DefaultSelectMode, e.SelMode);
        list.push_back(std::move(e));
    }
    return list;
}

void TConfig2::WriteFindHistory(const QString& section, const std::vector<FindHistoryEntry>& list)
{
    EraseSection(section);
    WriteInteger(section, kCount, int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        WriteString(section, Key("set_name", i), list[i].SetName);
        WriteFindCriteria(section, i, list[i].Criteria);
        WriteSelMode(section, i, list[i].SelMode);
    }
}

std::vector<FindHistoryEntry> TConfig2::GetSelectFileHistory() const
{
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
    const int n = ReadCount(sec, kCount);
    std::vector<PreOptionHistoryEntry> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        PreOptionHistoryEntry e;
        e.SetName = ReadString(sec, Key("set_name", i), QString());
        ReadFindCriteria(sec, i, DefaultPreOptionCriteria, e.Criteria);
        e.CopyOpt.NoMakeEmptyDir = ReadBool(sec, Key("cp_nomkdir", i), DefaultCopyOptions.NoMakeEmptyDir);
        e.CopyOpt.ConfrictAuto = ReadBool(sec, Key("cp_opt_enabled", i), DefaultCopyOptions.ConfrictAuto);
        e.CopyOpt.ConfrictMode = ReadInteger(sec, Key("cp_opt_idx", i), DefaultCopyOptions.ConfrictMode);
        e.MoveOpt.NoMoveEmptyDir = ReadBool(sec, Key("mv_nomvdir", i), DefaultMoveOptions.NoMoveEmptyDir);
        e.MoveOpt.ConfrictAuto = ReadBool(sec, Key("mv_opt_enabled", i), DefaultMoveOptions.ConfrictAuto);
        e.MoveOpt.ConfrictMode = ReadInteger(sec, Key("mv_opt_idx", i), DefaultMoveOptions.ConfrictMode);
        e.DeleteOpt.NoDelEmptyDir = ReadBool(sec, Key("del_nodeldir", i), DefaultDeleteOptions.NoDelEmptyDir);
        e.DeleteOpt.ConfrictAuto = ReadBool(sec, Key("del_opt_enabled", i), DefaultDeleteOptions.ConfrictAuto);
        e.DeleteOpt.ConfrictMode = ReadInteger(sec, Key("del_opt_idx", i), DefaultDeleteOptions.ConfrictMode);
        list.push_back(std::move(e));
    }
    return list;
}

void TConfig2::SetPreOptionHistory(const std::vector<PreOptionHistoryEntry>& list)
{
    const QString& sec = kPreOption;
    EraseSection(sec);
    WriteInteger(sec, kCount, int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const PreOptionHistoryEntry& e = list[i];
        WriteString(sec, Key("set_name", i), e.SetName);
        WriteFindCriteria(sec, i, e.Criteria);
        WriteBool(sec, Key("cp_nomkdir", i), e.CopyOpt.NoMakeEmptyDir);
        WriteBool(sec, Key("cp_opt_enabled", i), e.CopyOpt.ConfrictAuto);
        WriteInteger(sec, Key("cp_opt_idx", i), e.CopyOpt.ConfrictMode);
        WriteBool(sec, Key("mv_nomvdir", i), e.MoveOpt.NoMoveEmptyDir);
        WriteBool(sec, Key("mv_opt_enabled", i), e.MoveOpt.ConfrictAuto);
        WriteInteger(sec, Key("mv_opt_idx", i), e.MoveOpt.ConfrictMode);
        WriteBool(sec, Key("del_nodeldir", i), e.DeleteOpt.NoDelEmptyDir);
        WriteBool(sec, Key("del_opt_enabled", i), e.DeleteOpt.ConfrictAuto);
        WriteInteger(sec, Key("del_opt_idx", i), e.DeleteOpt.ConfrictMode);
    }
}

// ---- rename parameters ----

ChgFNameParam TConfig2::GetChgFNameParam() const
{
    const QString& sec = kChgFName;
    const ChgFNameParam def;
    ChgFNameParam p;
    p.PageIndex = ReadInteger(sec, QStringLiteral("PageIndex"), def.PageIndex);
    p.ZeroFillIndex = ReadInteger(sec, QStringLiteral("zerof_idx"), def.ZeroFillIndex);
    p.ZeroFillDigits = ReadInteger(sec, QStringLiteral("zerof_fillcnt"), def.ZeroFillDigits);
    p.ZeroFillPart = ReadInteger(sec, QStringLiteral("zerof_part"), def.ZeroFillPart);
    p.ZeroFillSample = ReadString(sec, QStringLiteral("zerof_samp_src"), def.ZeroFillSample);
    p.ZeroSuppressIndex = ReadInteger(sec, QStringLiteral("zeros_idx"), def.ZeroSuppressIndex);
    p.ZeroSuppressPart = ReadInteger(sec, QStringLiteral("zeros_part"), def.ZeroSuppressPart);
    p.ZeroSuppressSample = ReadString(sec, QStringLiteral("zeros_samp_src"), def.ZeroSuppressSample);

    p.ReplaceList = ChgFNameBuiltinReplaces();
    const size_t builtins = p.ReplaceList.size();
    const int n = ReadCount(sec, QStringLiteral("rep_cnt"));
    for (int i = 0; i < n; ++i) {
        ChgFNameReplaceEntry e;
        e.Name = ReadString(sec, Key("set_name", i), QString());
        e.Pattern = ReadString(sec, Key("rep_src", i), QString());
        e.Regex = ReadBool(sec, Key("rep_regex", i), false);
        e.IgnoreCase = ReadBool(sec, Key("rep_ic", i), true);
        e.Part = ReadInteger(sec, Key("rep_part", i), 0);
        e.Replace = ReadString(sec, Key("rep_dst", i), QString());
        e.Sample = ReadString(sec, Key("rep_samp_src", i), QString());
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

    const int n1 = ReadCount(sec, QStringLiteral("rep1_cnt"));
    for (int i = 0; i < n1; ++i) {
        ChgFNameReplace1Entry e;
        e.Name = ReadString(sec, Key("rep1_name", i), QString());
        e.Src = ReadString(sec, Key("rep1_src", i), QString());
        e.IgnoreCase = ReadBool(sec, Key("rep1_ic", i), true);
        e.Part = ReadInteger(sec, Key("rep1_part", i), 0);
        e.Replace = ReadString(sec, Key("rep1_dst", i), QString());
        e.Sample = ReadString(sec, Key("rep1_samp_src", i), QString());
        if (e.Name.isEmpty() && e.Src.isEmpty()) continue;
        p.Replace1List.push_back(std::move(e));
    }
    return p;
}

void TConfig2::SetChgFNameParam(const ChgFNameParam& p)
{
    const QString& sec = kChgFName;
    EraseSection(sec);
    WriteInteger(sec, QStringLiteral("PageIndex"), p.PageIndex);
    WriteInteger(sec, QStringLiteral("zerof_idx"), p.ZeroFillIndex);
    WriteInteger(sec, QStringLiteral("zerof_fillcnt"), p.ZeroFillDigits);
    WriteInteger(sec, QStringLiteral("zerof_part"), p.ZeroFillPart);
    WriteString(sec, QStringLiteral("zerof_samp_src"), p.ZeroFillSample);
    WriteInteger(sec, QStringLiteral("zeros_idx"), p.ZeroSuppressIndex);
    WriteInteger(sec, QStringLiteral("zeros_part"), p.ZeroSuppressPart);
    WriteString(sec, QStringLiteral("zeros_samp_src"), p.ZeroSuppressSample);

    WriteInteger(sec, QStringLiteral("rep_cnt"), int(p.ReplaceList.size()));
    for (int i = 0; i < int(p.ReplaceList.size()); ++i) {
        const ChgFNameReplaceEntry& e = p.ReplaceList[i];
        WriteString(sec, Key("set_name", i), e.Name);
        WriteString(sec, Key("rep_src", i), e.Pattern);
        WriteBool(sec, Key("rep_regex", i), e.Regex);
        WriteBool(sec, Key("rep_ic", i), e.IgnoreCase);
        WriteInteger(sec, Key("rep_part", i), e.Part);
        WriteString(sec, Key("rep_dst", i), e.Replace);
        WriteString(sec, Key("rep_samp_src", i), e.Sample);
    }
    WriteInteger(sec, QStringLiteral("rep1_cnt"), int(p.Replace1List.size()));
    for (int i = 0; i < int(p.Replace1List.size()); ++i) {
        const ChgFNameReplace1Entry& e = p.Replace1List[i];
        WriteString(sec, Key("rep1_name", i), e.Name);
        WriteString(sec, Key("rep1_src", i), e.Src);
        WriteBool(sec, Key("rep1_ic", i), e.IgnoreCase);
        WriteInteger(sec, Key("rep1_part", i), e.Part);
        WriteString(sec, Key("rep1_dst", i), e.Replace);
        WriteString(sec, Key("rep1_samp_src", i), e.Sample);
    }
}

TConfig2* Config2()
{
    return Instance().get();
}

void SetConfig2(std::unique_ptr<TConfig2> config)
{
    Instance() = std::move(config);
}
