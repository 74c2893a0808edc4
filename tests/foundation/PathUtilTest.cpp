/*
 * Tests path helpers and the platform utilities beside them, mostly as tables checked in a loop.
 * CombinePath cases go through ExpectCombine with an explicit separator, so the same joining and
 * parent-resolving rule is seen with backslash and slash. Other tests check single-name
 * validation, the quote and split round trip for command arguments, special folders taken from XDG
 * variables (set and then restored by a guard), and mount-point lookup and table parsing.
 */
#include "foundation/PathUtil.h"

#include "platform/ArgumentList.h"
#include "platform/MountPoints.h"

#include <QDir>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct CombineCase {
    const char* base;
    const char* name;
    const char* expected;
};

void ExpectCombine(const CombineCase& c, QChar sep)
{
    // The base and name are streamed on failure, since a table row has no other label.
    EXPECT_EQ(CombinePath(QString::fromUtf8(c.base), QString::fromUtf8(c.name), sep), QString::fromUtf8(c.expected))
        << "base '" << c.base << "' name '" << c.name << "'";
}

} // namespace

// The rule is the same for any separator; the Windows-shaped table shows the
// network-path and drive cases.
TEST(CombinePath, ResolvesParentSegmentsWithBackslash)
{
    // A trailing or doubled separator in the base collapses, an empty name leaves one separator at
    // the end, and .. past the root gives empty text. . and names that only start with dots are
    // kept. A name that starts with a separator replaces the base unresolved, and network prefixes
    // keep their two leading separators.
    const CombineCase cases[] = {
        {R"(C:\a\b)", "c", R"(C:\a\b\c)"},       {R"(C:\a\b\)", "c", R"(C:\a\b\c)"},
        {R"(C:\a\b)", "", R"(C:\a\b\)"},          {"", "", ""},
        {"", "x", "x"},                           {R"(C:\a\b)", "..", R"(C:\a)"},
        {R"(C:\a)", "..", "C:"},                  {R"(C:\)", "..", ""},
        {R"(C:\a\b)", R"(..\*)", R"(C:\a\*)"},    {R"(C:\a\b)", R"(..\..\x)", R"(C:\x)"},
        {R"(C:\a)", R"(b\..)", R"(C:\a)"},        {R"(C:\a)", R"(b\..\)", R"(C:\a)"},
        {R"(C:\a)", R"(.\x)", R"(C:\a\.\x)"},     {R"(C:\a)", "...", R"(C:\a\...)"},
        {R"(C:\a)", "..x", R"(C:\a\..x)"},        {R"(C:\a)", R"(x\)", R"(C:\a\x)"},
        {R"(C:\a\\b)", "c", R"(C:\a\b\c)"},       {"C:", "x", R"(C:\x)"},
        {R"(C:\a)", R"(\x\..)", R"(\x\..)"},      {R"(\\srv\share)", "x", R"(\\srv\share\x)"},
        {R"(\\srv\share)", "..", R"(\\srv)"},     {R"(\\?\C:\a)", "..", R"(\\?\C:)"},
        {"a", "..", ""},
    };
    for (const auto& c : cases)
        ExpectCombine(c, u'\\');
}

TEST(CombinePath, ResolvesParentSegmentsWithSlash)
{
    // From /pub, .. gives /, and from /, .. gives empty text. ../../.. from /a/b stops at /, and
    // an absolute name replaces the base.
    const CombineCase cases[] = {
        {"/pub/dir", "file", "/pub/dir/file"}, {"/pub", "..", "/"},       {"/", "..", ""},
        {"/", "x", "/x"},                      {"/home/u", "", "/home/u/"}, {"/home//u/", "x/../y", "/home/u/y"},
        {"/a", "/etc/passwd", "/etc/passwd"},  {"/a/b", "../../..", "/"},
        // Up to the root and on to a name: one separator, not a network path.
        {"/a", "../x", "/x"},                  {"/a/b", "../../x", "/x"},  {"/a", "../*", "/*"},
        {"/", "../x", "/x"},
    };
    for (const auto& c : cases)
        ExpectCombine(c, u'/');
    // Without a separator argument, / is used.
    EXPECT_EQ(CombinePath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b")); // "/" by default
}

TEST(IsPlainName, AcceptsOnlyOneEntryName)
{
    // A backslash is an ordinary character here, so a\b is one name.
    for (const QString& ok : {QStringLiteral("a.txt"), QStringLiteral("..."), QStringLiteral("..x"), QStringLiteral(".hidden"),
                              QStringLiteral("a\\b"), QStringLiteral("名前 (1).txt")})
        EXPECT_TRUE(IsPlainName(ok)) << ok.toStdString();
    // Empty text, . and .., anything holding / and an embedded NUL are all refused.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("/etc"), QStringLiteral("../x"), QStringLiteral("x/"),
                               QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")})
        EXPECT_FALSE(IsPlainName(bad)) << bad.toStdString();
}

TEST(ArgumentList, QuotedTextComesBackAsOneUnchangedArgument)
{
    const QString tricky[] = {QStringLiteral("a b.txt"), QStringLiteral("say \"hi\""), QStringLiteral("back\\slash\\"),
                              QStringLiteral("$(CUR_FNAME) ; rm -rf ~"), QString(), QStringLiteral("tab\there")};
    // Quoting and then splitting must give back one argument equal to the input, empty text
    // included.
    for (const QString& t : tricky)
        EXPECT_EQ(platform::SplitArguments(platform::QuoteArgument(t)), QStringList{t}) << t.toStdString();
    // An unquoted run joins a quoted part into one word ("b c"d gives b cd), a backslash outside
    // quotes stays, and extra blanks are dropped.
    EXPECT_EQ(platform::SplitArguments(QStringLiteral("  -a  \"b c\"d  C:\\x ")),
              QStringList({QStringLiteral("-a"), QStringLiteral("b cd"), QStringLiteral("C:\\x")}));
}

TEST(SpecialFolders, KnownNumbersGiveFoldersAndOthersThrow)
{
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_PERSONAL).isEmpty());
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_APPDATA).isEmpty());
    // 9999 serves as a number that GetSpecialFolderPath does not map, so it must throw.
    EXPECT_THROW(GetSpecialFolderPath(9999), std::exception);
}

// A variable that ends in "/" gives each folder one form, no "//" inside and
// no "/" at its end (the startup folder came out as ".../cfg//autostart").
TEST(SpecialFolders, VariablesThatEndInASlashGiveOneFormEach)
{
    const QString base = QDir::tempPath() + QStringLiteral("/vesk2-xdg");
    // Trailing and doubled slashes on each variable, and on the first entry of the _DIRS lists,
    // must not reach the results.
    const std::pair<const char*, QString> vars[] = {
        {"XDG_CONFIG_HOME", base + QStringLiteral("/cfg/")},
        {"XDG_DATA_HOME", base + QStringLiteral("/data//")},
        {"XDG_CONFIG_DIRS", base + QStringLiteral("/etc/:/elsewhere")},
        {"XDG_DATA_DIRS", base + QStringLiteral("/share/:/elsewhere")},
    };
    // Saves each variable's earlier value, or that it was unset, and puts it back in its
    // destructor, so the environment is restored however the test ends.
    struct Restore {
        std::vector<std::pair<const char*, std::optional<QByteArray>>> was;
        ~Restore()
        {
            for (const auto& [name, value] : was) {
                if (value)
                    qputenv(name, *value);
                else
                    qunsetenv(name);
            }
        }
    } restore;
    for (const auto& [name, value] : vars) {
        restore.was.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value.toUtf8());
    }
    // Per-user folders come from the _HOME variables and common folders from the first _DIRS
    // entry, each without a trailing slash.
    const std::pair<int, QString> cases[] = {
        {CSIDL_STARTUP, base + QStringLiteral("/cfg/autostart")},
        {CSIDL_APPDATA, base + QStringLiteral("/cfg")},
        {CSIDL_LOCAL_APPDATA, base + QStringLiteral("/data")},
        {CSIDL_PROGRAMS, base + QStringLiteral("/data/applications")},
        {CSIDL_COMMON_STARTUP, base + QStringLiteral("/etc/autostart")},
        {CSIDL_COMMON_APPDATA, base + QStringLiteral("/etc")},
        {CSIDL_COMMON_PROGRAMS, base + QStringLiteral("/share/applications")},
    };
    for (const auto& [csidl, folder] : cases)
        EXPECT_EQ(GetSpecialFolderPath(csidl), folder) << csidl;
}

TEST(MountPoints, RootHoldsEveryPathAndProcIsItsOwnMount)
{
    EXPECT_TRUE(platform::MountPoints().contains(QStringLiteral("/")));
    EXPECT_EQ(platform::MountPointOf(QStringLiteral("/proc/self")), QStringLiteral("/proc"));
    // /procx must not match /proc as a prefix; it falls back to the mount of /.
    EXPECT_EQ(platform::MountPointOf(QStringLiteral("/procx")), platform::MountPointOf(QStringLiteral("/")));
}

TEST(MountPoints, TableWithoutRootStillListsRootFirst)
{
    struct Case {
        const char* name;
        QByteArray table;
        QStringList expected;
    };
    // / is put first when the table lacks it and left in place when it appears later; \040 in a
    // mount path decodes to a blank, and empty input still gives /.
    const Case cases[] = {
        {"chroot: root not mounted", "proc /proc proc rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n", {"/", "/proc", "/tmp"}},
        {"root listed later stays where it is", "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n", {"/proc", "/"}},
        {"escaped blank", "tmpfs /mnt/a\\040b tmpfs rw 0 0\n", {"/", "/mnt/a b"}},
        {"empty or unreadable table", "", {"/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::MountPointsFromTable(c.table), c.expected);
    }
}
