/*
 * Tests reading version strings from a built test library and from a plain program, comparing
 * version texts, formatting elapsed times and shifted file times, and converting shortcuts between
 * codes, display texts and Qt key types. The library is looked up in the program folder, so it
 * must be built next to the test program. Most shortcut checks are round trips over every key code
 * under several modifier sets.
 */
#include "foundation/VersionInfo.h"

#include "foundation/ShortCut.h"
#include "foundation/widgets/ActionKeys.h"
#include "platform/Exception.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString TestDllPath() { return platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so"); }
QString U(const char* s) { return QString::fromUtf8(s); }
} // namespace

TEST(VersionNote, BuiltLibraryCarriesTheTwelveStrings)
{
    // The outputs are filled by position; slots 5 to 7 and 10 are not checked here.
    QString v[12];
    GetFileVersionStrings(TestDllPath(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11]);
    EXPECT_EQ(v[0], QStringLiteral("vesk2"));
    EXPECT_TRUE(v[1].contains(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)")))) << v[1].toStdString();
    EXPECT_EQ(v[2], QStringLiteral("libvesk2testdll.so"));
    EXPECT_EQ(v[3], QStringLiteral("binding test \"library\""));
    EXPECT_EQ(v[4], v[1]);
    EXPECT_EQ(v[8], QStringLiteral("vesk2testdll"));
    EXPECT_EQ(v[9], QString());
    EXPECT_EQ(v[11], QStringLiteral("release.64bit"));

    // With false, the whole of slot 11 follows the version; with true, only ".release" does.
    EXPECT_EQ(GetProgramVersionText(TestDllPath(), false), v[1] + QStringLiteral(".release.64bit"));
    EXPECT_EQ(GetProgramVersionText(TestDllPath(), true), v[1] + QStringLiteral(".release"));
}

TEST(VersionNote, BinaryWithoutNoteGivesEmptyAndOtherFilesThrow)
{
    QString name = QStringLiteral("unchanged");
    // Null pointers mark outputs not wanted; the one asked for is cleared to empty when the
    // program has no note, rather than left at its old value.
    GetFileVersionStrings(platform::ProgramFolder() + QStringLiteral("/test_foundation_version"), &name, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(name, QString());

    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("a.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program");
    f.close();
    // A library cut short: its section headers (at the end) or the note now
    // lie past the end of the file.
    QFile whole(TestDllPath());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.so"));
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(bytes.left(bytes.size() - 64));
    c.close();
    // Asking for no key still reads and checks the file.
    for (const QString& path : {text, cut, dir.filePath(QStringLiteral("missing.so"))})
        EXPECT_THROW(GetFileVersionStrings(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr),
                     OsError);
}

TEST(CompareVersion, OrdersPiecesRightAligned)
{
    // Pieces are aligned on the right before comparing, so 10 beats 9 and "02" ranks above "2". A
    // missing piece ranks below 0, and "release" ranks above "beta". Each case is checked again
    // reversed, with the sign flipped.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"1.2.3", "1.2.3", 0},   {"1.2.10", "1.2.9", 1}, {"1.2", "1.2.0", -1}, {"1.02", "1.2", 1},
        {"", "", 0},             {"", "1", -1},          {"0.1.14.1.release", "0.1.14.1.beta", 1},
        {"0.1.14.2.release", "0.1.14.10.release", -1},   {"9", "10", -1},
    };
    for (const auto& [a, b, r] : cases) {
        EXPECT_EQ(CompareVersion(U(a), U(b)), r) << a << " vs " << b;
        EXPECT_EQ(CompareVersion(U(b), U(a)), -r) << b << " vs " << a;
    }
}

TEST(DisplayTexts, ElapsedTimeAndShiftedFileTime)
{
    EXPECT_EQ(FormatElapsedTime(0), QStringLiteral("00:00:00"));
    // 3 723 999 ms is 1 h 2 min 3.999 s; the leftover milliseconds are dropped, not rounded.
    EXPECT_EQ(FormatElapsedTime(3600000 + 2 * 60000 + 3999), QStringLiteral("01:02:03"));
    // Hours are not limited to two digits: 100 hours shows as 100.
    EXPECT_EQ(FormatElapsedTime(100u * 3600000u), QStringLiteral("100:00:00"));

    const FILETIME64 t = 133000000000000000ULL;
    // FILETIME64 counts 100 ns units, so one second is 10 000 000 units and 540 minutes is nine
    // hours; a positive minute count moves the time back.
    const FILETIME64 nineHours = 9ULL * 3600 * 10000000;
    EXPECT_EQ(FileTimeMinusMinutes(t, 540), t - nineHours);
    EXPECT_EQ(FileTimeMinusMinutes(t, -540), t + nineHours);
    EXPECT_EQ(FileTimeMinusMinutes(t, 0), t);
}

TEST(ShortCut, DisplayTextsOfKeypadModifiersAndUnnamedKeys)
{
    // Keypad codes get a Num prefix, and codes without a name show as two lowercase hex digits
    // after 0x.
    const std::pair<TShortCut, const char*> cases[] = {
        {scCtrl | 0x65, "Ctrl+Num5"},
        {scShift | scAlt | scCtrl | 0x6C, "Shift+Alt+Ctrl+NumEnter"},
        {0, ""},
        {scAlt | 0x73, "Alt+F4"},
        {scShift | scCtrl | scAlt | 0x41, "Shift+Ctrl+Alt+A"},
        {0x74, "F5"},
        {0x2E, "Del"},
        {scCtrl | 0x07, "Ctrl+0x07"},
        {scShift | 0xFF, "Shift+0xff"},
    };
    for (const auto& [sc, text] : cases)
        EXPECT_EQ(ShortCutToDisplayText(sc), U(text)) << std::hex << sc;
    // The plain text form gives the keypad 5 as "5", without the Num prefix the display text adds.
    EXPECT_EQ(ShortCutToText(scCtrl | 0x65), QStringLiteral("Ctrl+5"));
}

TEST(ShortCut, CodesTextsAndQtKeysRoundTrip)
{
    // The code text is 0x plus four hex digits of the whole value, so Alt appears here as 0x8000.
    // Plain decimal is read as well, but a key name is not read and gives 0.
    EXPECT_EQ(ShortCutToCode(scAlt | 0x73), QStringLiteral("0x8073"));
    EXPECT_EQ(ShortCutToCode(0x74), QStringLiteral("0x0074"));
    EXPECT_EQ(CodeToShortCut(QStringLiteral("0x8073")), scAlt | 0x73);
    EXPECT_EQ(CodeToShortCut(QStringLiteral("116")), 0x74);
    EXPECT_EQ(CodeToShortCut(QStringLiteral("F5")), 0);

    int named = 0;
    // Every key code from 1 to 255 under five modifier sets must survive the code and display-text
    // round trips. The Qt round trips apply only to shortcuts that have a Qt key combination, and
    // more than 450 of the 1275 must have one.
    for (int vk = 1; vk < 256; ++vk) {
        for (TShortCut mods : {TShortCut(0), scShift, scCtrl, TShortCut(scCtrl | scAlt), TShortCut(scShift | scCtrl | scAlt)}) {
            const TShortCut sc = TShortCut(mods | vk);
            EXPECT_EQ(CodeToShortCut(ShortCutToCode(sc)), sc);
            EXPECT_EQ(TextToShortCut(ShortCutToDisplayText(sc)), sc) << ShortCutToDisplayText(sc).toStdString();
            if (IsEmptyKeyCombination(ShortCutToKeyCombination(sc)))
                continue;
            ++named;
            EXPECT_EQ(KeyCombinationToShortCut(ShortCutToKeyCombination(sc)), sc) << std::hex << sc;
            EXPECT_EQ(KeySequenceToShortCut(ShortCutToKeySequence(sc)), sc) << std::hex << sc;
        }
    }
    EXPECT_GT(named, 5 * 90);
    EXPECT_EQ(TextToShortCut(QStringLiteral("ctrl+shift+del")), scCtrl | scShift | 0x2E);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Num+")), 0x6B);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Nonsense")), 0);
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::ControlModifier, Qt::Key_F5)), scCtrl | 0x74);
    // Qt's keypad modifier selects the keypad code 0x65 instead of the digit key 0x35.
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::KeypadModifier, Qt::Key_5)), 0x65);
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::NoModifier, Qt::Key_5)), 0x35);
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::NoModifier, Qt::Key_Enter)), 0x0D);
    // A Qt key with no matching code gives 0.
    EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::NoModifier, Qt::Key_Launch0)), 0);
}
