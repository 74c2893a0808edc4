// Shortcut files: the Exec line quotes every argument by the Desktop Entry
// rules and the values cannot break out of their key.
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DesktopEntry, ExecArgumentsAreQuotedWhereTheyMustBe)
{
    // Each pair is an argument and its expected form: a space, quote, $, backtick or backslash
    // forces double quotes with the character escaped, an empty argument becomes "", and % is
    // doubled without quoting.
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"$HOME", "\"\\$HOME\""},
        {"`id`", "\"\\`id\\`\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"100%", "100%%"},
        {"%f", "%%f"},
        {"a;b|c&d", "\"a;b|c&d\""},
    };
    for (const auto& [arg, quoted] : cases)
        EXPECT_EQ(DesktopExecArgument(arg), quoted) << arg.toStdString();
}

TEST(DesktopEntry, ValuesCannotAddLinesOrKeys)
{
    // The newline in the name, argument and path, and the path's CR, must come back as \n or \r
    // text.
    const QString text = DesktopEntryText("name\nExec=evil", "/t", {"x\ny"}, "/w\r\n");
    // SkipEmptyParts drops the empty piece after the final newline, so any raw newline would show
    // as an extra line.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"[Desktop Entry]", "Name=name\\nExec=evil", "Type=Application",
                                  "Exec=/t \"x\\ny\"", "Path=/w\\r\\n"}));
}

TEST(DesktopEntry, LinkPointsAtTheFileUrl)
{
    const QString text = DesktopEntryText(" lead", QStringLiteral("/a b/%cä"), {}, QString());
    // With no arguments the entry is a Link; the leading space becomes \s, and the URL
    // percent-encodes the space, the % and the UTF-8 bytes of ä.
    EXPECT_EQ(text, QStringLiteral("[Desktop Entry]\nName=\\slead\nType=Link\nURL=file:///a%20b/%25c%C3%A4\n"));
}
