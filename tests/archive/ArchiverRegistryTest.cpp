// The archiver registry as a table: which libraries it knows, what each row
// binds, and how the pack dialog's choices become switches.
#include "archive/ArchiverFactory.h"
#include "archive/ArchiverRegistry.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// A folder that does not exist, so no library can be loaded from it.
const QString kNowhere = QStringLiteral("/nonexistent-folder");

// The rows come in a fixed order. "packs" needs both pack switches and a pack mode in the
// operations table. Only ZIP32J lacks a binding, and LHA and UNARJ32J have their own command
// layouts.
TEST(ArchiverRegistry, RowsInOrderWithWhatEachLibraryDoes)
{
    struct Row {
        const char* name;
        bool lists;  // has binding traits: opens and lists archives
        bool packs;
        ArchiverOpeTraits::Layout layout;
    };
    using O = ArchiverOpeTraits;
    const Row expected[] = {
        {"UNLHA32.DLL", true, true, O::Lha},     {"7-ZIP32.DLL", true, true, O::Plain},
        {"UNZIP32.DLL", true, false, O::Plain},  {"ZIP32J.DLL", false, true, O::Plain},
        {"TAR32.DLL", true, true, O::Plain},     {"CAB32.DLL", true, true, O::Plain},
        {"UNRAR32.DLL", true, false, O::Plain},  {"UNARJ32J.DLL", true, false, O::Arj},
        {"UNGCA32.DLL", true, false, O::Plain},  {"YZ1.DLL", true, true, O::Plain},
    };
    const auto rows = ArchiverRegistry();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const ArchiverEntry& e = rows[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(e.Name(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(e.binding != nullptr, expected[i].lists);
        EXPECT_EQ(e.packSwitches != nullptr, expected[i].packs);
        EXPECT_EQ(e.operations->pack != O::NoPack, expected[i].packs);
        EXPECT_EQ(e.operations->layout, expected[i].layout);
        // Lookup returns the address of the registry's own row, not a copy.
        EXPECT_EQ(FindArchiverEntry(e.Name()), &e);
        // KnownArchiverDlls lists the same names in the same order as the rows.
        EXPECT_EQ(KnownArchiverDlls().value(static_cast<qsizetype>(i)), e.Name());
    }
    // Lookup is exact and case-sensitive: a lowercase name is not found, and neither is a library
    // the table lacks.
    EXPECT_EQ(FindArchiverEntry(QStringLiteral("unlha32.dll")), nullptr);
    EXPECT_EQ(FindArchiverEntry(QStringLiteral("GOGO.DLL")), nullptr);
}

TEST(ArchiverRegistry, EveryRowMakesABindingOfItsOwnName)
{
    for (const ArchiverEntry& e : ArchiverRegistry()) {
        SCOPED_TRACE(e.Name().toStdString());
        // A row whose binding switches the Unicode mode must load the library, so with nothing in
        // kNowhere it throws OsError.
        if (e.binding != nullptr && e.binding->setsUnicodeMode) {
            // Switching the mode needs the library: a missing one is an error.
            EXPECT_THROW(e.makeBinding(e, kNowhere), OsError);
            continue;
        }
        // Every other row binds without loading: the binding has its own name and a null handle.
        const auto binding = CreateArchiverDll(e.Name(), kNowhere);
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->GetDllName(), e.Name());
        EXPECT_EQ(binding->GetHandle(), nullptr);
    }
}

// Each case turns one pack dialog choice into the pack switches, the sfx switches and the
// extension. The level picks from a per-library list: 7z levels 3 and 5 give -mx=5 and -mx=9, cab
// level 15 gives -mq:7, and level 16 is past cab's list and gives no switch. A Type of -1 for tar
// yields no extension.
TEST(ArchiverRegistry, PackChoicesBecomeSwitches)
{
    struct Case {
        const char* name;
        const char16_t* dll;
        PackChoice choice;
        const char* pack;
        const char* sfx;
        const char* extension;
    };
    // Level 2 is fixed here, so every LHA sfx row expects -jm2 and differs only in its sfx
    // switches.
    auto lhaSfx = [](int type, int locale, bool force) {
        PackChoice c;
        c.Level = 2;
        c.Sfx = true;
        c.SfxType = type;
        c.SfxLocale = locale;
        c.SfxForce = force;
        return c;
    };
    // The Type value selects the format. 7z Type 0 writes zip with the .zip extension, and YZ1
    // Types 1 and 2 add -p and -P.
    auto with = [](int type, int level, bool encrypt, int method, bool sfx, const char* module) {
        PackChoice c;
        c.Type = type;
        c.Level = level;
        c.Encrypt = encrypt;
        c.EncryptMethod = method;
        c.Sfx = sfx;
        c.SfxModule = QString::fromLatin1(module);
        return c;
    };
    // Locale 7 is out of range and yields -jwe0. With type 8 and force set, LHA gives "-gwe3
    // -gu1". An sfx module is appended to 7z's -sfx and to ZIP32J's "--sfx=". A tar choice with
    // Sfx set still yields no sfx switch.
    const Case cases[] = {
        {"lha plain", u"UNLHA32.DLL", with(0, 4, false, 0, false, ""), "-jm4", "", ".lzh"},
        {"lha win sfx", u"UNLHA32.DLL", lhaSfx(1, 1, false), "-jm2", "-jwj1", ".lzh"},
        {"lha 32-bit sfx forced", u"UNLHA32.DLL", lhaSfx(8, 2, true), "-jm2", "-gwe3 -gu1", ".lzh"},
        {"lha locale out of range", u"UNLHA32.DLL", lhaSfx(0, 7, false), "-jm2", "-jwe0", ".lzh"},
        {"7z", u"7-ZIP32.DLL", with(1, 3, false, 0, false, ""), "-t7z -mx=5", "", ".7z"},
        {"7z encrypted sfx", u"7-ZIP32.DLL", with(1, 5, true, 2, true, "7z.sfx"), "-t7z -mx=9 -p", "-sfx7z.sfx", ".7z"},
        {"7z as zip, aes", u"7-ZIP32.DLL", with(0, 0, true, 3, false, ""), "-tzip -mx=0 -p -mem=AES256", "", ".zip"},
        {"zip32j", u"ZIP32J.DLL", with(0, 6, false, 0, false, ""), "-6 -S", "", ".zip"},
        {"zip32j crypt sfx", u"ZIP32J.DLL", with(0, 9, true, 0, true, ""), "-9 -S -P \"\"", "--sfx", ".zip"},
        {"zip32j sfx data", u"ZIP32J.DLL", with(0, 1, false, 0, true, "x.dat"), "-1 -S", "--sfx=x.dat", ".zip"},
        {"cab mszip sfx", u"CAB32.DLL", with(0, 1, false, 0, true, ""), "-mz", "-f", ".cab"},
        {"cab quantum", u"CAB32.DLL", with(0, 15, false, 0, false, ""), "-mq:7", "", ".cab"},
        {"cab beyond the list", u"CAB32.DLL", with(0, 16, false, 0, false, ""), "", "", ".cab"},
        {"tar", u"TAR32.DLL", with(0, 5, false, 0, true, ""), "", "", ".tar"},
        {"tgz", u"TAR32.DLL", with(1, 5, false, 0, false, ""), "-z6", "", ".tgz"},
        {"tar no kind", u"TAR32.DLL", with(-1, 5, false, 0, false, ""), "", "", ""},
        {"yz1", u"YZ1.DLL", with(0, 0, false, 0, false, ""), "", "", ".yz1"},
        {"yz1 password sfx", u"YZ1.DLL", with(1, 0, false, 0, true, ""), "-p", "-s", ".yz1"},
        {"yz1 public key", u"YZ1.DLL", with(2, 0, false, 0, false, ""), "-P", "", ".yz1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiverEntry* e = FindArchiverEntry(QString::fromUtf16(c.dll));
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->packSwitches, nullptr);
        // The switch function takes only the choice, so the same choice always gives the same
        // switches.
        const PackSwitches s = e->packSwitches(c.choice);
        EXPECT_EQ(s.Pack, QString::fromLatin1(c.pack));
        EXPECT_EQ(s.Sfx, QString::fromLatin1(c.sfx));
        EXPECT_EQ(s.Extension, QString::fromLatin1(c.extension));
    }
}

} // namespace
