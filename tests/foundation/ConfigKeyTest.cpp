/*
 * Tests the key-binding helpers: writing the action list the key dialog reads, building display
 * records for actions, parsing stored binding text into a primary and secondary shortcuts, finding
 * shortcuts that clash between commands, and editing the key file through TConfigKey. Actions come
 * from the local Action helper, and every file lives in the fixture's temporary directory. The
 * first test checks that WriteCommandListForKeyDialog and ReadKeyBindList agree on one file. The
 * last test checks that TConfigKey edits reach the disk only after UpdateFile.
 */
#include "foundation/ConfigKey.h"

#include <array>

#include "foundation/IniFileEx.h"
#include "platform/OpenFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Caption and hint are derived from the name, so expected records can be written from the name
// alone: "ActionExit" gives caption "ActionExit(&X)" and hint "hint of ActionExit".
ActionEntry Action(const char* name, const char* category, TShortCut primary, QList<TShortCut> secondary = {})
{
    ActionEntry a;
    a.Name = QString::fromUtf8(name);
    a.Caption = a.Name + QStringLiteral("(&X)");
    a.Hint = QStringLiteral("hint of ") + a.Name;
    a.Category = QString::fromUtf8(category);
    a.ShortCut = primary;
    a.SecondaryShortCuts = secondary;
    return a;
}

class ConfigKeyTest : public ::testing::Test {
protected:
    // Every path in a test comes from dir, so a directory that could not be made stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Removed with its contents when the fixture is destroyed, so files never carry over between
    // tests.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ConfigKeyTest, CommandListNumbersEligibleActionsWithoutGaps)
{
    ActionEntry separator;
    separator.IsAction = false;
    separator.Name = QStringLiteral("Sep");
    // The list mixes an "Internal" action, a separator whose IsAction is false, an action with no
    // primary key, and one in lower-case "internal". The expected Count of 3 shows the first two
    // are left out and the lower-case category is kept, so only the exact spelling "Internal" is
    // excluded.
    const QList<ActionEntry> actions = {
        Action("ActionInternal", "Internal", 0x74),
        Action("ActionExit", "File", scAlt | 0x73, {0x51}),
        separator,
        Action("ActionNoKey", "File", 0, {0x52}),
        Action("ActionLower", "internal", 0x2E),
    };
    const QString file = Path("tmp/sub/KeyConfig.ini");
    QDir().mkpath(Path("tmp/sub"));
    // The writer takes an opened folder and a bare file name, so the nested folder has to exist
    // before OpenFolder is constructed.
    const platform::OpenFolder folder(Path("tmp/sub"), false);
    WriteCommandListForKeyDialog(folder, QStringLiteral("KeyConfig.ini"), actions);

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("KeyBind"), QStringLiteral("Count"), QString()), QStringLiteral("3"));
    // The kept records are numbered 0 to 2 with no gap where entries were skipped. Keys are hex
    // codes joined by commas, so scAlt | 0x73 plus secondary 0x51 gives "0x8073,0x0051".
    // ActionNoKey has a secondary but no primary and gets empty key text.
    const std::vector<TKeyBind> expected = {
        {QStringLiteral("ActionExit"), QStringLiteral("ActionExit(&X)"), QStringLiteral("hint of ActionExit"),
         QStringLiteral("File"), QStringLiteral("0x8073,0x0051")},
        {QStringLiteral("ActionNoKey"), QStringLiteral("ActionNoKey(&X)"), QStringLiteral("hint of ActionNoKey"),
         QStringLiteral("File"), QString()},
        {QStringLiteral("ActionLower"), QStringLiteral("ActionLower(&X)"), QStringLiteral("hint of ActionLower"),
         QStringLiteral("internal"), QStringLiteral("0x002E")},
    };
    EXPECT_EQ(ReadKeyBindList(file), expected);
    QStringList keys;
    ini.ReadSection(QStringLiteral("KeyBind"), keys);
    // Count comes first, then each record's fields ActionName, Name, About, Category and Key, each
    // prefixed by its index.
    EXPECT_EQ(keys.mid(0, 6), QStringList({QStringLiteral("Count"), QStringLiteral("0ActionName"), QStringLiteral("0Name"),
                                           QStringLiteral("0About"), QStringLiteral("0Category"), QStringLiteral("0Key")}));

    // A shorter list later replaces the longer one.
    WriteCommandListForKeyDialog(folder, QStringLiteral("KeyConfig.ini"), {Action("ActionInternal", "Internal", 0x74)});
    // Rewriting with only an excluded action sets Count to 0, so the entries left from the longer
    // list are not read back.
    EXPECT_TRUE(ReadKeyBindList(file).empty());
    EXPECT_EQ(TMemIniFile(file).ReadString(QStringLiteral("KeyBind"), QStringLiteral("Count"), QString()),
              QStringLiteral("0"));
}

TEST_F(ConfigKeyTest, KeyListArrayHoldsEveryActionWithDisplayTexts)
{
    // Unlike the dialog file, this array keeps the "Internal" action as well.
    const std::vector<TKeyBind> records = MakeKeyBindArray({
        Action("ActionInternal", "Internal", 0x74),
        Action("ActionExit", "File", scAlt | 0x73, {0x51, scCtrl | 0x6A}),
        Action("ActionNoKey", "File", 0, {0x52}),
        Action("ActionPad", "View", scCtrl | 0x65),
    });
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].ShortCuts, QStringLiteral("F5"));
    // The primary comes first, then the secondaries, joined by commas; only the text for scCtrl |
    // 0x6A is wrapped in double quotes.
    EXPECT_EQ(records[1].ShortCuts, QStringLiteral("Alt+F4,Q,\"Ctrl+Num *\""));
    // With no primary the display text is empty even though a secondary exists, matching the empty
    // key in the dialog file.
    EXPECT_EQ(records[2].ShortCuts, QString());
    EXPECT_EQ(records[3].ShortCuts, QStringLiteral("Ctrl+Num5"));
}

TEST_F(ConfigKeyTest, BindingValuesSetPrimaryAndSecondaries)
{
    struct Case {
        const char* value;
        bool applies;
        TShortCut primary;
        QList<TShortCut> secondary;
    };
    // Each case starts from primary 0x74 and secondary {0x51}. Empty text returns false and leaves
    // both. One code replaces the primary and clears the secondaries. Decimal "116" is read
    // alongside hex. A token such as "F5", which is no code, gives primary 0, and the later codes
    // still become secondaries.
    const Case cases[] = {
        {"", false, 0x74, {0x51}},
        {"0x8073", true, scAlt | 0x73, {}},
        {"0x8073,0x0051,116", true, scAlt | 0x73, {0x51, 0x74}},
        {"F5,0x0051", true, 0, {0x51}},
    };
    for (const Case& c : cases) {
        // Reset inside the loop, so every case starts from the same values.
        TShortCut primary = 0x74;
        QList<TShortCut> secondary = {0x51};
        EXPECT_EQ(ParseKeyBinding(QString::fromUtf8(c.value), primary, secondary), c.applies) << c.value;
        EXPECT_EQ(primary, c.primary) << c.value;
        EXPECT_EQ(secondary, c.secondary) << c.value;
    }
}

// A key named by two commands stays with the first in list order; a key a
// command names twice, no key (0) and a code without a key clash with
// nothing.
TEST_F(ConfigKeyTest, SharedKeyIsLostByEveryLaterCommand)
{
    struct Case {
        const char* what;
        std::vector<std::vector<TShortCut>> commands;
        // Each command's list has its primary first. Every expected pair is (index of the command
        // that loses a key, index of the earlier command holding it).
        std::vector<std::array<std::size_t, 2>> lost; // loser, holder
    };
    // In the second case command 2 loses 0x41 to command 1 before 0x404E to command 0, so losses
    // follow the order of the losing command's own keys, not the holder index. The last case shows
    // modifier bits make keys distinct.
    const Case cases[] = {
        {"secondary of the first, primary of the second", {{0x76, 0x404E}, {0x404E}}, {{1, 0}}},
        {"the last loses to both", {{0x404E}, {0x41}, {0x41, 0x404E}}, {{2, 1}, {2, 0}}},
        {"twice in one command", {{0x404E, 0x404E}, {0x41}}, {}},
        {"no key", {{0}, {0}}, {}},
        {"code without a key", {{0x07}, {0x07}}, {}},
        {"same key, other modifiers", {{0x4E}, {scShift | 0x4E}, {scCtrl | 0x4E}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::array<std::size_t, 2>> lost;
        for (const LostKey& k : KeysLostToEarlierCommands(c.commands))
            lost.push_back({k.Loser, k.Holder});
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(ConfigKeyTest, KeyFileReadsRemovesAndWrites)
{
    const QString file = Path("vesk2.key");
    {
        // A file that does not exist reads as empty values rather than failing.
        TConfigKey missing(file);
        EXPECT_EQ(missing.ReadKey(QStringLiteral("ActionExit")), QString());
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written directly, so TConfigKey starts from existing bindings.
        f.write("[KeyBind]\nActionExit=0x8073,0x0051\nActionCopy=0x0074\n");
    }
    TConfigKey keys(file);
    EXPECT_EQ(keys.ReadKey(QStringLiteral("ActionExit")), QStringLiteral("0x8073,0x0051"));
    keys.RemoveKey(QStringLiteral("ActionExit"));
    // ShortCutCodeList gives four hex digits per code, primary first: 0x75 and scShift | 0x75
    // become "0x0075,0x2075", as read back below.
    keys.WriteKey(QStringLiteral("ActionMove"), ShortCutCodeList(0x75, {scShift | 0x75}));
    // A second reader still sees the old binding, because the removal is held in memory until
    // UpdateFile.
    EXPECT_EQ(TConfigKey(file).ReadKey(QStringLiteral("ActionExit")), QStringLiteral("0x8073,0x0051")); // not saved yet
    keys.UpdateFile();
    TConfigKey reread(file);
    EXPECT_EQ(reread.ReadKey(QStringLiteral("ActionExit")), QString());
    EXPECT_EQ(reread.ReadKey(QStringLiteral("ActionMove")), QStringLiteral("0x0075,0x2075"));
    // A key that was not touched survives the rewrite.
    EXPECT_EQ(reread.ReadKey(QStringLiteral("ActionCopy")), QStringLiteral("0x0074"));
}
