// The command lines each archiver class sends, as one table of golden lines,
// through a binding that records them.
#include "FakeArchiver.h"
#include "archive/ArchiverFactory.h"
#include "archive/ArchiverOpe.h"
#include "archive/ArchiverRegistry.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using OpeMaker = std::function<std::unique_ptr<TArchiverOpe>(std::unique_ptr<TArchiver>)>;

// The operations of that library's registry row over the given binding.
OpeMaker Make(const char16_t* dllName)
{
    // The name must be a registry row, because the lambda dereferences the entry it captures here.
    const ArchiverEntry* entry = FindArchiverEntry(QString::fromUtf16(dllName));
    return [entry](std::unique_ptr<TArchiver> b) {
        // The operations object takes ownership of the binding and runs the row's shared
        // operations table over it.
        return std::make_unique<TArchiverOpeCommon>(*entry->operations, nullptr, std::move(b));
    };
}

// fake points into the binding that ope owns, so it is valid only while ope lives.
struct Rig {
    FakeArchiver* fake;
    std::unique_ptr<TArchiverOpe> ope;
};

Rig MakeRig(const OpeMaker& make)
{
    auto fake = std::make_unique<FakeArchiver>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
    FakeArchiver* raw = fake.get();
    return Rig{raw, make(std::move(fake))};
}

// File and Folder pass true as the last argument, and the Keep variants pass false. For most
// libraries the Keep variants drop the overwrite switches, e.g. 7z loses "-aoa -y".
enum class Op { File, FileKeep, Folder, FolderKeep, All };

struct ExtractCase {
    const char* name;
    OpeMaker make;
    Op op;
    const char* entry;
    const char16_t* line; // null: no command, false
};

// One archive path is shared by every case. LHA and ARJ prefix it inside its quotes with -gb or
// -hb.
const char16_t* A = u"/a/x.arc";

TEST(ArchiverOpe, ExtractionLinesPerClass)
{
    const ExtractCase cases[] = {
        {"lha file", Make(u"UNLHA32.DLL"), Op::File, "d/e.txt",
         u"e \"-gb/a/x.arc\" -+1x1a1p1y1c1 \"/t/\" \"-gbd/e.txt\""},
        {"lha file keep", Make(u"UNLHA32.DLL"), Op::FileKeep, "e.txt", u"e \"-gb/a/x.arc\" -+1x1a1p1c1 \"/t/\" \"-gbe.txt\""},
        {"lha folder", Make(u"UNLHA32.DLL"), Op::Folder, "d", u"e \"-gb/a/x.arc\" -+1x1r2a2y1 \"/t/\" \"-gbd/*\""},
        {"lha folder keep", Make(u"UNLHA32.DLL"), Op::FolderKeep, "d/", u"e \"-gb/a/x.arc\" -+1x1r2a2 -jyc \"/t/\" \"-gbd/*\""},
        {"lha all", Make(u"UNLHA32.DLL"), Op::All, "", u"e \"-gb/a/x.arc\" -+1x1a1c1 -jyc \"/t/\" *"},
        {"7z file", Make(u"7-ZIP32.DLL"), Op::File, "d/e.txt", u"x -r0 -aoa -y \"/a/x.arc\" \"/t/\" \"d/e.txt\""},
        {"7z file keep", Make(u"7-ZIP32.DLL"), Op::FileKeep, "e", u"x -r0 \"/a/x.arc\" \"/t/\" \"e\""},
        {"7z folder", Make(u"7-ZIP32.DLL"), Op::Folder, "d", u"x -r0 -aoa -y \"/a/x.arc\" \"/t/\" \"d/*\""},
        {"7z all", Make(u"7-ZIP32.DLL"), Op::All, "", u"x \"/a/x.arc\" \"/t/\" *"},
        {"unzip file", Make(u"UNZIP32.DLL"), Op::File, "a/b/c", u"-x -o \"/a/x.arc\" \"/t/\" \"a/b/c\""},
        {"unzip folder", Make(u"UNZIP32.DLL"), Op::Folder, "a/b/", u"-x -o \"/a/x.arc\" \"/t/\" \"a/b/*\""},
        {"unzip folder keep", Make(u"UNZIP32.DLL"), Op::FolderKeep, "a", u"-x \"/a/x.arc\" \"/t/\" \"a/*\""},
        {"unzip all", Make(u"UNZIP32.DLL"), Op::All, "", u"-x \"/a/x.arc\" \"/t/\" *"},
        {"tar file", Make(u"TAR32.DLL"), Op::File, "e", u"-x \"/a/x.arc\" \"/t/\" \"e\""},
        {"tar file keep", Make(u"TAR32.DLL"), Op::FileKeep, "e", u"-x \"/a/x.arc\" \"/t/\" \"e\""},
        {"cab file", Make(u"CAB32.DLL"), Op::File, "e", u"-x -r -o \"/a/x.arc\" \"/t/\" \"e\""},
        {"cab all", Make(u"CAB32.DLL"), Op::All, "", u"-x -r \"/a/x.arc\" \"/t/\" *"},
        {"rar file", Make(u"UNRAR32.DLL"), Op::File, "e", u"-x -s -o -y \"/a/x.arc\" \"/t/\" \"e\""},
        {"rar folder", Make(u"UNRAR32.DLL"), Op::Folder, "d", u"-x -r -s -o -y \"/a/x.arc\" \"/t/\" \"d/*\""},
        {"rar folder keep", Make(u"UNRAR32.DLL"), Op::FolderKeep, "d", u"-x -r -s \"/a/x.arc\" \"/t/\" \"d/*\""},
        {"arj file", Make(u"UNARJ32J.DLL"), Op::File, "e", u"x -+p1a+y+ \"-hb/a/x.arc\" \"/t/\" \"-gbe\""},
        {"arj all", Make(u"UNARJ32J.DLL"), Op::All, "", u"x -+ -jyc \"-hb/a/x.arc\" \"/t/\" *"},
        {"gca file keep", Make(u"UNGCA32.DLL"), Op::FileKeep, "e", u"ex -xx1 -yx1 -sx1 \"/a/x.arc\" \"/t/\" \"e\""},
        {"gca all", Make(u"UNGCA32.DLL"), Op::All, "", u"e -yx1 -sx1 \"/a/x.arc\" \"/t/\" *"},
        {"yz1 file", Make(u"YZ1.DLL"), Op::File, "e", u"x -c2 -ea1 -i0 -x1 -y1 \"/a/x.arc\" \"/t/\" \"e\""},
        {"zip32j file", Make(u"ZIP32J.DLL"), Op::File, "e", nullptr},
        {"zip32j folder", Make(u"ZIP32J.DLL"), Op::Folder, "e", nullptr},
        {"zip32j all", Make(u"ZIP32J.DLL"), Op::All, "", nullptr},
        // A quote or a leading "-" stays inside its quoted field.
        {"quote in name", Make(u"7-ZIP32.DLL"), Op::File, "a\"b\\c", u"x -r0 -aoa -y \"/a/x.arc\" \"/t/\" \"a\\\"b\\\\c\""},
        {"dash name", Make(u"TAR32.DLL"), Op::File, "-rf", u"-x \"/a/x.arc\" \"/t/\" \"-rf\""},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig = MakeRig(c.make);
        const QString entry = QString::fromUtf8(c.entry);
        bool ok = false;
        // Each Op maps to one call with the same archive and target folder.
        switch (c.op) {
        case Op::File: ok = rig.ope->ExtractFile(QString::fromUtf16(A), QStringLiteral("/t/"), entry, true); break;
        case Op::FileKeep: ok = rig.ope->ExtractFile(QString::fromUtf16(A), QStringLiteral("/t/"), entry, false); break;
        case Op::Folder: ok = rig.ope->ExtractFolder(QString::fromUtf16(A), QStringLiteral("/t/"), entry, true); break;
        case Op::FolderKeep: ok = rig.ope->ExtractFolder(QString::fromUtf16(A), QStringLiteral("/t/"), entry, false); break;
        case Op::All: ok = rig.ope->ExtractAll(QString::fromUtf16(A), QStringLiteral("/t/")); break;
        }
        // A refused operation sends nothing and never asks whether the library is running, so the
        // refusal comes before the busy check.
        if (c.line == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(rig.fake->lines.isEmpty());
            EXPECT_EQ(rig.fake->runningAsked, 0);
        } else {
            EXPECT_TRUE(ok);
            // An ASSERT stops the case here, so lines[0] is never read from an empty list.
            ASSERT_EQ(rig.fake->lines.size(), 1);
            EXPECT_EQ(rig.fake->lines[0].toStdU16String(), std::u16string(c.line));
        }
    }
}

struct PackCase {
    const char* name;
    OpeMaker make;
    QStringList names;
    const char* options;
    const char* sfx;
    std::vector<const char16_t*> lines; // empty: no command, false
};

// Each test gets a fresh temporary folder holding an empty file.txt and a folder named folder. The
// name missing is deliberately never created.
class ArchiverPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + u'/';
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QFile f(base + QStringLiteral("file.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces {B} with the temporary base folder, which ends in "/", so golden lines can spell
    // paths under it.
    std::u16string Sub(const char16_t* pattern) const
    {
        QString s = QString::fromUtf16(pattern);
        s.replace(QStringLiteral("{B}"), base);
        return s.toStdU16String();
    }
    QTemporaryDir dir;
    QString base;
};

TEST_F(ArchiverPackTest, PackLinesPerClass)
{
    const QStringList both{QStringLiteral("file.txt"), QStringLiteral("folder"), QStringLiteral("missing")};
    const PackCase cases[] = {
        {"7z", Make(u"7-ZIP32.DLL"), both, "-t7z -mx=5", "",
         {u"a -t7z -mx=5 -r0 \"/o/x.7z\" \"{B}\" \"file.txt\" \"folder/*\" \"missing/*\""}},
        {"7z sfx", Make(u"7-ZIP32.DLL"), {QStringLiteral("file.txt")}, "-t7z", "-sfx",
         {u"a -sfx -t7z -r0 \"/o/x.exe\" \"{B}\" \"file.txt\""}},
        {"7z empty options", Make(u"7-ZIP32.DLL"), {QStringLiteral("file.txt")}, "", "",
         {u"a  -r0 \"/o/x.7z\" \"{B}\" \"file.txt\""}},
        {"7z empty list", Make(u"7-ZIP32.DLL"), {}, "-tzip", "", {u"a -tzip -r0 \"/o/x.7z\" \"{B}\" "}},
        {"cab", Make(u"CAB32.DLL"), both, "-mz", "",
         {u"-a -r -mz \"/o/x.7z\" \"{B}\" \"file.txt\" \"folder/*\" \"missing/*\""}},
        {"tar", Make(u"TAR32.DLL"), both, "-z6", "",
         {u"-c -z6 \"/o/x.7z\" \"{B}\" \"file.txt\" \"folder/*\" \"missing/*\""}},
        {"tar sfx ignored", Make(u"TAR32.DLL"), {QStringLiteral("file.txt")}, "", "-sfx",
         {u"-c  \"/o/x.7z\" \"{B}\" \"file.txt\""}},
        {"lha", Make(u"UNLHA32.DLL"), both, "-jm2", "",
         {u"a -jm2 \"-gb/o/x.7z\" -+1x1r2a2 \"{B}\" \"-gbfile.txt\" \"-gbfolder\" \"-gbmissing\""}},
        {"yz1 sfx", Make(u"YZ1.DLL"), {QStringLiteral("folder")}, "-p", "-s",
         {u"c -ea1 -r2 -x1 -p -s \"/o/x.exe\" \"{B}\" \"folder/*\""}},
        {"zip32j", Make(u"ZIP32J.DLL"), both, "-6 -S", "",
         {u"-r -S -6 -S \"/o/x.7z\" \"{B}\" \"file.txt\" \"folder\" \"missing\""}},
        {"zip32j sfx", Make(u"ZIP32J.DLL"), {QStringLiteral("file.txt")}, "-6 -S", "--sfx",
         {u"-r -S -6 -S \"/o/x.7z\" \"{B}\" \"file.txt\"", u"--sfx \"/o/x.7z\""}},
        {"unzip", Make(u"UNZIP32.DLL"), both, "", "", {}},
        {"unrar", Make(u"UNRAR32.DLL"), both, "", "", {}},
        {"unarj", Make(u"UNARJ32J.DLL"), both, "", "", {}},
        {"ungca", Make(u"UNGCA32.DLL"), both, "", "", {}},
        {"dash and quote names", Make(u"7-ZIP32.DLL"), {QStringLiteral("-rf"), QStringLiteral("a\"b")}, "-tzip", "",
         {u"a -tzip -r0 \"/o/x.7z\" \"{B}\" \"-rf/*\" \"a\\\"b/*\""}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig = MakeRig(c.make);
        const bool ok = rig.ope->Pack(QStringLiteral("/o/x.7z"), base, c.names, QString::fromUtf8(c.options),
                                      QString::fromUtf8(c.sfx));
        // Pack succeeds exactly when at least one command line is expected.
        EXPECT_EQ(ok, !c.lines.empty());
        ASSERT_EQ(static_cast<size_t>(rig.fake->lines.size()), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(rig.fake->lines[static_cast<qsizetype>(i)].toStdU16String(), Sub(c.lines[i]));
        // As with extraction, a library that cannot pack is refused before the running check.
        if (c.lines.empty()) {
            EXPECT_EQ(rig.fake->runningAsked, 0);
        }
    }
}

// With GetRunning reporting 1, every operation of these libraries fails without sending a line.
// UNZIP32 is the exception for ExtractAll, which still sends its one command, while its file
// extraction is refused.
TEST(ArchiverOpe, BusyLibraryGetsNoCommandExceptUnzipExtractAll)
{
    const OpeMaker all[] = {Make(u"UNLHA32.DLL"), Make(u"7-ZIP32.DLL"), Make(u"TAR32.DLL"), Make(u"CAB32.DLL"),
                            Make(u"YZ1.DLL"), Make(u"UNRAR32.DLL")};
    for (const OpeMaker& make : all) {
        Rig rig = MakeRig(make);
        rig.fake->running = 1;
        EXPECT_FALSE(rig.ope->ExtractFile(QStringLiteral("/a"), QStringLiteral("/t/"), QStringLiteral("e"), true));
        EXPECT_FALSE(rig.ope->ExtractFolder(QStringLiteral("/a"), QStringLiteral("/t/"), QStringLiteral("e"), true));
        EXPECT_FALSE(rig.ope->ExtractAll(QStringLiteral("/a"), QStringLiteral("/t/")));
        EXPECT_FALSE(rig.ope->Pack(QStringLiteral("/a"), QStringLiteral("/b/"), {}, QString(), QString()));
        EXPECT_TRUE(rig.fake->lines.isEmpty());
    }
    Rig unzip = MakeRig(Make(u"UNZIP32.DLL"));
    unzip.fake->running = 1;
    EXPECT_FALSE(unzip.ope->ExtractFile(QStringLiteral("/a"), QStringLiteral("/t/"), QStringLiteral("e"), true));
    EXPECT_TRUE(unzip.ope->ExtractAll(QStringLiteral("/a"), QStringLiteral("/t/")));
    EXPECT_EQ(unzip.fake->lines.size(), 1);
}

TEST(ArchiverOpe, FailedCommandIsFalse)
{
    Rig rig = MakeRig(Make(u"7-ZIP32.DLL"));
    // The fake answers commands with these results in order. A nonzero result makes the operation
    // return false.
    rig.fake->results = {0x8005};
    EXPECT_FALSE(rig.ope->ExtractAll(QStringLiteral("/a"), QStringLiteral("/t/")));
}

// For CAB32 and UNLHA32 an sfx switch means a pack command followed by a conversion command. The
// archive is deleted only when both return 0 and the .exe then exists on disk. If the first
// command fails, no second command is sent.
TEST_F(ArchiverPackTest, SelfExtractingConversionDeletesTheArchiveOnlyOnceTheExeExists)
{
    struct Case {
        const char* name;
        OpeMaker make;
        QList<int> results;
        bool writeExe;
        bool ok;
        int commands;
        bool archiveKept;
        const char16_t* second;
    };
    const Case cases[] = {
        {"cab converted", Make(u"CAB32.DLL"), {0, 0}, true, true, 2, false, u"-f \"{B}x.cab\" \"{B}\""},
        {"cab said yes, no exe", Make(u"CAB32.DLL"), {0, 0}, false, false, 2, true, nullptr},
        {"cab first fails", Make(u"CAB32.DLL"), {0x8002}, false, false, 1, true, nullptr},
        {"cab second fails", Make(u"CAB32.DLL"), {0, 0x8002}, false, false, 2, true, nullptr},
        {"lha converted", Make(u"UNLHA32.DLL"), {0, 0}, true, true, 2, false, u"s -f \"{B}x.cab\" \"{B}\""},
        {"lha first fails", Make(u"UNLHA32.DLL"), {0x8002}, false, false, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = base + QStringLiteral("x.cab");
        const QString exe = base + QStringLiteral("x.exe");
        // The fixture folder is shared by every case, so any old .exe is removed and the archive
        // is recreated, since the converted cases delete it.
        QFile::remove(exe);
        QFile a(archive);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.close();
        Rig rig = MakeRig(c.make);
        rig.fake->results = c.results;
        if (c.writeExe) {
            // The hook runs for every command, after its line is recorded. It creates the .exe
            // only once the second line is in, so it stands in for a conversion that produced its
            // file.
            rig.fake->onCommand = [&](const QString& line) {
                if (rig.fake->lines.size() == 2) {
                    QFile e(exe);
                    ASSERT_TRUE(e.open(QIODevice::WriteOnly)) << line.toStdString();
                }
            };
        }
        // "-f" is the sfx switch passed to both libraries, and there are no pack options.
        EXPECT_EQ(rig.ope->Pack(archive, base, {QStringLiteral("file.txt")}, QString(), QStringLiteral("-f")), c.ok);
        EXPECT_EQ(rig.fake->lines.size(), c.commands);
        EXPECT_EQ(QFile::exists(archive), c.archiveKept);
        if (c.second != nullptr) {
            EXPECT_EQ(rig.fake->lines.value(1).toStdU16String(), Sub(c.second));
        }
    }
}

// Only the last extension of the file name is replaced, so "x.tar.gz" becomes "x.tar.exe". A dot
// in a folder name is not an extension, so "/a.b/x" and "x" just gain ".exe".
TEST(ArchiverOpe, SfxNameReplacesOnlyTheFileExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/x.7z", "/a/x.exe"}, {"/a.b/x", "/a.b/x.exe"}, {"x", "x.exe"}, {"/a/x.tar.gz", "/a/x.tar.exe"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ArchiverSfxName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ArchiverOpe, FactoryRefusesAMissingLibrary)
{
    try {
        // With no library in the folder, TAR32 fails with a plain Exception carrying this message,
        // while 7-ZIP32 is expected to throw OsError instead.
        CreateArchiverOpe(nullptr, QStringLiteral("TAR32.DLL"), QStringLiteral("/nonexistent-folder"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DLL not found"));
    }
    EXPECT_THROW(CreateArchiverOpe(nullptr, QStringLiteral("7-ZIP32.DLL"), QStringLiteral("/nonexistent-folder")),
                 OsError);
}

} // namespace
