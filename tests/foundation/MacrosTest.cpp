/*
 * Checks macro expansion in command texts. ExpandFolderMacros handles folder macros, and
 * ExpandMacros handles pane macros, which it reads through whatever IMacroPanes was installed with
 * SetMacroPanes. The fixture installs a FakePanes in SetUp and removes it in TearDown, so every
 * TEST_F expansion reads the two FakeFrame records, active and other, passed in as TFrameFileList
 * pointers. Most tests loop over tables of input and expected text, streaming the input into each
 * failure message. The last tests split expanded commands into arguments and start a real shell
 * script, so they see exactly what a program receives.
 */
#include "foundation/Macros.h"

#include "foundation/PathUtil.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "TestApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A pane's state for the fake. AsFrame hands its address out as a TFrameFileList pointer and Of
// turns that pointer back, so FakePanes only ever reads pointers that were made from a FakeFrame.
struct FakeFrame {
    QString cursorName;
    QString cursorPath;
    QString localCopy;
    QStringList names;
    QStringList paths;
};

TFrameFileList* AsFrame(FakeFrame& f) { return reinterpret_cast<TFrameFileList*>(&f); }
FakeFrame& Of(TFrameFileList* f) { return *reinterpret_cast<FakeFrame*>(f); }

// Answers every pane query from the FakeFrame behind the pointer. Only a local-copy request for
// the cursor path is counted in Fetches, and only that request can throw while FailFetch is set,
// so tests can tell whether a macro asked for a copy.
class FakePanes : public IMacroPanes {
public:
    int Fetches = 0;
    bool FailFetch = false;
    QString GetCursorFileName(TFrameFileList* frame) override { return Of(frame).cursorName; }
    QString GetCursorFilePath(TFrameFileList* frame, bool localCopy) override
    {
        // Without a local copy the plain cursor path is returned and no fetch is counted.
        if (!localCopy)
            return Of(frame).cursorPath;
        ++Fetches;
        if (FailFetch)
            throw Exception(QStringLiteral("fetch failed"));
        return Of(frame).localCopy;
    }
    int GetSelectedNames(TFrameFileList* frame, QStringList& list) override
    {
        // Appends to the caller's list and returns its whole size, so entries already in the list
        // are counted too.
        list += Of(frame).names;
        return int(list.size());
    }
    int GetSelectedPaths(TFrameFileList* frame, QStringList& list, bool localCopy) override
    {
        for (const QString& p : Of(frame).paths)
            list += localCopy ? QStringLiteral("/tmp/copy") + p : p;
        return int(list.size());
    }
};

class MacrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        // Names with a blank check quoting: a b.txt must come back as one quoted word.
        active.cursorName = QStringLiteral("a b.txt");
        active.cursorPath = QStringLiteral("/arc/a b.txt");
        active.localCopy = QStringLiteral("/tmp/vesk/a b.txt");
        active.names = {QStringLiteral("a.txt"), QStringLiteral("b c.txt")};
        active.paths = {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt")};
        // other has selected names only; the tests expect the lower-case SEL_fnames spelling to
        // read from it.
        other.names = {QStringLiteral("o.txt")};
        SetMacroPanes(&panes);
    }
    void TearDown() override { SetMacroPanes(nullptr); }

    // withOther false passes a null second frame, so macros for the other pane stay unexpanded, as
    // the missing-frame test checks.
    QString Expand(const QString& text, bool withOther = true)
    {
        return ExpandMacros(nullptr, text, AsFrame(active), withOther ? AsFrame(other) : nullptr);
    }

    FakePanes panes;
    FakeFrame active;
    FakeFrame other;
};

} // namespace

// $$ yields one literal $, and names match only in their listed case. Unknown, unterminated and
// pane macros stay as written, and a tab passes through unchanged.
TEST(FolderMacros, EscapesAndNamesFollowTheOnePassRule)
{
    EnsureTestApp();
    const QString temp = platform::TempPath() + QLatin1Char('/');
    const QString prog = QCoreApplication::applicationDirPath();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("$$(WIN)"), QStringLiteral("$(WIN)")},
        {QStringLiteral("$$$$"), QStringLiteral("$$")},
        {QStringLiteral("$(TEMP)x"), temp + QStringLiteral("x")},
        {QStringLiteral("$(VESK)/a;$(VESK)"), prog + QStringLiteral("/a;") + prog},
        {QStringLiteral("$(win) $(Temp) $(WIN) $(WIN_SYSTEM)"), QStringLiteral("$(win) $(Temp) $(WIN) $(WIN_SYSTEM)")},
        {QStringLiteral("$(MYDOC"), QStringLiteral("$(MYDOC")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\there")}, // a tab stays a tab
        {QStringLiteral("$(CUR_FNAME)"), QStringLiteral("$(CUR_FNAME)")},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(ExpandFolderMacros(in), expected) << in.toStdString();
    // $(TEMP) is expected with exactly one trailing slash and the application folder with none, so
    // joined forms such as $(VESK)/a stay well formed.
    EXPECT_FALSE(temp.endsWith(QStringLiteral("//")));
    EXPECT_FALSE(prog.endsWith(QLatin1Char('/')));
    // DESKTOP must give the same folder that GetSpecialFolderPath returns for
    // CSIDL_DESKTOPDIRECTORY.
    EXPECT_EQ(ExpandFolderMacros(QStringLiteral("$(DESKTOP)")), GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY));
    EXPECT_TRUE(ExpandFolderMacros(QStringLiteral("$(VESK_DRIVE)")).startsWith(QLatin1Char('/')));
}

TEST(FolderMacros, InsertedValuesAreNotScannedAgain)
{
    // TEMP is read from TMPDIR here. A folder whose own name holds macro and $$ text shows that
    // the inserted value is copied as is and never expanded again.
    const QByteArray old = qgetenv("TMPDIR");
    QTemporaryDir dir;
    const QString odd = dir.path() + QStringLiteral("/$(MYDOC)$$");
    ASSERT_TRUE(QDir().mkpath(odd));
    qputenv("TMPDIR", odd.toUtf8());
    EXPECT_EQ(ExpandFolderMacros(QStringLiteral("$(TEMP)")), odd + QLatin1Char('/'));
    qputenv("TMPDIR", old);
}

// In the default mode each name is wrapped in double quotes and list entries are joined by one
// blank. Quotes already around a macro are absorbed rather than doubled, and the other pane, which
// has no paths, gives empty text.
TEST_F(MacrosTest, SelectionListsAreQuotedAndJoinedByOneSpace)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("$(SEL_FNAMES)"), QStringLiteral("\"a.txt\" \"b c.txt\"")},
        {QStringLiteral("$(SEL_PATHFNAMES)"), QStringLiteral("\"/d/a.txt\" \"/d/b c.txt\"")},
        {QStringLiteral("$(SEL_PATHFNAMES2)"), QStringLiteral("\"/tmp/copy/d/a.txt\" \"/tmp/copy/d/b c.txt\"")},
        {QStringLiteral("x $(SEL_fnames) y"), QStringLiteral("x \"o.txt\" y")},
        {QStringLiteral("$(SEL_pathfnames)"), QString()}, // no selection
        {QStringLiteral("$(CUR_FNAME)"), QStringLiteral("\"a b.txt\"")},
        {QStringLiteral("\"$(CUR_FNAME)\""), QStringLiteral("\"a b.txt\"")}, // already in quotes
        {QStringLiteral("\"$(SEL_FNAMES)\""), QStringLiteral("\"a.txt\" \"b c.txt\"")},
        {QStringLiteral("$(CUR_PATHFNAME)"), QStringLiteral("\"/arc/a b.txt\"")},
        {QStringLiteral("a$(CRLF)b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("$$(CUR_FNAME) $(Sel_fnames)"), QStringLiteral("$(CUR_FNAME) $(Sel_fnames)")},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(Expand(in), expected) << in.toStdString();
    // No case above asks for a local copy; only CUR_PATHFNAME2 fetches one, and exactly once.
    EXPECT_EQ(panes.Fetches, 0);
    EXPECT_EQ(Expand(QStringLiteral("$(CUR_PATHFNAME2)")), QStringLiteral("\"/tmp/vesk/a b.txt\""));
    EXPECT_EQ(panes.Fetches, 1);
}

// A text used as one value (a file, a path, a message) gets the names as
// they are, still never scanned again; a list keeps its quotes.
TEST_F(MacrosTest, PlainValuesAreTheNamesAsTheyAre)
{
    // The name holds quotes, a backslash, $$ and a macro. MacroValues::Plain must return it
    // unchanged and unquoted, while list macros still come back quoted.
    const QString hostile = QStringLiteral("it's \"x\" $(CUR_PATHFNAME) $$ \\\" a b.txt");
    active.cursorPath = QStringLiteral("/d/") + hostile;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("$(CUR_FNAME)"), QStringLiteral("a b.txt")},
        {QStringLiteral("name: $(CUR_FNAME)!"), QStringLiteral("name: a b.txt!")},
        {QStringLiteral("$(CUR_PATHFNAME)"), QStringLiteral("/d/") + hostile},
        {QStringLiteral("$(CUR_PATHFNAME2)"), QStringLiteral("/tmp/vesk/a b.txt")},
        {QStringLiteral("$(SEL_FNAMES)"), QStringLiteral("\"a.txt\" \"b c.txt\"")},
        {QStringLiteral("$(SEL_fnames)$(CRLF)"), QStringLiteral("\"o.txt\"\r\n")},
        {QStringLiteral("$$(CUR_FNAME)"), QStringLiteral("$(CUR_FNAME)")},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(ExpandMacros(nullptr, in, AsFrame(active), AsFrame(other), MacroValues::Plain), expected)
            << in.toStdString();
}

// A null other frame, null frames or no installed panes each leave pane macros as text, while CRLF
// needs none of them and still becomes a line break.
TEST_F(MacrosTest, MissingFrameOrServicesLeaveMacrosAndCrlfStillWorks)
{
    EXPECT_EQ(Expand(QStringLiteral("$(SEL_fnames)"), false), QStringLiteral("$(SEL_fnames)"));
    EXPECT_EQ(ExpandMacros(nullptr, QStringLiteral("$(CUR_FNAME)$(CRLF)"), nullptr, nullptr),
              QStringLiteral("$(CUR_FNAME)\r\n"));
    SetMacroPanes(nullptr);
    EXPECT_EQ(Expand(QStringLiteral("$(SEL_FNAMES)")), QStringLiteral("$(SEL_FNAMES)"));
}

TEST_F(MacrosTest, FetchErrorPassesToTheCaller)
{
    panes.FailFetch = true;
    // The exception thrown by the pane's fetch must reach the caller of ExpandMacros.
    EXPECT_THROW(Expand(QStringLiteral("$(CUR_PATHFNAME2)")), Exception);
}

// A hostile name must reach the program as one unchanged argument, whether
// the command writes the macro bare or in quotes, and must not expand.
TEST_F(MacrosTest, HostileNameReachesTheProgramAsOneUnchangedArgument)
{
    // The blank, quotes, backslash, semicolon and macro text would each split or alter the
    // argument if quoting were lost.
    const QString hostile = QStringLiteral("it's \"x\" $(CUR_PATHFNAME) $$ \\\" a b; rm -rf ~.txt");
    active.cursorName = hostile;
    active.names = {hostile, QStringLiteral("two")};

    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("-n $(CUR_FNAME) end"), {QStringLiteral("-n"), hostile, QStringLiteral("end")}},
        {QStringLiteral("-n \"$(CUR_FNAME)\""), {QStringLiteral("-n"), hostile}},
        {QStringLiteral("$(SEL_FNAMES)"), {hostile, QStringLiteral("two")}},
        {QStringLiteral("\"$(SEL_FNAMES)\""), {hostile, QStringLiteral("two")}},
    };
    // Each expanded command must split into exactly the listed words, whether the macro was
    // written bare or inside quotes.
    for (const auto& [command, args] : cases)
        EXPECT_EQ(platform::SplitArguments(Expand(command)), args) << command.toStdString();

    // And through a real program start.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("args.sh"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes each argument on its own line to a temporary file and then renames it, so
    // args.out only appears once it is complete.
    f.write("#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/tmp\" && mv \"$d/tmp\" \"$d/args.out\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(RunProgram(script, Expand(QStringLiteral("$(CUR_FNAME) \"$(SEL_FNAMES)\"")), dir.path()));
    QFile out(dir.filePath(QStringLiteral("args.out")));
    // The output file is polled up to 500 times at 10 ms, about five seconds, before the read is
    // asserted.
    for (int i = 0; i < 500 && !out.exists(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The bare CUR_FNAME gives one argument and the quoted SEL_FNAMES still gives two.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), hostile + u'\n' + hostile + u'\n' + QStringLiteral("two\n"));
}

TEST(RunProgram, RefusesAdministratorAndMissingPrograms)
{
    // A true fourth argument asks to run the program as administrator, which throws Exception; a
    // program path that does not exist throws OsError.
    EXPECT_THROW(RunProgram(QStringLiteral("/bin/true"), QString(), QString(), true), Exception);
    EXPECT_THROW(RunProgram(QStringLiteral("/no/such/program"), QString(), QString()), OsError);
}
