// What a copied or moved tree keeps besides the data: folder times set after
// the contents are written, extended attributes of files and folders, and a
// warning (not a failure) where the target cannot take them.
#include "commands/FileCopy.h"
#include "commands/FileMove.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"
#include "tests/platform/AclFixture.h"
#include "tests/platform/TmpfsMount.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace tree;

namespace {

// Helpers over raw system calls that set and read the times and the user.vesk2test attribute
// directly, apart from the workers under test.
class KeptAttributes : public WorkerTest {
protected:
    // S/sub/f, with S at time 1e9 and S/sub at 1.5e9 (seconds).
    void MakeDatedTree()
    {
        Dir(P("S"));
        Dir(P("S/sub"));
        File(P("S/sub/f"), "f");
        // Times are set after all three entries exist, because creating an entry changes its
        // folder's modification time.
        SetTime(P("S/sub"), 1500000000);
        SetTime(P("S"), 1000000000);
    }
    static void SetTime(const QString& path, time_t t)
    {
        // Access and modification times are both set to t seconds; AT_SYMLINK_NOFOLLOW sets a
        // link's own times.
        const timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, N(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    static time_t ModTime(const QString& path)
    {
        struct stat st {};
        ::lstat(N(path).c_str(), &st);
        // Whole seconds only, taken with lstat so a link is not followed.
        return st.st_mtim.tv_sec;
    }
    static std::string Attribute(const QString& path)
    {
        char buf[16] = {};
        const ssize_t n = ::getxattr(N(path).c_str(), "user.vesk2test", buf, sizeof buf);
        return n < 0 ? std::string("<none>") : std::string(buf, size_t(n));
    }
    // False (with the reason) where this file system keeps no user attributes.
    static bool Tag(const QString& path, std::string& why)
    {
        // Writes the 4-byte value "kept", which Attribute reads back.
        if (::setxattr(N(path).c_str(), "user.vesk2test", "kept", 4, 0) == 0)
            return true;
        why = std::strerror(errno);
        return false;
    }
};

} // namespace

TEST_F(KeptAttributes, CopiedFoldersGetTheirSourceTimesAfterTheirContents)
{
    MakeDatedTree();
    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(Read(P("D/sub/f")), "f");
    // D gets its source's time though sub was written into it afterwards, so its time is set after
    // its contents.
    EXPECT_EQ(ModTime(P("D")), 1000000000);
    EXPECT_EQ(ModTime(P("D/sub")), 1500000000);
}

TEST_F(KeptAttributes, FoldersMovedAcrossFileSystemsGetTheirSourceTimes)
{
    // With other on its own mount, the move crosses file systems.
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    MakeDatedTree();
    TFileMove w({P("S")}, {P("other/D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(Exists(P("S")));
    EXPECT_EQ(Read(P("other/D/sub/f")), "f");
    EXPECT_EQ(ModTime(P("other/D")), 1000000000);
    EXPECT_EQ(ModTime(P("other/D/sub")), 1500000000);
}

TEST_F(KeptAttributes, FolderAttributesAreCopied)
{
    Dir(P("S"));
    File(P("S/f"), "f");
    std::string why;
    // Skipped where the source file system cannot keep user attributes.
    if (!Tag(P("S"), why) || !Tag(P("S/f"), why))
        GTEST_SKIP() << "no user attributes here: " << why;
    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(Attribute(P("D")), "kept");
    EXPECT_EQ(Attribute(P("D/f")), "kept");
    // Attributes the target takes raise no warning.
    EXPECT_TRUE(LinesStartingWith(QStringLiteral("警告")).isEmpty());
}

TEST_F(KeptAttributes, AttributesTheTargetCannotTakeAreAWarningNotAFailure)
{
    // ramfs keeps no user attributes.
    TmpfsMount mount(P("plain"), "ramfs");
    TMPFS_OR_SKIP(mount);
    Dir(P("S"));
    File(P("S/f"), "f");
    std::string why;
    if (!Tag(P("S"), why) || !Tag(P("S/f"), why))
        GTEST_SKIP() << "no user attributes here: " << why;
    TFileCopy w({P("S")}, {P("plain/D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(Read(P("plain/D/f")), "f");
    const QStringList warnings = LinesStartingWith(QStringLiteral("警告: "));
    // One warning for the folder and one for the file, the folder first.
    ASSERT_EQ(warnings.size(), 2) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("警告: ") + P("plain/D") + ": ")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("警告: ") + P("plain/D/f") + ": ")) << warnings[1].toStdString();
    for (const QString& line : warnings)
        EXPECT_TRUE(line.contains(QStringLiteral("user.vesk2test"))) << line.toStdString();
    // No failure marker in the whole log: the attributes only warn.
    EXPECT_FALSE(log.Lines().join('\n').contains(QStringLiteral("失敗")));
}

// New contents over a file with an ACL keep that ACL: taken with the mode
// alone, the mode's group bits (the ACL's mask) would hand the owning group
// read and write. Judged on disk for each writer that puts a file in the
// place of another.
TEST_F(KeptAttributes, AFileReplacedKeepsItsAcl)
{
    enum Kind { Copy, MoveFromOtherFs, ExtractionIntoPlace };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"the copy over it", Copy},
        {"the move from another file system over it", MoveFromOtherFs},
        {"an unpacked file moved into place over it", ExtractionIntoPlace},
    };
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = P(QString::number(n++));
        Dir(base);
        Dir(base + "/D");
        // 0660 gives the group read and write, the mode bits the ACL's mask is taken from.
        File(base + "/D/f", "old", 0660);
        // A non-empty reason from Give skips the whole test, not just this case.
        if (const std::string why = aclfixture::Give(N(base + "/D/f")); !why.empty())
            GTEST_SKIP() << why;
        // n is already incremented, so each case's source on the other mount is a new folder; the
        // other cases take S beside D.
        const QString from = c.kind == MoveFromOtherFs ? P("other/") + QString::number(n) : base + "/S";
        Dir(from);
        File(from + "/f", "new", 0644);
        CopyOptions overwrite;
        overwrite.ConfrictMode = ConfrictOverwrite;
        MoveOptions moveOverwrite;
        moveOverwrite.ConfrictMode = ConfrictOverwrite;
        std::unique_ptr<TFileOperationThread> w;
        if (c.kind == Copy)
            w = std::make_unique<TFileCopy>(QStringList{from + "/f"}, QStringList{base + "/D/f"}, nullptr, &overwrite,
                                            mr::YesToAll);
        else if (c.kind == MoveFromOtherFs)
            w = std::make_unique<TFileMove>(QStringList{from + "/f"}, QStringList{base + "/D/f"}, nullptr,
                                            &moveOverwrite, mr::YesToAll);
        else
            w = std::make_unique<TFileCopy>(QStringList{from + "/f"}, QStringList{base + "/D/f"}, ConfrictOverwrite,
                                            mr::YesToAll, QStringLiteral("DelDirSilent"), from);
        // Counted before the run, so only this case's log lines are checked.
        const qsizetype first = log.Lines().size();
        Run(*w);
        const QString text = log.Lines().mid(first).join('\n');
        EXPECT_TRUE(w->Succeeded) << text.toStdString();
        EXPECT_EQ(Read(base + "/D/f"), "new");
        // The ACL is read back from disk after the replacement and must equal the one given
        // before.
        EXPECT_EQ(aclfixture::Of(N(base + "/D/f")), aclfixture::Value()) << text.toStdString();
        // The mode stays 0660 and no ACL message appears in this case's log.
        EXPECT_EQ(aclfixture::ModeOf(N(base + "/D/f")), mode_t(0660));
        EXPECT_FALSE(text.contains(QStringLiteral("ACL"))) << text.toStdString();
    }
}
