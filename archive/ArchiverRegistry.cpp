/*
 * Holds one row per archiver library, each made of two constant trait tables (how its exports look
 * and what command lines it takes), a factory for its binding object and, for libraries that pack,
 * a function that turns the pack dialog's PackChoice into PackSwitches. Every row points only at
 * file-scope constants and functions, so what a row hands out stays valid for the program's whole
 * run. ArchiverRegistry returns the table in its declared order, and FindArchiverEntry picks a row
 * by exact DLL name; a caller then uses the row's makeBinding and reads its operations. Four rows
 * (UNZIP32, UNRAR32, UNARJ32J, UNGCA32) have no packSwitches.
 */
#include "archive/ArchiverRegistry.h"

#include <algorithm>
#include <iterator>

namespace {

using B = ArchiverBindingTraits;
using O = ArchiverOpeTraits;

// ---- how the exports look --------------------------------------------------------

const B kUnLha32B{.prefix = "Unlha", .text = B::WideOrAnsi, .sizeEx = true, .time = B::FileTimeEx,
                  .openMode = 0x800002, .checkMode = 0, .hasMethod = true, .cabWildcard = false};
// The only row that names setsUnicodeMode, and the only one whose text is Utf8OrAnsi.
const B kSevenZip32B{.prefix = "SevenZip", .text = B::Utf8OrAnsi, .sizeEx = true, .time = B::DosDateTime,
                     .openMode = 0, .checkMode = 0, .hasMethod = true, .cabWildcard = false, .setsUnicodeMode = true};
const B kUnZip32B{.prefix = "UnZip", .text = B::Ansi, .sizeEx = false, .time = B::UnixSeconds,
                  .openMode = 0x800002, .checkMode = 0, .hasMethod = true, .cabWildcard = false};
const B kTar32B{.prefix = "Tar", .text = B::Ansi, .sizeEx = false, .time = B::UnixSeconds,
                .openMode = 0, .checkMode = 0, .hasMethod = true, .cabWildcard = false};
// cabWildcard is true on this row alone; this row and UNRAR32's are the only ones with hasMethod
// false.
const B kCab32B{.prefix = "Cab", .text = B::Ansi, .sizeEx = false, .time = B::DosDateTime,
                .openMode = 0, .checkMode = 0, .hasMethod = false, .cabWildcard = true};
const B kUnRar32B{.prefix = "Unrar", .text = B::Ansi, .sizeEx = false, .time = B::DosDateTime,
                  .openMode = 0, .checkMode = 0, .hasMethod = false, .cabWildcard = false};
const B kUnArj32B{.prefix = "Unarj", .text = B::WideOrAnsi, .sizeEx = true, .time = B::LocalFileTimeEx,
                  .openMode = 0x800002, .checkMode = 0, .hasMethod = true, .cabWildcard = false};
// The only row with a nonzero checkMode.
const B kUnGCA32B{.prefix = "UnGCA", .text = B::Ansi, .sizeEx = true, .time = B::DosDateTime,
                  .openMode = 0, .checkMode = 16, .hasMethod = true, .cabWildcard = false};
const B kYz1B{.prefix = "Yz1", .text = B::Ansi, .sizeEx = false, .time = B::DosDateTime,
              .openMode = 0, .checkMode = 0, .hasMethod = true, .cabWildcard = false};

// ---- the command lines -----------------------------------------------------------

const O kUnLha32O{.layout = O::Lha,
                  .fileOverwrite = u"-+1x1a1p1y1c1",
                  .fileKeep = u"-+1x1a1p1c1",
                  .folderOverwrite = u"-+1x1r2a2y1",
                  .folderKeep = u"-+1x1r2a2 -jyc",
                  .all = u"-+1x1a1c1 -jyc",
                  .pack = O::LhaPack,
                  .allAsksBusy = true};
const O kSevenZip32O{.layout = O::Plain,
                     .fileOverwrite = u"x -r0 -aoa -y",
                     .fileKeep = u"x -r0",
                     .folderOverwrite = u"x -r0 -aoa -y",
                     .folderKeep = u"x -r0",
                     .all = u"x",
                     .pack = O::SevenZip,
                     .allAsksBusy = true,
                     .takesPassword = true};
const O kUnZip32O{.layout = O::Plain,
                  .fileOverwrite = u"-x -o",
                  .fileKeep = u"-x",
                  .folderOverwrite = u"-x -o",
                  .folderKeep = u"-x",
                  .all = u"-x",
                  .pack = O::NoPack,
                  .allAsksBusy = false,
                  .takesPassword = true};
// Sent no extraction command: a library that only packs.
const O kZip32JO{.layout = O::Plain,
                 .fileOverwrite = nullptr,
                 .fileKeep = nullptr,
                 .folderOverwrite = nullptr,
                 .folderKeep = nullptr,
                 .all = nullptr,
                 .pack = O::Zip32J,
                 .allAsksBusy = true};
// All five lines are the same, so the overwrite argument makes no difference to what TAR32 is
// sent.
const O kTar32O{.layout = O::Plain,
                .fileOverwrite = u"-x",
                .fileKeep = u"-x",
                .folderOverwrite = u"-x",
                .folderKeep = u"-x",
                .all = u"-x",
                .pack = O::Tar,
                .allAsksBusy = true};
const O kCab32O{.layout = O::Plain,
                .fileOverwrite = u"-x -r -o",
                .fileKeep = u"-x -r",
                .folderOverwrite = u"-x -r -o",
                .folderKeep = u"-x -r",
                .all = u"-x -r",
                .pack = O::Cab,
                .allAsksBusy = true};
// The folder lines add -r to the file lines, and only the overwrite lines carry -o -y.
const O kUnRar32O{.layout = O::Plain,
                  .fileOverwrite = u"-x -s -o -y",
                  .fileKeep = u"-x -s",
                  .folderOverwrite = u"-x -r -s -o -y",
                  .folderKeep = u"-x -r -s",
                  .all = u"-x",
                  .pack = O::NoPack,
                  .allAsksBusy = true};
const O kUnArj32O{.layout = O::Arj,
                  .fileOverwrite = u"x -+p1a+y+",
                  .fileKeep = u"x -+p1a+ -jyc",
                  .folderOverwrite = u"x -+p1a+y+",
                  .folderKeep = u"x -+p1a+ -jyc",
                  .all = u"x -+ -jyc",
                  .pack = O::NoPack,
                  .allAsksBusy = true};
const O kUnGCA32O{.layout = O::Plain,
                  .fileOverwrite = u"ex -xx1 -yx0 -sx0",
                  .fileKeep = u"ex -xx1 -yx1 -sx1",
                  .folderOverwrite = u"ex -xx1 -yx0 -sx0",
                  .folderKeep = u"ex -xx1 -yx1 -sx1",
                  .all = u"e -yx1 -sx1",
                  .pack = O::NoPack,
                  .allAsksBusy = true};
const O kYz1O{.layout = O::Plain,
              .fileOverwrite = u"x -c2 -ea1 -i0 -x1 -y1",
              .fileKeep = u"x -c2 -ea1 -i0 -x1 -y2",
              .folderOverwrite = u"x -c2 -ea1 -i0 -x1 -y1",
              .folderKeep = u"x -c2 -ea1 -i0 -x1 -y2",
              .all = u"x -c2 -ea1 -i0 -x1 -y2",
              .pack = O::Yz1,
              .allAsksBusy = true};

// ---- the pack dialog's choices ---------------------------------------------------

// The item of a switch list; "" for an index outside it.
template <size_t N>
QString Item(const char* const (&items)[N], int index)
{
    // N is deduced from the array, so with a three-item list index 2 gives the third item while 3
    // or -1 give an empty text, and a choice outside the page's list drops that switch.
    return index >= 0 && static_cast<size_t>(index) < N ? QString::fromLatin1(items[index]) : QString();
}

PackSwitches UnLha32Pack(const PackChoice& c)
{
    // Level 2 gives "-jm2"; the SFX field stays empty unless Sfx is chosen.
    PackSwitches s{QStringLiteral("-jm%1").arg(c.Level), QString(), QStringLiteral(".lzh")};
    if (!c.Sfx)
        return s;
    static const char* const kLocale[] = {"", "j", "e"};
    // SfxType below 5 picks 'j' and 5 or above picks 'g', and SfxType % 5 gives the digit: SfxType
    // 7 with SfxLocale 2 gives "-gwe2", SfxType 3 with SfxLocale 0 gives "-jw3". The clamp moves a
    // locale outside 0..2 onto the nearest item.
    s.Sfx = QStringLiteral("-%1w%2%3")
                .arg(QChar(c.SfxType < 5 ? u'j' : u'g'))
                .arg(Item(kLocale, std::clamp(c.SfxLocale, 0, 2)))
                .arg(c.SfxType % 5);
    // This goes into the SFX switch rather than the pack switch, so it is sent only with a
    // self-extracting archive.
    if (c.SfxForce)
        s.Sfx += QStringLiteral(" -gu1");
    return s;
}

PackSwitches SevenZip32Pack(const PackChoice& c)
{
    static const char* const kLevel[] = {"-mx=0", "-mx=1", "-mx=3", "-mx=5", "-mx=7", "-mx=9"};
    static const char* const kMethod[] = {"-mem=ZipCrypto", "-mem=AES128", "-mem=AES192", "-mem=AES256"};
    PackSwitches s;
    // Type 1 makes a 7z archive and any other Type a zip one; Level 3 gives "-t7z -mx=5".
    if (c.Type == 1) {
        s.Pack = QStringLiteral("-t7z ") + Item(kLevel, c.Level);
        // A bare "-p" word: WantsPassword in CmdArc.cpp looks for exactly this word before it asks
        // for a password, and WithPassword joins the quoted password to it.
        if (c.Encrypt)
            s.Pack += QStringLiteral(" -p");
        s.Extension = QStringLiteral(".7z");
    } else {
        s.Pack = QStringLiteral("-tzip ") + Item(kLevel, c.Level);
        // For example, Level 5 with EncryptMethod 3 gives "-tzip -mx=9 -p -mem=AES256". The "-p"
        // stays a word of its own so that WithPassword can find it.
        if (c.Encrypt)
            s.Pack += QStringLiteral(" -p ") + Item(kMethod, c.EncryptMethod);
        s.Extension = QStringLiteral(".zip");
    }
    // The module text is joined to "-sfx" with no blank between them.
    if (c.Sfx)
        s.Sfx = QStringLiteral("-sfx") + c.SfxModule;
    return s;
}

PackSwitches Zip32JPack(const PackChoice& c)
{
    // Level 6 gives "-6 -S".
    PackSwitches s{QStringLiteral("-%1 -S").arg(c.Level), QString(), QStringLiteral(".zip")};
    // WantsPassword looks for "-P", and WithPassword replaces the word after it only when that
    // word is exactly this quoted empty pair.
    if (c.Encrypt)
        s.Pack += QStringLiteral(" -P \"\"");
    // An empty module gives a plain "--sfx"; a module "m" gives "--sfx=m".
    if (c.Sfx)
        s.Sfx = c.SfxModule.isEmpty() ? QStringLiteral("--sfx") : QStringLiteral("--sfx=") + c.SfxModule;
    return s;
}

PackSwitches Cab32Pack(const PackChoice& c)
{
    static const char* const kMethod[] = {"-ms",    "-mz",    "-ml:15", "-ml:16", "-ml:17", "-ml:18",
                                          "-ml:19", "-ml:20", "-ml:21", "-mq:1",  "-mq:2",  "-mq:3",
                                          "-mq:4",  "-mq:5",  "-mq:6",  "-mq:7"};
    // Level indexes the sixteen methods: 0 gives "-ms", 2 gives "-ml:15", 9 gives "-mq:1", and any
    // index past 15 leaves the pack switch empty.
    return {Item(kMethod, c.Level), c.Sfx ? QStringLiteral("-f") : QString(), QStringLiteral(".cab")};
}

// The tgz switch is the list index plus one, so Level 0 gives "-z1". A tar gets no pack switch,
// and this library is never given an SFX switch.
PackSwitches Tar32Pack(const PackChoice& c)
{
    // Only the two kinds name an extension; anything else leaves the name.
    if (c.Type == 1)
        return {QStringLiteral("-z%1").arg(c.Level + 1), QString(), QStringLiteral(".tgz")};
    return {QString(), QString(), c.Type == 0 ? QStringLiteral(".tar") : QString()};
}

PackSwitches Yz1Pack(const PackChoice& c)
{
    // Type 1 gives "-p", Type 2 gives "-P" and any other Type gives none; Sfx puts "-s" into the
    // SFX field.
    return {c.Type == 1 ? QStringLiteral("-p") : c.Type == 2 ? QStringLiteral("-P") : QString(),
            c.Sfx ? QStringLiteral("-s") : QString(), QStringLiteral(".yz1")};
}

// ---- the bindings ----------------------------------------------------------------

std::unique_ptr<TArchiver> CommonBinding(const ArchiverEntry& e, const QString& folder)
{
    // This dereferences e.binding, so it only suits rows that have binding traits; every row in
    // kRegistry that uses it has them.
    return std::make_unique<TArchiverBinding>(e.Name(), *e.binding, folder);
}

std::unique_ptr<TArchiver> Zip32JBinding(const ArchiverEntry&, const QString& folder)
{
    // The entry goes unused: ZIP32J's row has no binding traits and is served by a class of its
    // own.
    return std::make_unique<TZip32JDll>(folder);
}

// FindArchiverEntry returns the first row whose name matches exactly, so a DLL name listed twice
// would hide its later row.
const ArchiverEntry kRegistry[] = {
    {.dllName = u"UNLHA32.DLL", .binding = &kUnLha32B, .makeBinding = CommonBinding,
     .operations = &kUnLha32O, .packSwitches = UnLha32Pack},
    {.dllName = u"7-ZIP32.DLL", .binding = &kSevenZip32B, .makeBinding = CommonBinding,
     .operations = &kSevenZip32O, .packSwitches = SevenZip32Pack},
    {.dllName = u"UNZIP32.DLL", .binding = &kUnZip32B, .makeBinding = CommonBinding,
     .operations = &kUnZip32O, .packSwitches = nullptr},
    {.dllName = u"ZIP32J.DLL", .binding = nullptr, .makeBinding = Zip32JBinding,
     .operations = &kZip32JO, .packSwitches = Zip32JPack},
    {.dllName = u"TAR32.DLL", .binding = &kTar32B, .makeBinding = CommonBinding,
     .operations = &kTar32O, .packSwitches = Tar32Pack},
    {.dllName = u"CAB32.DLL", .binding = &kCab32B, .makeBinding = CommonBinding,
     .operations = &kCab32O, .packSwitches = Cab32Pack},
    {.dllName = u"UNRAR32.DLL", .binding = &kUnRar32B, .makeBinding = CommonBinding,
     .operations = &kUnRar32O, .packSwitches = nullptr},
    {.dllName = u"UNARJ32J.DLL", .binding = &kUnArj32B, .makeBinding = CommonBinding,
     .operations = &kUnArj32O, .packSwitches = nullptr},
    {.dllName = u"UNGCA32.DLL", .binding = &kUnGCA32B, .makeBinding = CommonBinding,
     .operations = &kUnGCA32O, .packSwitches = nullptr},
    {.dllName = u"YZ1.DLL", .binding = &kYz1B, .makeBinding = CommonBinding,
     .operations = &kYz1O, .packSwitches = Yz1Pack},
};

} // namespace

std::span<const ArchiverEntry> ArchiverRegistry() { return kRegistry; }

const ArchiverEntry* FindArchiverEntry(const QString& dllName)
{
    // Comparing through a QStringView over the char16_t name builds no QString per row; because
    // case counts, "unlha32.dll" would not match.
    const auto it = std::find_if(std::begin(kRegistry), std::end(kRegistry),
                                 [&](const ArchiverEntry& e) { return dllName == QStringView(e.dllName); });
    // The pointer points into the static table and stays valid for the program's run.
    return it == std::end(kRegistry) ? nullptr : it;
}
