// The bulk-modify worker: time stamps, the read-only bit and renames by rule
// over a selection and its trees, the order of the renames, names that clash
// or stay the same, and the refresh at the end.
#include "ResultFixture.h"
#include "UnlistableFolder.h"
#include "commands/FileModifyAll.h"
#include "foundation/SimpleReplaceRule.h"
#include "platform/FindFile.h"
#include "platform/NativeName.h"
#include "tests/foundation/SimpleReplaceCases.h"

#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

using namespace tree;

namespace {

const FILETIME64 kTime = platform::kUnixEpochFileTime + 1000000000ULL * 10000000ULL; // 2001-09-09

FILETIME64 WriteTime(const QString& path)
{
    platform::FindData fd;
    return platform::GetFindData(path, fd) ? fd.LastWriteTime : 0;
}

bool ReadOnly(const QString& path)
{
    return platform::GetFileAttributes(path) & platform::FILE_ATTRIBUTE_READONLY;
}

ModifyAllParams RegexRule(const QString& src, const QString& dst, int part = 0)
{
    ModifyAllParams r;
    r.Mode = 2;
    r.Regex = true;
    r.Src = src;
    r.Dst = dst;
    r.Part = part;
    return r;
}

ModifyAllSettings Renaming(bool subDir, bool files = true, bool dirs = true)
{
    ModifyAllSettings s;
    s.SubDir = subDir;
    s.ExecFile = files;
    s.ExecDir = dirs;
    s.ChgFName = true;
    return s;
}

// The names of a folder as bytes.
std::set<std::string> NamesOnDisk(const QString& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(platform::ToNativeName(folder).c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

class ModifyAllTest : public ResultTest {
protected:
    // Renames name, the one file of the new folder folder, by rule, with
    // nothing else to change; true when the worker succeeded.
    bool RenameAlone(const QString& folder, const QString& name, const ModifyAllParams& rule)
    {
        Dir(folder);
        File(folder + u'/' + name, "kept");
        TFileModifyAll worker({folder + u'/' + name}, Renaming(false), rule);
        Run(worker);
        return worker.Succeeded;
    }
};

} // namespace

// The owner sets times without write permission: the mode stays as it was,
// group write bit and all.
TEST_F(ModifyAllTest, ReadOnlyFileGetsItsTimeAndStaysReadOnly)
{
    File(P("ro"), "x", 0464);
    File(P("rw"), "y");
    ModifyAllSettings s;
    s.ExecFile = true;
    s.ChangeDateTime = true;
    s.LastWriteTime = kTime;
    TFileModifyAll worker({P("ro"), P("rw")}, s, ModifyAllParams{});
    Run(worker);

    EXPECT_TRUE(worker.Succeeded);
    EXPECT_EQ(WriteTime(P("ro")), kTime);
    EXPECT_EQ(WriteTime(P("rw")), kTime);
    EXPECT_TRUE(ReadOnly(P("ro")));
    struct stat st {};
    ::stat(N(P("ro")).c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0464u);
    EXPECT_FALSE(ReadOnly(P("rw")));
    EXPECT_TRUE(Logged("Modify(TimeStamp): ro .... 成功"));
    EXPECT_EQ(window.Panes, std::vector<quintptr>({1}));
}

TEST_F(ModifyAllTest, AttributeMasksSetAndClearReadOnly)
{
    File(P("ro"), "x", 0444);
    File(P("rw"), "y");
    ModifyAllSettings clear;
    clear.ExecFile = true;
    clear.ChangeAttrib = true;
    clear.AttribSet = 0x20; // archive: no such bit here, nothing happens
    clear.AttribClear = 0x01;
    TFileModifyAll a({P("ro")}, clear, ModifyAllParams{});
    Run(a);
    EXPECT_FALSE(ReadOnly(P("ro")));
    EXPECT_TRUE(Logged("Modify(Attrib): ro .... 成功"));

    ModifyAllSettings set = clear;
    set.AttribSet = 0x01;
    set.AttribClear = 0;
    TFileModifyAll b({P("rw")}, set, ModifyAllParams{});
    Run(b);
    EXPECT_TRUE(ReadOnly(P("rw")));
}

TEST_F(ModifyAllTest, TreeIsRenamedContentsBeforeTheirFolder)
{
    Dir(P("old_dir"));
    File(P("old_dir/old_a"), "a");
    Dir(P("old_dir/old_sub"));
    File(P("old_dir/old_sub/old_b"), "b");
    File(P("old_top"), "t");

    TFileModifyAll worker({P("old_dir"), P("old_top")}, Renaming(true), RegexRule("old(.*)", "new$1"));
    Run(worker);

    EXPECT_TRUE(worker.Succeeded);
    EXPECT_EQ(Read(P("new_dir/new_a")), "a");
    EXPECT_EQ(Read(P("new_dir/new_sub/new_b")), "b");
    EXPECT_EQ(Read(P("new_top")), "t");
    EXPECT_FALSE(Exists(P("old_dir")));
    // Each rename uses the paths as they are when it runs.
    QStringList renames;
    for (const QString& line : LinesStartingWith("RenameFile: "))
        if (line.endsWith(" 成功"))
            renames << line;
    ASSERT_EQ(renames.size(), 5);
    EXPECT_EQ(renames.last(), "RenameFile: " + P("new_top") + " .... 成功");
    EXPECT_TRUE(renames[3].startsWith("RenameFile: " + P("new_dir")));
}

// A folder gets its own time and read-only bit once everything inside it is
// done: a rename inside would move the time again, and a read-only folder
// takes no renames (as any user without DAC capabilities meets it).
TEST_F(ModifyAllTest, FolderGetsItsTimeAndAttributesAfterTheRenamesInsideIt)
{
    struct Case {
        const char* name;
        bool time;
        bool readOnly;
    };
    const Case cases[] = {
        {"a time and a rename", true, false},
        {"read-only and a rename", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dir(P("sel"));
        Dir(P("sel/sub"));
        File(P("sel/sub/a.txt"), "a");
        File(P("sel/b.txt"), "b");
        ModifyAllSettings s = Renaming(true);
        s.ChangeDateTime = c.time;
        s.LastWriteTime = kTime;
        s.ChangeAttrib = c.readOnly;
        s.AttribSet = platform::FILE_ATTRIBUTE_READONLY;
        {
            std::optional<LoweredDac> dac;
            if (c.readOnly)
                dac.emplace();
            TFileModifyAll worker({P("sel")}, s, RegexRule("(.*)\\.txt", "$1.dat"));
            Run(worker);
            EXPECT_TRUE(worker.Succeeded) << log.Lines().join(u'\n').toStdString();
        }
        EXPECT_EQ(Read(P("sel/sub/a.dat")), "a");
        EXPECT_EQ(Read(P("sel/b.dat")), "b");
        for (const char* folder : {"sel/sub", "sel"}) {
            SCOPED_TRACE(folder);
            if (c.time) {
                EXPECT_EQ(WriteTime(P(QString::fromLatin1(folder))), kTime);
            }
            EXPECT_EQ(ReadOnly(P(QString::fromLatin1(folder))), c.readOnly);
        }
        ::chmod(N(P("sel")).c_str(), 0755);
        ::chmod(N(P("sel/sub")).c_str(), 0755);
        QDir(P("sel")).removeRecursively();
    }
}

TEST_F(ModifyAllTest, WithoutSubDirTheFolderItselfChangesOnly)
{
    Dir(P("old_dir"));
    File(P("old_dir/old_a"), "a");
    TFileModifyAll worker({P("old_dir")}, Renaming(false), RegexRule("old(.*)", "new$1"));
    Run(worker);
    EXPECT_EQ(Read(P("new_dir/old_a")), "a");
    OperationProgress progress;
    worker.GetProgress(progress);
    EXPECT_EQ(progress.TotalSize, 0u);
}

TEST_F(ModifyAllTest, OnlyFoldersWhenFilesAreOff)
{
    Dir(P("old_dir"));
    File(P("old_dir/old_a"), "a");
    Dir(P("old_dir/old_sub"));
    TFileModifyAll worker({P("old_dir")}, Renaming(true, false, true), RegexRule("old(.*)", "new$1"));
    Run(worker);
    EXPECT_TRUE(Exists(P("new_dir/old_a")));
    EXPECT_TRUE(Exists(P("new_dir/new_sub")));
}

TEST_F(ModifyAllTest, NameThatExistsIsNotOverwritten)
{
    File(P("a1"), "first");
    File(P("a2"), "second");
    File(P("b1"), "third");
    // Both a1 and a2 become "a": the second one must not replace the first.
    TFileModifyAll worker({P("a1"), P("a2"), P("b1")}, Renaming(false), RegexRule("([ab])\\d", "a"));
    Run(worker);

    EXPECT_FALSE(worker.Succeeded);
    EXPECT_EQ(Read(P("a")), "first");
    EXPECT_EQ(Read(P("a2")), "second");
    EXPECT_EQ(Read(P("b1")), "third"); // "a" is taken for it too
    EXPECT_EQ(window.Panes, std::vector<quintptr>({1}));
}

// A step that fails, or that the program refuses (a time before 1601,
// read-only asked for a link, a name that is taken or is no plain name),
// fails its entry alone: the rest is still done, the operation is marked
// failed, and the log reads as the failure it is, not as a stop.
TEST_F(ModifyAllTest, StepThatFailsFailsItsEntryAloneAndTheOperation)
{
    ModifyAllSettings time;
    time.ExecFile = true;
    time.ChangeDateTime = true;
    time.LastWriteTime = ~FILETIME64(0); // before 1601 as a signed count
    ModifyAllSettings readOnly;
    readOnly.ExecFile = true;
    readOnly.ChangeAttrib = true;
    readOnly.AttribSet = 0x01;
    ModifyAllSettings renameAndTime = Renaming(false);
    renameAndTime.ChangeDateTime = true;
    renameAndTime.LastWriteTime = kTime;
    struct Case {
        const char* what;
        QStringList selected;
        ModifyAllSettings settings;
        ModifyAllParams rule;
        const char* failed;   // the failed item's line begins so
        QStringList after;    // the names in the folder
        const char* done;     // an entry the rest of the operation reached ("": none)
    };
    const Case cases[] = {
        {"a time before 1601", {"a"}, time, {}, "Modify(TimeStamp): a .... 失敗: ", {"a"}, ""},
        {"read-only asked for a link", {"l", "f"}, readOnly, {}, "Modify(Attrib): l .... 失敗: ", {"f", "l"}, "f"},
        {"a name that is taken", {"a1", "a2", "b1"}, Renaming(false), RegexRule("(\\w)\\d", "$1"),
         "RenameFile: %1/a .... 失敗: ", {"a", "a2", "b"}, "b"},
        {"a name that is no plain name", {"a", "b"}, renameAndTime, RegexRule("^a$", "../a"),
         "RenameFile: %1/a .... 失敗: ファイル名として使えない名前です: ../a", {"a", "b"}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = P(QStringLiteral("c%1").arg(&c - cases));
        Dir(folder);
        QStringList sources;
        for (const QString& name : c.selected) {
            if (name == u"l")
                Link(folder + QStringLiteral("/f"), folder + QStringLiteral("/l"));
            else
                File(folder + u'/' + name, name.toStdString());
            sources << folder + u'/' + name;
        }
        const qsizetype before = log.Lines().size();
        {
            TFileModifyAll worker(sources, c.settings, c.rule);
            Run(worker);
            EXPECT_FALSE(worker.Succeeded);
        }
        const QStringList lines = log.Lines().mid(before);
        const QString text = lines.join(u'\n');
        const QString failed = QString::fromUtf8(c.failed).replace(QStringLiteral("%1"), folder);
        EXPECT_EQ(lines.filter(QRegularExpression(u'^' + QRegularExpression::escape(failed))).size(), 1)
            << text.toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("ModifyAll 中止"))) << text.toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("ModifyAll 終了 fail:1")) << text.toStdString();
        QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        after.sort();
        EXPECT_EQ(after, c.after);
        const QString done = folder + u'/' + QString::fromUtf8(c.done);
        if (c.settings.ChangeAttrib && *c.done) {
            EXPECT_TRUE(ReadOnly(done));
        }
        if (c.settings.LastWriteTime == kTime && *c.done) {
            EXPECT_EQ(WriteTime(done), kTime);
        }
    }
}

TEST_F(ModifyAllTest, RuleGivingTheSameNameIsNoError)
{
    File(P("keep.txt"), "k");
    File(P("x1"), "x");
    TFileModifyAll worker({P("keep.txt"), P("x1")}, Renaming(false), RegexRule("(.*)", "$1"));
    Run(worker);
    EXPECT_TRUE(worker.Succeeded);
    EXPECT_EQ(Read(P("keep.txt")), "k");
    EXPECT_TRUE(LinesStartingWith("RenameFile: ").isEmpty());
    EXPECT_EQ(worker.Log->FailCount, 0u);
}

TEST_F(ModifyAllTest, NewNameMustStayInItsFolder)
{
    Dir(P("sub"));
    File(P("sub/evil"), "e");
    TFileModifyAll worker({P("sub/evil")}, Renaming(false), RegexRule("evil", "../escaped"));
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_EQ(Read(P("sub/evil")), "e");
    EXPECT_FALSE(Exists(P("escaped")));
}

TEST_F(ModifyAllTest, ZeroFillAndPartsOfTheName)
{
    File(P("img7.jpg"), "1");
    File(P("img12.JPG"), "2");
    ModifyAllParams fill;
    fill.Mode = 0;
    fill.NumericIdx = 1;
    fill.FillCnt = 3;
    fill.Part = 1;
    TFileModifyAll a({P("img7.jpg"), P("img12.JPG")}, Renaming(false), fill);
    Run(a);
    EXPECT_EQ(Read(P("img007.jpg")), "1");
    EXPECT_EQ(Read(P("img012.JPG")), "2");

    ModifyAllParams lower = RegexRule("\\.(.*)", ".\\L$1", 2);
    TFileModifyAll b({P("img012.JPG")}, Renaming(false), lower);
    Run(b);
    EXPECT_EQ(Read(P("img012.jpg")), "2");
}

TEST_F(ModifyAllTest, StopBeforeTheWalkChangesNothing)
{
    File(P("old"), "o");
    TFileModifyAll worker({P("old")}, Renaming(false), RegexRule("old", "new"));
    worker.CancelEvent.Set();
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(Exists(P("old")));
    EXPECT_EQ(window.Panes, std::vector<quintptr>({1}));
}

TEST_F(ModifyAllTest, SimpleReplaceRenamesByTheLiteralText)
{
    File(P("q(a|b)$\\.txt"), "1");
    File(P("qa.txt"), "2"); // would match if the text were taken as a pattern
    const ModifyAllParams rule = SimpleReplaceRule("(a|b)$\\", "x", true, 1);
    TFileModifyAll worker({P("q(a|b)$\\.txt"), P("qa.txt")}, Renaming(false), rule);
    Run(worker);
    EXPECT_TRUE(worker.Succeeded);
    EXPECT_EQ(Read(P("qx.txt")), "1");
    EXPECT_EQ(Read(P("qa.txt")), "2");
}

// "$0" once gave "aa_b.txtb.txt" and "\U" upper-cased the rest of the name,
// each logged as done.
TEST_F(ModifyAllTest, SimpleReplaceWritesTheReplacementAsTyped)
{
    for (const SimpleReplaceCase& c : kSimpleReplaceCases) {
        SCOPED_TRACE(c.what);
        const QString folder = P(QString::number(&c - kSimpleReplaceCases));
        EXPECT_TRUE(RenameAlone(folder, QString::fromUtf8(c.name), SimpleReplaceRule(c.text, c.replacement, true, 0)));
        EXPECT_EQ(NamesOnDisk(folder), std::set<std::string>{c.renamed});
    }
}


// A name that is not UTF-8 keeps its bytes through every rule: Latin-1,
// Shift_JIS with an ASCII second byte ("ソ" is 83 5C), a code page 932 twin
// (NEC "∵", 87 9A).
TEST_F(ModifyAllTest, RenamesKeepTheBytesOfNamesThatAreNotUtf8)
{
    ModifyAllParams fill;
    fill.Mode = ChgFNameZeroFill;
    fill.NumericIdx = 1;
    fill.FillCnt = 3;
    ModifyAllParams suppress;
    suppress.Mode = ChgFNameZeroSuppress;
    suppress.NumericIdx = 1;
    ModifyAllParams wildcard;
    wildcard.Mode = ChgFNameReplace;
    wildcard.Src = QStringLiteral("(*)_(*)");
    wildcard.Dst = QStringLiteral("$2_$1");
    wildcard.Part = 1;
    const std::string sjis = "\x83\x5c\x83\x74\x83\x67";
    const std::string twin = "\x87\x9a";
    struct Case {
        const char* what;
        std::string name;
        ModifyAllParams rule;
        std::string renamed;
    };
    const Case cases[] = {
        {"Latin-1, replace", "caf\xe9.txt", RegexRule("caf(.*)", "CAF$1"), "CAF\xe9.txt"},
        {"Latin-1, zero fill", "caf\xe9 7.txt", fill, "caf\xe9 007.txt"},
        {"Shift_JIS, zero fill", sjis + "_1.txt", fill, sjis + "_001.txt"},
        {"Shift_JIS, wildcard", sjis + "_1.txt", wildcard, "1_" + sjis + ".txt"},
        {"twin, zero suppress", twin + "_007.txt", suppress, twin + "_7.txt"},
        {"twin, replace", twin + "_1.txt", RegexRule("(.*)_(.*)", "$2-$1", 1), "1-" + twin + ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = P(QString::number(&c - cases));
        EXPECT_TRUE(RenameAlone(folder, platform::FromNativeName(c.name), c.rule));
        EXPECT_EQ(NamesOnDisk(folder), std::set<std::string>{c.renamed});
        EXPECT_EQ(Read(folder + u'/' + platform::FromNativeName(c.renamed)), "kept");
        // Names that are not UTF-8 are beyond the temporary folder's clean-up.
        for (const std::string& name : NamesOnDisk(folder))
            ::unlink((platform::ToNativeName(folder) + '/' + name).c_str());
    }
}
