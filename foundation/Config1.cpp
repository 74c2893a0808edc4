/*
 * Implements TConfig1's reading and writing on top of the in-memory ini file it derives from,
 * along with the archiver defaults table, the FTP field refusal texts and the process-wide
 * instance. Simple settings go through the Read and WriteDef overloads, which turn a descriptor's
 * Latin-1 section and key into QString and pass its default to the base reader or write-or-delete
 * writer. Records (FTP sites, user commands) use keys built as index plus field name and are
 * written whatever their value. SetFtpCount then prunes record keys at or above the new count. The
 * single TConfig1 lives in a function-local unique_ptr reached only through Config1 and
 * SetConfig1.
 */
#include "foundation/Config1.h"

#include "foundation/DelimitedText.h"
#include "foundation/PasswordScramble.h"

#include <algorithm>

namespace {

// Every section and key literal shown is ASCII, so a Latin-1 conversion reproduces it exactly.
QString Sec(const char* s)
{
    return QString::fromLatin1(s);
}

// RecordKey(3, "Port") gives "3Port"; FtpRecordIndex parses the same shape back.
QString RecordKey(int index, const char* field)
{
    return QString::number(index) + QLatin1String(field);
}

// A function-local static built on first use, so Config1 can be called before any SetConfig1 and
// then returns null.
std::unique_ptr<TConfig1>& Instance()
{
    static std::unique_ptr<TConfig1> instance;
    return instance;
}

} // namespace

const std::vector<std::pair<QString, ArchiverSetting>>& ArchiverDefaults()
{
    // The lambda runs once, on the first call; C++ guarantees that this static initialisation
    // happens only once even when threads race into it.
    static const std::vector<std::pair<QString, ArchiverSetting>> table = [] {
        const QString vesk = QStringLiteral("$(VESK)");
        // Braced fields follow declaration order: FindFirstType2, TypeAnsi, Path.
        return std::vector<std::pair<QString, ArchiverSetting>>{
            {QStringLiteral("UNLHA32.DLL"), {false, false, vesk}},
            {QStringLiteral("7-ZIP32.DLL"), {false, false, vesk}},
            {QStringLiteral("UNZIP32.DLL"), {false, false, vesk}},
            {QStringLiteral("ZIP32J.DLL"), {false, false, vesk}},
            {QStringLiteral("TAR32.DLL"), {true, false, vesk}},
            {QStringLiteral("UNGCA32.DLL"), {true, false, vesk}},
            {QStringLiteral("CAB32.DLL"), {false, false, vesk}},
            {QStringLiteral("UNARJ32J.DLL"), {false, false, vesk}},
            {QStringLiteral("UNRAR32.DLL"), {false, false, vesk}},
            {QStringLiteral("YZ1.DLL"), {true, false, vesk}},
        };
    }();
    return table;
}

ArchiverSetting GetDefaultArchiverSetting(const QString& dllName)
{
    // The match is exact and case-sensitive. The fallback ArchiverSetting{} is false, false,
    // "$(VESK)", which equals every table entry except the three with FindFirstType2 set.
    for (const auto& [name, setting] : ArchiverDefaults())
        if (name == dllName) return setting;
    return ArchiverSetting{};
}

int TConfig1::Read(const IntSetting& s) const
{
    return ReadInteger(Sec(s.section), Sec(s.key), s.def);
}

bool TConfig1::Read(const BoolSetting& s) const
{
    return ReadBool(Sec(s.section), Sec(s.key), s.def);
}

QString TConfig1::Read(const StringSetting& s) const
{
    // The default is converted from UTF-16, so full-width defaults such as the font names arrive
    // intact.
    return ReadString(Sec(s.section), Sec(s.key), QString::fromUtf16(s.def));
}

TColor TConfig1::Read(const ColorSetting& s) const
{
    // The default is passed as text, in the same forms a stored value may take, and ReadColor
    // parses it.
    return ReadColor(Sec(s.section), Sec(s.key), Sec(s.def));
}

int TConfig1::ReadCount(const IntSetting& s) const
{
    // Only section and key are passed; the descriptor's def plays no part in this read.
    return ReadCount(Sec(s.section), Sec(s.key));
}

void TConfig1::WriteDef(const IntSetting& s, int value)
{
    WriteIntegerDef(Sec(s.section), Sec(s.key), value, s.def);
}

void TConfig1::WriteDef(const BoolSetting& s, bool value)
{
    WriteBoolDef(Sec(s.section), Sec(s.key), value, s.def);
}

void TConfig1::WriteDef(const StringSetting& s, const QString& value)
{
    WriteStringDef(Sec(s.section), Sec(s.key), value, QString::fromUtf16(s.def));
}

void TConfig1::WriteDef(const ColorSetting& s, TColor value)
{
    // The value is turned into ColorToString's text and compared with the default text as spelled
    // in the descriptor, not as a colour value.
    WriteStringDef(Sec(s.section), Sec(s.key), ColorToString(value), Sec(s.def));
}

void TConfig1::GetExtRunExt(QStringList& list) const
{
    list.clear();
    // The first spelling of an extension wins: ".EXE;.bat;.exe" keeps ".EXE" and ".bat" and drops
    // the later ".exe".
    for (const QString& ext : SplitDelimitedText(Read(config1::ExtRunExt), u';'))
        if (!list.contains(ext, Qt::CaseInsensitive)) list.append(ext);
    // Sorting also ignores case, so that example ends as ".bat", ".EXE". Because duplicates were
    // already dropped without regard to case, no two items compare equal, and the unstable sort
    // still has one result.
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void TConfig1::GetArchiverPriority(QStringList& names, QStringList* folders) const
{
    // names is replaced whether or not folders is given. When folders is given, it is cleared and
    // filled in step, one Path per name, each costing a read of that name's section.
    names = SplitCommaText(Read(config1::ArchiverPriority));
    if (!folders) return;
    folders->clear();
    for (const QString& name : names) folders->append(GetArchiverSetting(name).Path);
}

ArchiverSetting TConfig1::GetArchiverSetting(const QString& dllName) const
{
    // Each field falls back to this DLL's own default, so a section holding only Path still gets
    // the table's FindFirstType2.
    const ArchiverSetting def = GetDefaultArchiverSetting(dllName);
    ArchiverSetting s;
    s.FindFirstType2 = ReadBool(dllName, QStringLiteral("FindFirstType2"), def.FindFirstType2);
    s.TypeAnsi = ReadBool(dllName, QStringLiteral("TypeAnsi"), def.TypeAnsi);
    s.Path = ReadString(dllName, QStringLiteral("Path"), def.Path);
    return s;
}

namespace {

// Digits with an optional sign, however many: a whole number, which a field
// refuses as out of range, not as no integer.
bool IsWholeNumberText(const QString& text)
{
    // Blanks around the text are ignored, so " 42 " counts as whole.
    const QString t = text.trimmed();
    const qsizetype first = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    // A lone sign or an empty text is no number: "-" and "" give false.
    if (t.size() <= first)
        return false;
    // Only ASCII digits count and the length is unbounded, so "99999999999" is whole and gets the
    // out-of-range wording rather than the not-an-integer one.
    for (qsizetype i = first; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

QString NumberFieldRefusal(const QString& text, const QString& allowed)
{
    // Picks the out-of-range wording for whole numbers and the not-an-integer wording for anything
    // else. Both carry the text and the allowed range.
    if (IsWholeNumberText(text))
        return QStringLiteral("'%1' は範囲外の値です(%2)").arg(text, allowed);
    return QStringLiteral("'%1' は有効な整数値ではありません(%2)").arg(text, allowed);
}

} // namespace

QString FtpPortRefusal(const QString& text)
{
    return NumberFieldRefusal(text, QStringLiteral("ポートは1～65535"));
}

QString FtpReadTimeOutRefusal(const QString& text)
{
    // The range text embeds kMaxFtpReadTimeOut, so it shows 1 to 2147483 seconds.
    return NumberFieldRefusal(text, QStringLiteral("受信タイムアウトは1～%1秒").arg(kMaxFtpReadTimeOut));
}

FtpSite TConfig1::GetFtpSite(int index) const
{
    const QString sec = QStringLiteral("FTP");
    const FtpSite def;
    FtpSite s;
    s.Name = ReadString(sec, RecordKey(index, "Name"), def.Name);
    s.Server = ReadString(sec, RecordKey(index, "Server"), def.Server);
    s.Port = ReadInteger(sec, RecordKey(index, "Port"), def.Port);
    s.User = ReadString(sec, RecordKey(index, "User"), def.User);
    // The password has no default of its own: an absent key gives an empty text, which is still
    // passed through UnscramblePassword.
    s.Pass = UnscramblePassword(ReadString(sec, RecordKey(index, "Pass"), QString()));
    s.InitDir = ReadString(sec, RecordKey(index, "InitDir"), def.InitDir);
    s.Passive = ReadBool(sec, RecordKey(index, "Passive"), def.Passive);
    s.AsciiTransferExt = ReadString(sec, RecordKey(index, "AsciiTransferExt"), def.AsciiTransferExt);
    s.UseMLST = ReadBool(sec, RecordKey(index, "UseMLST"), def.UseMLST);
    s.ListOpt = ReadString(sec, RecordKey(index, "ListOpt"), def.ListOpt);
    s.ServerEncording = ReadString(sec, RecordKey(index, "ServerEncording"), def.ServerEncording);
    s.TZone = ReadString(sec, RecordKey(index, "TZone"), def.TZone);
    // A stored 0 or 2147484 is replaced by 30 just below. Port gets no such check.
    s.ReadTimeOut = ReadInteger(sec, RecordKey(index, "ReadTimeOut"), def.ReadTimeOut);
    // A file edited by hand, or written before time-outs were checked, may
    // hold one no connection can use: such a one reads as the default.
    if (!IsFtpReadTimeOut(s.ReadTimeOut)) s.ReadTimeOut = def.ReadTimeOut;
    s.MdtmLocal = ReadBool(sec, RecordKey(index, "MdtmLocal"), def.MdtmLocal);
    s.ShareSession = ReadBool(sec, RecordKey(index, "ShareSession"), def.ShareSession);
    return s;
}

UserCommand TConfig1::GetUserCommand(int index) const
{
    const QString sec = QStringLiteral("User");
    UserCommand c;
    // All three fields default to empty, so an index past the last record gives an empty command.
    c.ActionName = ReadString(sec, RecordKey(index, "ActionName"), QString());
    c.Name = ReadString(sec, RecordKey(index, "Name"), QString());
    c.About = ReadString(sec, RecordKey(index, "About"), QString());
    return c;
}

namespace {

// The fields of an FTP site record, in the order they are written.
constexpr const char* kFtpSiteFields[] = {"Name", "Server", "Port", "User", "Pass", "InitDir", "Passive",
                                          "AsciiTransferExt", "UseMLST", "ListOpt", "ServerEncording", "TZone",
                                          "ReadTimeOut", "MdtmLocal", "ShareSession"};

// The record index of a key "<index><field>" of an FTP site, or -1.
int FtpRecordIndex(const QString& key)
{
    // Counts the leading digits. The unicode() < 128 test keeps out non-ASCII digits such as
    // full-width ones, which isDigit also accepts.
    qsizetype digits = 0;
    while (digits < key.size() && key[digits].isDigit() && key[digits].unicode() < 128)
        ++digits;
    // No leading digits means this is not a record key, as with "Count" or "AnonymousPass".
    // Capping at nine digits keeps toInt within int, with 999999999 the largest index accepted.
    if (digits == 0 || digits > 9)
        return -1;
    const QStringView field = QStringView(key).mid(digits);
    // The rest must be one of the record's field names, ignoring case: "12server" gives 12, "3Foo"
    // gives -1.
    for (const char* f : kFtpSiteFields)
        if (field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return key.left(digits).toInt();
    return -1;
}

} // namespace

void TConfig1::SetArchiverPriority(const QStringList& names)
{
    WriteDef(config1::ArchiverPriority, JoinCommaText(names));
}

void TConfig1::SetArchiverSetting(const QString& dllName, const ArchiverSetting& setting)
{
    const ArchiverSetting def = GetDefaultArchiverSetting(dllName);
    WriteBoolDef(dllName, QStringLiteral("FindFirstType2"), setting.FindFirstType2, def.FindFirstType2);
    WriteBoolDef(dllName, QStringLiteral("TypeAnsi"), setting.TypeAnsi, def.TypeAnsi);
    WriteStringDef(dllName, QStringLiteral("Path"), setting.Path, def.Path);
}

void TConfig1::SetFtpCount(int count)
{
    // Count is written with write-or-delete, so a count of 0 leaves no Count key; the pruning
    // below runs regardless.
    WriteDef(config1::FtpCount, count);
    const QString sec = Sec(config1::FtpCount.section);
    QStringList keys;
    // Lists the key names held in memory for the FTP section, the same section that SetFtpSite
    // writes.
    ReadSection(sec, keys);
    for (const QString& key : keys) {
        // With count 2, "2Name" and "5Pass" are deleted and "1Name" stays. "Count" and
        // "AnonymousPass" give -1 and stay. A negative count removes every record key.
        const int index = FtpRecordIndex(key);
        if (index >= 0 && index >= count)
            DeleteKey(sec, key);
    }
}

void TConfig1::SetFtpSite(int index, const FtpSite& site)
{
    const QString sec = QStringLiteral("FTP");
    // Every field is written even when it equals FtpSite's default. These keys must match those
    // GetFtpSite reads and kFtpSiteFields lists, or pruning and reading miss them.
    WriteString(sec, RecordKey(index, "Name"), site.Name);
    WriteString(sec, RecordKey(index, "Server"), site.Server);
    WriteInteger(sec, RecordKey(index, "Port"), site.Port);
    WriteString(sec, RecordKey(index, "User"), site.User);
    WriteString(sec, RecordKey(index, "Pass"), ScramblePassword(site.Pass));
    WriteString(sec, RecordKey(index, "InitDir"), site.InitDir);
    WriteBool(sec, RecordKey(index, "Passive"), site.Passive);
    WriteString(sec, RecordKey(index, "AsciiTransferExt"), site.AsciiTransferExt);
    WriteBool(sec, RecordKey(index, "UseMLST"), site.UseMLST);
    WriteString(sec, RecordKey(index, "ListOpt"), site.ListOpt);
    WriteString(sec, RecordKey(index, "ServerEncording"), site.ServerEncording);
    WriteString(sec, RecordKey(index, "TZone"), site.TZone);
    WriteInteger(sec, RecordKey(index, "ReadTimeOut"), site.ReadTimeOut);
    WriteBool(sec, RecordKey(index, "MdtmLocal"), site.MdtmLocal);
    WriteBool(sec, RecordKey(index, "ShareSession"), site.ShareSession);
}

void TConfig1::SetUserCount(int count)
{
    WriteInteger(Sec(config1::UserCount.section), Sec(config1::UserCount.key), count);
}

void TConfig1::SetUserCommand(int index, const UserCommand& command)
{
    const QString sec = QStringLiteral("User");
    WriteString(sec, RecordKey(index, "ActionName"), command.ActionName);
    WriteString(sec, RecordKey(index, "Name"), command.Name);
    WriteString(sec, RecordKey(index, "About"), command.About);
}

QString TConfig1::GetHeaderNameFName() { return QStringLiteral("ﾌｧｲﾙ名"); }
QString TConfig1::GetHeaderNameFSize() { return QStringLiteral("ｻｲｽﾞ"); }
QString TConfig1::GetHeaderNameFDate() { return QStringLiteral("更新日時"); }
QString TConfig1::GetHeaderNameMetaMachine() { return QStringLiteral("M"); }
QString TConfig1::GetHeaderNameMetaChar() { return QStringLiteral("C"); }
QString TConfig1::GetHeaderNameFMode() { return QStringLiteral("属性"); }
QString TConfig1::GetHeaderNameFOwnerName() { return QStringLiteral("ｵｰﾅｰ"); }
QString TConfig1::GetHeaderNameFGroupName() { return QStringLiteral("ｸﾞﾙｰﾌﾟ"); }

TConfig1* Config1()
{
    // Null before the first SetConfig1 and after one given nullptr.
    return Instance().get();
}

void SetConfig1(std::unique_ptr<TConfig1> config)
{
    // Assigning destroys the previous store, which never saves, and leaves any pointer taken from
    // Config1 earlier dangling.
    Instance() = std::move(config);
}
