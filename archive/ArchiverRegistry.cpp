#include "archive/ArchiverRegistry.h"

#include <algorithm>
#include <iterator>

namespace {

using B = ArchiverBindingTraits;
using O = ArchiverOpeTraits;

// ---- how the exports look --------------------------------------------------------

const B kUnLha32B{"Unlha", B::WideOrAnsi, true, B::FileTimeEx, 0x800002, 0, true, false};
const B kSevenZip32B{"SevenZip", B::Utf8OrAnsi, true, B::DosDateTime, 0, 0, true, false, true};
const B kUnZip32B{"UnZip", B::Ansi, false, B::UnixSeconds, 0x800002, 0, true, false};
const B kTar32B{"Tar", B::Ansi, false, B::UnixSeconds, 0, 0, true, false};
const B kCab32B{"Cab", B::Ansi, false, B::DosDateTime, 0, 0, false, true};
const B kUnRar32B{"Unrar", B::Ansi, false, B::DosDateTime, 0, 0, false, false};
const B kUnArj32B{"Unarj", B::WideOrAnsi, true, B::LocalFileTimeEx, 0x800002, 0, true, false};
const B kUnGCA32B{"UnGCA", B::Ansi, true, B::DosDateTime, 0, 16, true, false};
const B kYz1B{"Yz1", B::Ansi, false, B::DosDateTime, 0, 0, true, false};

// ---- the command lines -----------------------------------------------------------

const O kUnLha32O{O::Lha, u"-+1x1a1p1y1c1", u"-+1x1a1p1c1", u"-+1x1r2a2y1", u"-+1x1r2a2 -jyc", u"-+1x1a1c1 -jyc",
                  O::LhaPack, true};
const O kSevenZip32O{O::Plain, u"x -r0 -aoa -y", u"x -r0", u"x -r0 -aoa -y", u"x -r0", u"x", O::SevenZip, true, true};
const O kUnZip32O{O::Plain, u"-x -o", u"-x", u"-x -o", u"-x", u"-x", O::NoPack, false, true};
const O kZip32JO{O::Plain, nullptr, nullptr, nullptr, nullptr, nullptr, O::Zip32J, true};
const O kTar32O{O::Plain, u"-x", u"-x", u"-x", u"-x", u"-x", O::Tar, true};
const O kCab32O{O::Plain, u"-x -r -o", u"-x -r", u"-x -r -o", u"-x -r", u"-x -r", O::Cab, true};
const O kUnRar32O{O::Plain, u"-x -s -o -y", u"-x -s", u"-x -r -s -o -y", u"-x -r -s", u"-x", O::NoPack, true};
const O kUnArj32O{O::Arj, u"x -+p1a+y+", u"x -+p1a+ -jyc", u"x -+p1a+y+", u"x -+p1a+ -jyc", u"x -+ -jyc", O::NoPack, true};
const O kUnGCA32O{O::Plain, u"ex -xx1 -yx0 -sx0", u"ex -xx1 -yx1 -sx1", u"ex -xx1 -yx0 -sx0", u"ex -xx1 -yx1 -sx1",
                  u"e -yx1 -sx1", O::NoPack, true};
const O kYz1O{O::Plain, u"x -c2 -ea1 -i0 -x1 -y1", u"x -c2 -ea1 -i0 -x1 -y2", u"x -c2 -ea1 -i0 -x1 -y1",
              u"x -c2 -ea1 -i0 -x1 -y2", u"x -c2 -ea1 -i0 -x1 -y2", O::Yz1, true};

// ---- the pack dialog's choices ---------------------------------------------------

// The item of a switch list; "" for an index outside it.
template <size_t N>
QString Item(const char* const (&items)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? QString::fromLatin1(items[index]) : QString();
}

PackSwitches UnLha32Pack(const PackChoice& c)
{
    PackSwitches s{QStringLiteral("-jm%1").arg(c.Level), QString(), QStringLiteral(".lzh")};
    if (!c.Sfx)
        return s;
    static const char* const kLocale[] = {"", "j", "e"};
    s.Sfx = QStringLiteral("-%1w%2%3")
                .arg(QChar(c.SfxType < 5 ? u'j' : u'g'))
                .arg(Item(kLocale, std::clamp(c.SfxLocale, 0, 2)))
                .arg(c.SfxType % 5);
    if (c.SfxForce)
        s.Sfx += QStringLiteral(" -gu1");
    return s;
}

PackSwitches SevenZip32Pack(const PackChoice& c)
{
    static const char* const kLevel[] = {"-mx=0", "-mx=1", "-mx=3", "-mx=5", "-mx=7", "-mx=9"};
    static const char* const kMethod[] = {"-mem=ZipCrypto", "-mem=AES128", "-mem=AES192", "-mem=AES256"};
    PackSwitches s;
    if (c.Type == 1) {
        s.Pack = QStringLiteral("-t7z ") + Item(kLevel, c.Level);
        if (c.Encrypt)
            s.Pack += QStringLiteral(" -p");
        s.Extension = QStringLiteral(".7z");
    } else {
        s.Pack = QStringLiteral("-tzip ") + Item(kLevel, c.Level);
        if (c.Encrypt)
            s.Pack += QStringLiteral(" -p ") + Item(kMethod, c.EncryptMethod);
        s.Extension = QStringLiteral(".zip");
    }
    if (c.Sfx)
        s.Sfx = QStringLiteral("-sfx") + c.SfxModule;
    return s;
}

PackSwitches Zip32JPack(const PackChoice& c)
{
    PackSwitches s{QStringLiteral("-%1 -S").arg(c.Level), QString(), QStringLiteral(".zip")};
    if (c.Encrypt)
        s.Pack += QStringLiteral(" -P \"\"");
    if (c.Sfx)
        s.Sfx = c.SfxModule.isEmpty() ? QStringLiteral("--sfx") : QStringLiteral("--sfx=") + c.SfxModule;
    return s;
}

PackSwitches Cab32Pack(const PackChoice& c)
{
    static const char* const kMethod[] = {"-ms",    "-mz",    "-ml:15", "-ml:16", "-ml:17", "-ml:18",
                                          "-ml:19", "-ml:20", "-ml:21", "-mq:1",  "-mq:2",  "-mq:3",
                                          "-mq:4",  "-mq:5",  "-mq:6",  "-mq:7"};
    return {Item(kMethod, c.Level), c.Sfx ? QStringLiteral("-f") : QString(), QStringLiteral(".cab")};
}

PackSwitches Tar32Pack(const PackChoice& c)
{
    // Only the two kinds name an extension; anything else leaves the name.
    if (c.Type == 1)
        return {QStringLiteral("-z%1").arg(c.Level + 1), QString(), QStringLiteral(".tgz")};
    return {QString(), QString(), c.Type == 0 ? QStringLiteral(".tar") : QString()};
}

PackSwitches Yz1Pack(const PackChoice& c)
{
    return {c.Type == 1 ? QStringLiteral("-p") : c.Type == 2 ? QStringLiteral("-P") : QString(),
            c.Sfx ? QStringLiteral("-s") : QString(), QStringLiteral(".yz1")};
}

// ---- the bindings ----------------------------------------------------------------

std::unique_ptr<TArchiver> CommonBinding(const ArchiverEntry& e, const QString& folder)
{
    return std::make_unique<TArchiverBinding>(e.Name(), *e.binding, folder);
}

std::unique_ptr<TArchiver> Zip32JBinding(const ArchiverEntry&, const QString& folder)
{
    return std::make_unique<TZip32JDll>(folder);
}

const ArchiverEntry kRegistry[] = {
    {u"UNLHA32.DLL", &kUnLha32B, CommonBinding, &kUnLha32O, UnLha32Pack},
    {u"7-ZIP32.DLL", &kSevenZip32B, CommonBinding, &kSevenZip32O, SevenZip32Pack},
    {u"UNZIP32.DLL", &kUnZip32B, CommonBinding, &kUnZip32O, nullptr},
    {u"ZIP32J.DLL", nullptr, Zip32JBinding, &kZip32JO, Zip32JPack},
    {u"TAR32.DLL", &kTar32B, CommonBinding, &kTar32O, Tar32Pack},
    {u"CAB32.DLL", &kCab32B, CommonBinding, &kCab32O, Cab32Pack},
    {u"UNRAR32.DLL", &kUnRar32B, CommonBinding, &kUnRar32O, nullptr},
    {u"UNARJ32J.DLL", &kUnArj32B, CommonBinding, &kUnArj32O, nullptr},
    {u"UNGCA32.DLL", &kUnGCA32B, CommonBinding, &kUnGCA32O, nullptr},
    {u"YZ1.DLL", &kYz1B, CommonBinding, &kYz1O, Yz1Pack},
};

} // namespace

std::span<const ArchiverEntry> ArchiverRegistry() { return kRegistry; }

const ArchiverEntry* FindArchiverEntry(const QString& dllName)
{
    const auto it = std::find_if(std::begin(kRegistry), std::end(kRegistry),
                                 [&](const ArchiverEntry& e) { return dllName == QStringView(e.dllName); });
    return it == std::end(kRegistry) ? nullptr : it;
}
