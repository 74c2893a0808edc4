/*
 * Tests the TConfig2 state store through real files: each test writes or saves a file, then reads
 * it with a fresh TConfig2 and compares the values or the raw bytes. The fixture builds on
 * SettingsFileTest for its file helpers and clears the process-wide store after every test. The
 * tests cover several behaviours: defaults for missing files or keys, the exact text UpdateFile
 * writes, byte-exact round trips of paths in any encoding, and how Count keys bound list lengths.
 * They also cover how stored copies of the built-in rename examples are dropped, and the log text
 * of the option types.
 */
#include "foundation/Config2.h"

#include "SettingsTestUtil.h"
#include "platform/NativeName.h"

namespace {

class Config2Test : public SettingsFileTest {
protected:
    // Clears the process-wide store after each test, so a test that installed one with SetConfig2
    // leaves Config2() null for the next; ProcessWideStoreCanBeReplaced checks that at its start.
    void TearDown() override { SetConfig2(nullptr); }

    // Moves most criteria fields away from DefaultSelectCriteria and DefaultSearchCriteria (regex
    // on, case kept, non-empty excludes), so a round trip that lost a key fails the equality
    // checks instead of falling back to a matching default.
    FindHistoryEntry Entry(const QString& name, const QString& ptn, int mode)
    {
        FindHistoryEntry e;
        e.SetName = name;
        e.Criteria.FilePattern = ptn;
        e.Criteria.ExcFilePattern = "*.bak";
        e.Criteria.FileRegexp = true;
        e.Criteria.FileIgnoreCase = false;
        e.Criteria.DirPattern = "src|lib";
        e.Criteria.ExcDirPattern = ".git";
        e.Criteria.DirRegexp = true;
        e.Criteria.DirIgnoreCase = false;
        e.SelMode = mode;
        return e;
    }
};

// Every getter returns the caller's fallback when the file is absent. The rename parameters and
// the history maxima have fixed defaults, and ReplaceList holds just the built-in examples.
TEST_F(Config2Test, WithoutAFileEverythingHasItsDefault)
{
    TConfig2 c(Path("vesk2.in2"));
    EXPECT_EQ(c.GetConfigTabNum(), 0);
    EXPECT_EQ(c.GetLeft(17), 17);
    EXPECT_EQ(c.GetStatusHeight(-3), -3);
    EXPECT_EQ(c.GetHistory(0), "");
    EXPECT_EQ(c.GetPath("FrameLeft0", "/home"), "/home");
    EXPECT_TRUE(c.GetSelectFileHistory().empty());
    EXPECT_TRUE(c.GetFindFileHistory().empty());
    EXPECT_TRUE(c.GetPreOptionHistory().empty());

    const ChgFNameParam p = c.GetChgFNameParam();
    EXPECT_EQ(p.PageIndex, 0);
    EXPECT_EQ(p.ZeroFillIndex, 1);
    EXPECT_EQ(p.ZeroFillDigits, 3);
    EXPECT_EQ(p.ZeroFillPart, 0);
    EXPECT_EQ(p.ZeroFillSample, "ABC12def45ghi6.txt");
    EXPECT_EQ(p.ZeroSuppressIndex, 1);
    EXPECT_EQ(p.ZeroSuppressPart, 0);
    EXPECT_EQ(p.ZeroSuppressSample, "ABC012def450ghi006.txt");
    EXPECT_EQ(p.ReplaceList, ChgFNameBuiltinReplaces());
    EXPECT_TRUE(p.Replace1List.empty());
    EXPECT_EQ(TConfig2::GetSelectFileHistoryMax(), 50);
    EXPECT_EQ(TConfig2::GetFindFileHistoryMax(), 50);
    EXPECT_EQ(TConfig2::GetPreOptionHistoryMax(), 100);
    EXPECT_EQ(TConfig2::GetChgFNameHistoryMax(), 100);
}

// Pins the three built-in rename examples: two case conversions on capture 1, and a regex,
// case-insensitive swap of two hyphen-separated parts applied to Part 1.
TEST_F(Config2Test, BuiltinReplaceExamples)
{
    const auto& b = ChgFNameBuiltinReplaces();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].Name, QString::fromUtf8("*大文字変換"));
    EXPECT_EQ(b[0].Replace, "\\U$1");
    // The C++ literal is four characters, one backslash followed by U$1, so the stored replacement
    // holds a single backslash.
    EXPECT_EQ(b[0].Replace.size(), 4);
    EXPECT_EQ(b[1].Name, QString::fromUtf8("*小文字変換"));
    EXPECT_EQ(b[1].Replace, "\\L$1");
    EXPECT_EQ(b[1].Sample, "ABC.DEF");
    EXPECT_EQ(b[2].Name, QString::fromUtf8("*ハイフン入れ替え"));
    // Twelve characters, the same text as the rep_src lines in the built-in tests further down.
    EXPECT_EQ(b[2].Pattern.size(), 12);
    EXPECT_TRUE(b[2].Regex && b[2].IgnoreCase);
    EXPECT_EQ(b[2].Part, 1);
    EXPECT_EQ(b[2].Replace, "$2-$1");
    EXPECT_FALSE(b[0].IgnoreCase || b[0].Regex || b[1].IgnoreCase);
}

// The expected text fixes the key order within each section and a blank line between sections.
// DeleteHistory removes key 1, and deleting a key that was never set changes nothing.
TEST_F(Config2Test, DeskTopHistoryAndPathAreWrittenPlainly)
{
    TConfig2 c(Path("vesk2.in2"));
    c.SetLeft(0);
    c.SetTop(10);
    c.SetWidth(800);
    c.SetHeight(600);
    c.SetStatusHeight(120);
    c.SetConfigTabNum(0);
    c.SetHistory(0, "/a");
    c.SetHistory(1, "/b");
    c.DeleteHistory(1);
    c.DeleteHistory(5); // no key: nothing happens
    c.SetPath("FrameLeft0", "/tmp");
    c.UpdateFile();
    EXPECT_EQ(ReadText(Path("vesk2.in2")),
              "[DeskTop]\nLeft=0\nTop=10\nWidth=800\nHeight=600\nStatusHeight=120\nConfigTabNum=0\n\n"
              "[History]\n0=/a\n\n[Path]\nFrameLeft0=/tmp\n");
    // A fresh instance reads what was saved. GetLeft returns the stored 0, not the fallback 99, so
    // a zero is a stored value, not treated as absent.
    TConfig2 back(Path("vesk2.in2"));
    EXPECT_EQ(back.GetWidth(1), 800);
    EXPECT_EQ(back.GetLeft(99), 0);
    // History 1 was deleted before the save, so only the empty fallback comes back.
    EXPECT_EQ(back.GetHistory(1), "");
}

// A pane keeps a folder's bytes as they are (a Shift_JIS folder as an FTP
// server's PWD gives it, a Latin-1 name from an old disk). Saved, read at
// the next start and saved again, every path comes back byte for byte, and
// the file is not read as CP932 because of one of them.
TEST_F(Config2Test, PanePathsAndHistoryKeepTheirBytesThroughTwoStarts)
{
    const QByteArray sjisFtp("ftp://anonymous@127.0.0.1:2121/pub/\x95\x5C\x8E\xA6/"); // 表示
    const QByteArray latin1("/home/user/caf\xE9/*");
    const QByteArray japanese("/home/user/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/*"); // 日本語
    struct Case {
        const char* name;
        std::vector<QByteArray> paths;
    };
    // The last case stores all three under FrameLeft0..2 and History 0..2 of one file, so a
    // non-UTF-8 path must not change how the UTF-8 path beside it is read or written.
    const Case cases[] = {
        {"Shift_JIS FTP folder", {sjisFtp}},
        {"Latin-1 local folder", {latin1}},
        {"UTF-8 folder", {japanese}},
        {"all three in one file", {japanese, sjisFtp, latin1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // &c - cases is the case's index, so each case gets its own file (0.in2, 1.in2, ...) and
        // its first start finds no file.
        const QString file = Path(QStringLiteral("%1.in2").arg(&c - cases));
        // Saved at the first quit, read and saved again at the next.
        for (int start = 0; start < 2; ++start) {
            TConfig2 config(file);
            for (size_t i = 0; i < c.paths.size(); ++i) {
                const QString key = QStringLiteral("FrameLeft%1").arg(i);
                // The test relies on ToNativeName(FromNativeName(bytes)) giving the bytes back;
                // this QString form is what a pane holds for a raw folder name.
                QString path = platform::FromNativeName(c.paths[i].toStdString());
                QString history = path;
                // On the second start, both values come from the file the first start saved. The
                // final check therefore covers read-then-save, not just save.
                if (start > 0) {
                    path = config.GetPath(key, "-");
                    history = config.GetHistory(int(i));
                }
                config.SetPath(key, path);
                config.SetHistory(int(i), history);
            }
            config.UpdateFile();
        }
        TConfig2 last(file);
        for (size_t i = 0; i < c.paths.size(); ++i) {
            // Compared as native bytes, the form each pane started with, not as text.
            EXPECT_EQ(platform::ToNativeName(last.GetPath(QStringLiteral("FrameLeft%1").arg(i), "-")),
                      c.paths[i].toStdString());
            EXPECT_EQ(platform::ToNativeName(last.GetHistory(int(i))), c.paths[i].toStdString());
        }
    }
}

// A state file an older program wrote in CP932 still reads as CP932, also
// once a path that is not UTF-8 has been saved into it.
TEST_F(Config2Test, OldCp932StateFileStillReads)
{
    // WriteRaw puts the bytes on disk unchanged, so the file is exactly what the older program
    // would have left.
    WriteRaw(Path("old.in2"), "[History]\n0=/data/\x95\x5C\x8E\xA6\n[Path]\nFrameLeft0=/data/\x83\x65\x83\x58\x83\x67/*\n");
    {
        TConfig2 c(Path("old.in2"));
        EXPECT_EQ(c.GetHistory(0), QString::fromUtf8("/data/表示"));
        EXPECT_EQ(c.GetPath("FrameLeft0", "-"), QString::fromUtf8("/data/テスト/*"));
        // Adds a path of Latin-1 bytes to the CP932 file. After the save, the old entries must
        // keep their CP932 reading and this entry its own bytes.
        c.SetPath("FrameRight0", platform::FromNativeName("/home/caf\xE9t\xE9/*"));
        c.UpdateFile();
    }
    TConfig2 again(Path("old.in2"));
    EXPECT_EQ(again.GetHistory(0), QString::fromUtf8("/data/表示"));
    EXPECT_EQ(again.GetPath("FrameLeft0", "-"), QString::fromUtf8("/data/テスト/*"));
    EXPECT_EQ(platform::ToNativeName(again.GetPath("FrameRight0", "-")), "/home/caf\xE9t\xE9/*");
}

// A state file without a mark, as earlier builds wrote it (UTF-8 paths with
// a Latin-1 or Shift_JIS folder's bytes among them, also with nothing else
// beyond ASCII) or as the older program wrote it (CP932, half-width kana
// too), gives its places back at the start, and the quit, which saves them
// again, writes the file byte for byte as it was.
TEST_F(Config2Test, StateFileWithoutMarkComesBackByteForByte)
{
    const QByteArray japanese("/home/user/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/*"); // 日本語
    // The QString form of raw bytes, for rows whose bytes are expected back as they were rather
    // than decoded.
    const auto kept = [](const QByteArray& bytes) { return platform::FromNativeName(bytes.toStdString()); };
    struct Case {
        const char* name;
        QByteArray history; // [History] 0
        QByteArray path;    // [Path] FrameLeft0
        // The text each getter must return for the row's history bytes and path bytes.
        QString historyText, pathText;
    };
    const Case cases[] = {
        {"UTF-8 with a Latin-1 folder", "/home/user/caf\xE9", japanese, kept("/home/user/caf\xE9"), kept(japanese)},
        {"UTF-8 with a Shift_JIS folder", "ftp://127.0.0.1:2121/pub/\x95\x5C\x8E\xA6/", japanese,
         kept("ftp://127.0.0.1:2121/pub/\x95\x5C\x8E\xA6/"), kept(japanese)},
        {"the older program's CP932", "/data/\x95\x5C\x8E\xA6", "/data/\x83\x65\x83\x58\x83\x67/*",
         QString::fromUtf8("/data/表示"), QString::fromUtf8("/data/テスト/*")},
        {"plain UTF-8", "/home/user/\xE8\xA1\xA8\xE7\xA4\xBA", japanese, QString::fromUtf8("/home/user/表示"),
         kept(japanese)},
        {"a Latin-1 folder beside a Shift_JIS one, nothing UTF-8", "/home/user/caf\xE9",
         "/home/user/\x93\xFA\x96\x7B\x8C\xEA/*", kept("/home/user/caf\xE9"),
         kept("/home/user/\x93\xFA\x96\x7B\x8C\xEA/*")},
        {"the older program's half-width kana only", "/data/\xC3\xDE\xBD\xB8\xC4\xAF\xCC\xDF", "/data/*",
         QString::fromUtf8("/data/ﾃﾞｽｸﾄｯﾌﾟ"), QStringLiteral("/data/*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QStringLiteral("%1.in2").arg(&c - cases));
        // Built the way UpdateFile writes a file, blank line between sections included, so a save
        // that changes nothing can be compared with it byte for byte.
        const QByteArray bytes = "[History]\n0=" + c.history + "\n\n[Path]\nFrameLeft0=" + c.path + "\n";
        WriteRaw(file, bytes);
        for (int start = 0; start < 2; ++start) {
            TConfig2 config(file);
            EXPECT_EQ(config.GetHistory(0), c.historyText);
            EXPECT_EQ(config.GetPath("FrameLeft0", "-"), c.pathText);
            // Writing back what was just read must leave the file as it was on both starts. The
            // setter must keep the value in a form that saves to the original bytes.
            config.SetHistory(0, config.GetHistory(0));
            config.SetPath("FrameLeft0", config.GetPath("FrameLeft0", "-"));
            config.UpdateFile();
            EXPECT_EQ(ReadRaw(file), bytes);
        }
    }
}

// A place read both ways is the file's: once the program writes, deletes
// or erases it, the place is what it wrote, whatever the file held.
TEST_F(Config2Test, PlaceWrittenSinceIsNoLongerReadFromTheFile)
{
    // The same bytes give two readings, the UTF-8 one and the half-width kana one held in kana, so
    // each place can be read both ways.
    WriteRaw(Path("mixed.in2"), "[History]\n0=/x/caf\xC3\xA9\n[Path]\nFrameLeft0=/x/caf\xC3\xA9/*\n");
    const QString kana = QString::fromUtf8("/x/cafﾃｩ");
    // Accepts only the kana reading, so getters returning it show that the callback picks between
    // the readings of the file's bytes.
    const auto isThere = [&](const QString& path) { return path.startsWith(kana); };
    TConfig2 c(Path("mixed.in2"));
    EXPECT_EQ(c.GetPath("FrameLeft0", "-", isThere), kana + "/*");
    EXPECT_EQ(c.GetHistory(0, isThere), kana);
    c.SetPath("FrameLeft0", "/y/*");
    c.DeleteHistory(0);
    EXPECT_EQ(c.GetPath("FrameLeft0", "-", isThere), "/y/*");
    EXPECT_EQ(c.GetHistory(0, isThere), "");
    c.SetHistory(0, "/z");
    EXPECT_EQ(c.GetHistory(0, isThere), "/z");
    // Erasing the section leaves nothing under the key, so the fallback "-" is returned.
    c.EraseSection("Path");
    EXPECT_EQ(c.GetPath("FrameLeft0", "-", isThere), "-");
}

// Lists keep their order, and each field is stored under its own key with the entry index as
// suffix. For example, ptn0 holds the first pattern, dir_ic2 holds 0 for the third entry's false
// DirIgnoreCase, and sel_mode1 holds the second entry's mode 3.
TEST_F(Config2Test, FindHistoriesRoundTripInOrder)
{
    TConfig2 c(Path("vesk2.in2"));
    const std::vector<FindHistoryEntry> list{Entry("one", "*.txt", 1), Entry("two", "a|b", 3),
                                             Entry(QString::fromUtf8("三"), "", 2)};
    c.SetSelectFileHistory(list);
    c.SetFindFileHistory({list[1]});
    c.UpdateFile();
    TConfig2 back(Path("vesk2.in2"));
    EXPECT_EQ(back.GetSelectFileHistory(), list);
    ASSERT_EQ(back.GetFindFileHistory().size(), 1u);
    EXPECT_EQ(back.GetFindFileHistory()[0], list[1]);
    EXPECT_EQ(back.ReadString("SelectFile", "ptn0", ""), "*.txt");
    EXPECT_EQ(back.ReadString("SelectFile", "dir_ic2", ""), "0");
    EXPECT_EQ(back.ReadString("SelectFile", "sel_mode1", ""), "3");
}

// Count sets the list length even where an entry's keys are missing. Such entries get an empty
// name, mode 0 and their section's own default criteria, which differ: "*" as file pattern for
// SelectFile, empty for FindFile.
TEST_F(Config2Test, MissingEntryKeysTakeTheSectionsDefaultFilter)
{
    WriteFile(Path("vesk2.in2"), "[SelectFile]\nCount=3\nset_name0=first\nptn0=*.c\n"
                                 "[FindFile]\nCount=2\nset_name0=first\n");
    TConfig2 c(Path("vesk2.in2"));
    const auto sel = c.GetSelectFileHistory();
    ASSERT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0].Criteria.FilePattern, "*.c");
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(sel[i].SetName, "");
        EXPECT_EQ(sel[i].Criteria, DefaultSelectCriteria);
        EXPECT_EQ(sel[i].Criteria.FilePattern, "*");
        EXPECT_EQ(sel[i].SelMode, 0);
    }
    const auto find = c.GetFindFileHistory();
    ASSERT_EQ(find.size(), 2u);
    EXPECT_EQ(find[1].Criteria, DefaultSearchCriteria);
    EXPECT_EQ(find[1].Criteria.FilePattern, "");
    EXPECT_EQ(find[1].Criteria.DirPattern, "*");
    EXPECT_TRUE(find[1].Criteria.FileIgnoreCase);
}

// One row: the text written as Count, rep_cnt and rep1_cnt, and the length expected for the
// SelectFile and PreOption lists.
struct CountCase {
    const char* count;
    size_t expected;
};

TEST_F(Config2Test, CountDecidesTheLengthWithinASaneMaximum)
{
    // Negative, zero or non-numeric counts give empty lists. Valid counts are taken as written, so
    // 120 with only three named entries gives 120 entries, the rest defaulted. 99999999 is capped
    // at kMaxRecordCount.
    const CountCase cases[] = {
        {"-1", 0}, {"0", 0}, {"abc", 0}, {"120", 120}, {"2", 2}, {"99999999", size_t(kMaxRecordCount)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.count);
        WriteFile(Path("vesk2.in2"), QString("[SelectFile]\nCount=%1\nset_name0=a\nset_name1=b\nset_name2=c\n"
                                             "[PreOption]\nCount=%1\n[ChgFNameParam]\nrep_cnt=%1\nrep1_cnt=%1\n")
                                         .arg(k.count));
        TConfig2 c(Path("vesk2.in2"));
        const auto sel = c.GetSelectFileHistory();
        EXPECT_EQ(sel.size(), k.expected);
        if (sel.size() >= 2) {
            EXPECT_EQ(sel[1].SetName, "b");
        }
        EXPECT_EQ(c.GetPreOptionHistory().size(), k.expected);
        const ChgFNameParam p = c.GetChgFNameParam(); // entries without keys are dropped
        // The three built-ins are present whatever rep_cnt holds, even when it is 0 or not a
        // number.
        EXPECT_EQ(p.ReplaceList.size(), 3u);
        EXPECT_TRUE(p.Replace1List.empty());
    }
}

// Saving an empty list leaves the section with only Count=0, its old entry keys gone, and the
// rewritten section now follows DeskTop.
TEST_F(Config2Test, SavingAnEmptyListLeavesCountZeroAtTheEnd)
{
    WriteFile(Path("vesk2.in2"), "[FindFile]\nCount=1\nptn0=x\n[DeskTop]\nLeft=3\n");
    TConfig2 c(Path("vesk2.in2"));
    c.SetFindFileHistory({});
    c.UpdateFile();
    EXPECT_EQ(ReadText(Path("vesk2.in2")), "[DeskTop]\nLeft=3\n\n[FindFile]\nCount=0\n");
}

// Setting a list removes keys past its new Count at once, without UpdateFile, as ValueExists shows
// on the same instance.
TEST_F(Config2Test, KeysBeyondCountVanishAtTheNextSave)
{
    WriteFile(Path("vesk2.in2"), "[SelectFile]\nCount=1\nset_name0=a\nset_name1=stale\nptn1=x\n");
    TConfig2 c(Path("vesk2.in2"));
    c.SetSelectFileHistory(c.GetSelectFileHistory());
    EXPECT_FALSE(c.ValueExists("SelectFile", "set_name1"));
    EXPECT_FALSE(c.ValueExists("SelectFile", "ptn1"));
}

TEST_F(Config2Test, PreOptionHistoryRoundTrips)
{
    PreOptionHistoryEntry e;
    e.SetName = "backup";
    e.Criteria.ExcFilePattern = "*.tmp";
    // Each triple is the no-empty-dir flag, the enabled flag and the conflict mode. cp_opt_idx0
    // reading 2 is the index stored for ConfrictOverwriteNewer.
    e.CopyOpt = {true, true, ConfrictOverwriteNewer};
    e.MoveOpt = {false, true, ConfrictRename};
    e.DeleteOpt = {true, false, ConfrictDeleteForce};
    PreOptionHistoryEntry plain;
    plain.SetName = "plain";

    TConfig2 c(Path("vesk2.in2"));
    c.SetPreOptionHistory({e, plain});
    c.UpdateFile();
    TConfig2 back(Path("vesk2.in2"));
    const auto list = back.GetPreOptionHistory();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], e);
    EXPECT_EQ(list[1], plain);
    EXPECT_EQ(back.ReadString("PreOption", "cp_opt_idx0", ""), "2");
    EXPECT_EQ(back.ReadString("PreOption", "mv_opt_enabled0", ""), "1");
    EXPECT_EQ(back.ReadString("PreOption", "del_nodeldir0", ""), "1");
    EXPECT_EQ(back.ReadString("PreOption", "del_opt_idx1", ""), "0"); // plain writes keep defaults
}

// Count=1 with no entry keys yields one entry made of the default criteria and the three default
// option sets.
TEST_F(Config2Test, PreOptionDefaultsForMissingKeys)
{
    WriteFile(Path("vesk2.in2"), "[PreOption]\nCount=1\n");
    TConfig2 c(Path("vesk2.in2"));
    const auto list = c.GetPreOptionHistory();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Criteria, DefaultOperationCriteria);
    EXPECT_EQ(list[0].CopyOpt, DefaultCopyOptions);
    EXPECT_EQ(list[0].MoveOpt, DefaultMoveOptions);
    EXPECT_EQ(list[0].DeleteOpt, DefaultDeleteOptions);
}

// A stored entry is dropped only when both its name and its pattern match a built-in, even if its
// replacement differs. Other entries are kept: the same name with another pattern, a near name,
// and repeated user entries. That gives 3 built-ins plus stored entries 1 to 4, so 7. In the rep1
// list, only the entry with both name and source empty is dropped, leaving 3.
TEST_F(Config2Test, StoredCopiesOfBuiltinExamplesAreReplacedByTheBuiltins)
{
    WriteFile(Path("vesk2.in2"), QString::fromUtf8(
        "[ChgFNameParam]\nrep_cnt=6\n"
        "set_name0=*大文字変換\nrep_src0=(*)\nrep_dst0=other\n"         // a built-in: dropped
        "set_name1=*大文字変換\nrep_src1=(x)\n"                         // other pattern: kept
        "set_name2=*ハイフン入れ替えX\nrep_src2=^(.+)\\-(.+)$\n"
        "set_name3=mine\nrep_src3=a*\nrep_dst3=b\n"
        "set_name4=mine\nrep_src4=a*\nrep_dst4=b\n"                     // a repeat of a stored one: kept
        "rep_src5=\n"                                                    // empty name and pattern: dropped
        "rep1_cnt=4\nrep1_name0=\nrep1_src0=x\nrep1_name1=\nrep1_src1=\n"
        "rep1_name2=n\nrep1_src2=y\nrep1_ic2=0\nrep1_part2=2\nrep1_dst2=z\nrep1_samp_src2=s.txt\n"
        "rep1_name3=n\nrep1_src3=y\nrep1_ic3=0\nrep1_part3=2\nrep1_dst3=z\nrep1_samp_src3=s.txt\n"));
    TConfig2 c(Path("vesk2.in2"));
    const ChgFNameParam p = c.GetChgFNameParam();
    ASSERT_EQ(p.ReplaceList.size(), 7u);
    EXPECT_EQ(p.ReplaceList[0], ChgFNameBuiltinReplaces()[0]);
    EXPECT_EQ(p.ReplaceList[3].Pattern, "(x)");
    EXPECT_EQ(p.ReplaceList[4].Name, QString::fromUtf8("*ハイフン入れ替えX"));
    EXPECT_EQ(p.ReplaceList[5], p.ReplaceList[6]);
    EXPECT_TRUE(p.ReplaceList[5].IgnoreCase); // default
    ASSERT_EQ(p.Replace1List.size(), 3u);
    EXPECT_EQ(p.Replace1List[0].Src, "x");
    EXPECT_EQ(p.Replace1List[1], p.Replace1List[2]);
    EXPECT_FALSE(p.Replace1List[1].IgnoreCase);
    EXPECT_EQ(p.Replace1List[1].Part, 2);
    EXPECT_EQ(p.Replace1List[1].Sample, "s.txt");
}

TEST_F(Config2Test, BuiltinsAreRecognisedByExactNameAndPattern)
{
    // Width counts like case: the half-width name is another entry.
    WriteFile(Path("vesk2.in2"), QString::fromUtf8("[ChgFNameParam]\nrep_cnt=3\n"
                                                   "set_name0=*ﾊｲﾌﾝ入れ替え\nrep_src0=^(.+)\\-(.+)$\n"
                                                   "set_name1=*ハイフン入れ替え\nrep_src1=^(.+)\\-(.+)$\n"
                                                   "set_name2=*ハイフン入れ替え\nrep_src2=^(.+)\\-(.+)$ \n"));
    // The second and third entries count as built-ins and are dropped, so 3 built-ins plus the
    // half-width entry make 4.
    const ChgFNameParam p = TConfig2(Path("vesk2.in2")).GetChgFNameParam();
    ASSERT_EQ(p.ReplaceList.size(), 4u); // the trailing blank is trimmed away: a built-in again
    EXPECT_EQ(p.ReplaceList[3].Name, QString::fromUtf8("*ﾊｲﾌﾝ入れ替え"));
    // No case key is stored for that entry, so IgnoreCase takes its default, true.
    EXPECT_TRUE(p.ReplaceList[3].IgnoreCase);
}

TEST_F(Config2Test, RenameParametersSurviveSaveAndReadAgain)
{
    TConfig2 c(Path("vesk2.in2"));
    ChgFNameParam p = c.GetChgFNameParam();
    p.PageIndex = 3;
    p.ZeroFillSample = "x7.txt";
    p.ZeroFillDigits = 5;
    p.ZeroSuppressIndex = 2;
    p.ZeroSuppressPart = 1;
    // Inserted before the built-ins. After save and reload, the built-ins come first again and
    // this entry follows, so the order set is not the order read.
    p.ReplaceList.insert(p.ReplaceList.begin(), ChgFNameReplaceEntry{"top", "t*", false, true, 2, "u", "tt"});
    p.Replace1List.push_back({"", "old", false, 1, "new", "old.txt"});
    c.SetChgFNameParam(p);
    c.UpdateFile();
    // rep_cnt is 4 because the three built-ins are saved along with the user entry; reading drops
    // them again as copies of the built-ins.
    EXPECT_EQ(c.ReadString("ChgFNameParam", "zerof_samp_src", ""), "x7.txt");
    EXPECT_EQ(c.ReadString("ChgFNameParam", "zeros_idx", ""), "2");
    EXPECT_EQ(c.ReadString("ChgFNameParam", "rep_cnt", ""), "4");

    TConfig2 back(Path("vesk2.in2"));
    const ChgFNameParam first = back.GetChgFNameParam();
    EXPECT_EQ(first.PageIndex, 3);
    EXPECT_EQ(first.ZeroFillDigits, 5);
    EXPECT_EQ(first.ZeroSuppressPart, 1);
    // The built-ins stay in front, once; the user's entry follows them.
    ASSERT_EQ(first.ReplaceList.size(), 4u);
    EXPECT_EQ(first.ReplaceList[3].Name, "top");
    EXPECT_EQ(first.Replace1List, p.Replace1List);

    // Setting what was read and reading again gives the same value once the list is in its read
    // order.
    back.SetChgFNameParam(first);
    EXPECT_EQ(back.GetChgFNameParam(), first);
}

TEST_F(Config2Test, DamagedStateFileGivesDefaults)
{
    QByteArray garbage;
    // Fixed bytes covering all 256 values: i=0 gives 11, i=1 gives 48, each step adds 37 modulo
    // 256.
    for (int i = 0; i < 8192; ++i) garbage += char((i * 37 + 11) % 256);
    // Three damaged inputs: arbitrary bytes, a file cut off inside a key, and an overflowing
    // rep_cnt beside a control byte as zerof_idx. Each must still give the defaults.
    for (const QByteArray& bytes : {garbage, QByteArray("[SelectFile]\nCount=5\nset_na"),
                                    QByteArray("[ChgFNameParam]\nrep_cnt=2147483647\nzerof_idx=\x01")}) {
        WriteRaw(Path("vesk2.in2"), bytes);
        TConfig2 c(Path("vesk2.in2"));
        EXPECT_EQ(c.GetConfigTabNum(), 0);
        // At most 5, the Count of the truncated file; the other inputs give fewer or none.
        EXPECT_LE(c.GetSelectFileHistory().size(), 5u);
        const ChgFNameParam p = c.GetChgFNameParam();
        EXPECT_EQ(p.ZeroFillIndex, 1);
        EXPECT_EQ(p.ReplaceList.size(), 3u);
    }
}

// Config2() is null until SetConfig2 installs an instance, and null again after
// SetConfig2(nullptr), the call TearDown makes.
TEST_F(Config2Test, ProcessWideStoreCanBeReplaced)
{
    EXPECT_EQ(Config2(), nullptr);
    SetConfig2(std::make_unique<TConfig2>(Path("vesk2.in2")));
    ASSERT_NE(Config2(), nullptr);
    EXPECT_EQ(Config2()->GetConfigTabNum(), 0);
    SetConfig2(nullptr);
    EXPECT_EQ(Config2(), nullptr);
}

TEST(OperationOptionsTest, DefaultsAndLogTexts)
{
    // nullptr describes the default criteria. Patterns containing %3 or %1 appear unchanged in the
    // text below.
    EXPECT_EQ(FindCriteria::ToText(nullptr),
              "File(Search=*, Exclude=, Regexp=0, IgnoreCase=1), Dir(Search=*, Exclude=, Regexp=0, IgnoreCase=1)");
    EXPECT_EQ(DefaultSelectCriteria, DefaultOperationCriteria);
    EXPECT_EQ(DefaultSearchCriteria.FilePattern, "");
    EXPECT_EQ(DefaultSearchCriteria.DirPattern, "*");
    FindCriteria odd;
    odd.FilePattern = "100%3";
    odd.ExcDirPattern = "%1";
    odd.DirRegexp = true;
    EXPECT_EQ(FindCriteria::ToText(&odd),
              "File(Search=100%3, Exclude=, Regexp=0, IgnoreCase=1), Dir(Search=*, Exclude=%1, Regexp=1, IgnoreCase=1)");
    // Each options ToText prints the mode and the no-empty-dir flag, the first field of the
    // triple; the enabled flag in the middle is not printed.
    EXPECT_EQ(CopyOptions::ToText(nullptr), "ConfrictMode=0, NoMakeEmptyDir=0");
    const CopyOptions copy{true, true, 3};
    EXPECT_EQ(CopyOptions::ToText(&copy), "ConfrictMode=3, NoMakeEmptyDir=1");
    const MoveOptions move{true, false, 2};
    EXPECT_EQ(MoveOptions::ToText(&move), "ConfrictMode=2, NoMoveEmptyDir=1");
    const DeleteOptions del{false, true, 1};
    EXPECT_EQ(DeleteOptions::ToText(&del), "ConfrictMode=1, NoDelEmptyDir=0");
    EXPECT_EQ(DeleteOptions::ToText(nullptr), "ConfrictMode=0, NoDelEmptyDir=0");
}

} // namespace
