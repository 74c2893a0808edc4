// The one choice of a listing source for a typed path, what each kind's
// traits let its pane do, and what the local source makes of odd paths.
#include "filelist/core/ListingSource.h"
#include "filelist/core/LocalListing.h"
#include "tests/commands/UnlistableFolder.h"
#include "platform/NativeName.h"
#include "tests/filelist/PathRuleCases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace kelnor;

TEST(ListingSource, KindForPathByTheShapeOfThePathAndWhatIsOnDisk)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("sub/deeper")));
    for (const char* name : {"pack.zip", "note.txt"}) {
        QFile f(d + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    struct Case {
        QString path;
        ListingKind kind;
    };
    const Case cases[] = {
        // Local folders, with any pattern; "/" has no parent to look at.
        {d + QStringLiteral("/*"), ListingKind::Local},
        {d + QStringLiteral("/sub/deeper/*.txt"), ListingKind::Local},
        {d + QStringLiteral("/sub"), ListingKind::Local},
        {QStringLiteral("/*"), ListingKind::Local},
        {QStringLiteral("/"), ListingKind::Local},
        // A file's own path is in its folder, archive or not.
        {d + QStringLiteral("/pack.zip"), ListingKind::Local},
        // An archive in a folder, and a folder inside the archive (which the
        // file system knows nothing of).
        {d + QStringLiteral("/pack.zip/*"), ListingKind::Archive},
        {d + QStringLiteral("/pack.zip/docs/img/*"), ListingKind::Archive},
        {d + QStringLiteral("/note.txt/*"), ListingKind::Archive},
        // Every address the FTP source takes, whatever its host or path.
        {QStringLiteral("ftp://host/pub"), ListingKind::Remote},
        {QStringLiteral("ftp://host"), ListingKind::Remote},
        {QStringLiteral("ftp://user@127.0.0.2:2121/pub/dir"), ListingKind::Remote},
        {QStringLiteral("ftp://me%40mail.example@host/"), ListingKind::Remote},
        {QStringLiteral("ftp://[::1]:2121/"), ListingKind::Remote},
        {QStringLiteral("ftp://host//"), ListingKind::Remote},
        // Odd input is local, which then reports the system's error.
        {QString(), ListingKind::Local},
        {QStringLiteral("FTP://host/"), ListingKind::Local},
        {QStringLiteral("ftp:/host/"), ListingKind::Local},
        {QStringLiteral("no-such-folder/pack.zip/*"), ListingKind::Local},
        {QStringLiteral("*"), ListingKind::Local},
        {d + QStringLiteral("/no-such/*"), ListingKind::Local},
        {d + QStringLiteral("/"), ListingKind::Local},
        {d + QStringLiteral("//"), ListingKind::Local},
        {d + QStringLiteral("/sub//*"), ListingKind::Local},
        // One trailing slash after an archive runs through it; an empty name
        // inside it ends the look-up as a root does.
        {d + QStringLiteral("/pack.zip/"), ListingKind::Archive},
        {d + QStringLiteral("/pack.zip//"), ListingKind::Local},
        // A NUL ends no name: what stands before it is not looked up.
        {d + QStringLiteral("/pack.zip") + QChar(0) + QStringLiteral("/*"), ListingKind::Local},
        {d + QStringLiteral("/sub") + QChar(0) + QStringLiteral("x/*"), ListingKind::Local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.path).replace(QChar(0), QStringLiteral("\\0")).toStdString());
        EXPECT_EQ(ListingKindForPath(c.path), c.kind);
    }
}

TEST(ListingSource, LocalFolderWithANulInItsPathIsNotListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    LocalListing listing;
    ListingPlace place;
    // Read up to the NUL, the path would list "sub" under another name.
    EXPECT_THROW(listing.Open(dir.path() + QStringLiteral("/sub") + QChar(0) + QStringLiteral("x/*"), place),
                 Exception);
    EXPECT_TRUE(place.path.isEmpty());
    listing.Open(dir.path() + QStringLiteral("/sub/*"), place);
    FileData e;
    ASSERT_TRUE(listing.Next(e));
    EXPECT_EQ(e.GetName(), QStringLiteral(".."));
    EXPECT_FALSE(listing.Next(e));
}

// A typed pattern knows "*" and "?" only, ignoring case: brackets, a
// backslash and the other signs of other pattern languages are themselves.
TEST(ListingSource, LocalPatternKnowsOnlyStarAndQuestionMark)
{
    QTemporaryDir dir;
    for (const char* name : {"file1.txt", "file[1].txt", "fileA.TXT", "a\\b.txt", "x+y", "(p)", "\xe6\x97\xa5.txt"}) {
        QFile f(dir.path() + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* pattern;
        QStringList names; // sorted, ".." left out
    };
    const Case cases[] = {
        {"file[1].txt", {"file[1].txt"}},
        {"file[1A].txt", {}},
        {"file[1.txt", {}},
        {"file?.txt", {"file1.txt", "fileA.TXT"}},
        {"FILE*", {"file1.txt", "fileA.TXT", "file[1].txt"}},
        {"a\\b.txt", {"a\\b.txt"}},
        {"x+y", {"x+y"}},
        {"(p)", {"(p)"}},
        {"?.txt", {"\xe6\x97\xa5.txt"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        LocalListing listing;
        ListingPlace place;
        listing.Open(dir.path() + QLatin1Char('/') + QString::fromUtf8(c.pattern), place);
        QStringList names;
        FileData e;
        while (listing.Next(e))
            if (e.GetName() != QLatin1String(".."))
                names << e.GetName();
        names.sort();
        EXPECT_EQ(names, c.names);
    }
}

// A folder whose names can be read but whose entries cannot be reached is not
// shown as an empty folder: the pane is told why it cannot list it.
TEST(ListingSource, LocalFolderThatCannotBeSearchedSaysWhy)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("locked/sub")));
    QFile f(d + QStringLiteral("/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    UnlistableFolder locked(d, 0644);
    UNLISTABLE_OR_SKIP(locked);
    LocalListing listing;
    ListingPlace place;
    try {
        listing.Open(d + QStringLiteral("/*"), place);
        FileData e;
        QStringList names;
        while (listing.Next(e)) names << e.GetName();
        ADD_FAILURE() << "listed as " << names.join(u',').toStdString();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(strerror(EACCES)))) << e.Message().toStdString();
    }
}

// The status line of a folder reads its file system whatever the folder's
// name: a name that is not UTF-8 (kept as the bytes it is) as well.
TEST(ListingSource, StatusLineNamesTheFileSystemOfAnyFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string parent = dir.path().toStdString();
    struct Case {
        const char* what;
        std::string name; // bytes on disk
    };
    const Case cases[] = {{"UTF-8", "\xe6\x97\xa5\xe6\x9c\xac"}, {"Latin-1", "caf\xe9"}, {"lone byte", "\x95\x5c"}};
    const auto statusOf = [](const QString& folder) {
        ListingPlace place;
        place.folder = folder;
        return LocalListing().StatusText(place);
    };
    const QString plain = statusOf(dir.path());
    ASSERT_TRUE(plain.startsWith(QStringLiteral("Disk: ["))) << plain.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string native = parent + "/" + c.name;
        ASSERT_EQ(mkdir(native.c_str(), 0755), 0);
        const QString folder = platform::FromNativeName(native);
        const QString text = statusOf(folder);
        // The free space may change between the two readings; the file
        // system's name and type may not.
        EXPECT_EQ(text.left(text.indexOf(u')') + 1).toStdString(), plain.left(plain.indexOf(u')') + 1).toStdString());
        EXPECT_TRUE(text.endsWith(QStringLiteral("Free"))) << text.toStdString();
    }
}

TEST(ListingSource, LocalPathRules)
{
    LocalListing local;
    ListingPlace place;
    place.path = QStringLiteral("/a/b/*");
    place.folder = place.innerFolder = QStringLiteral("/a/b");
    ListingPlace root;
    root.path = QStringLiteral("/*");
    root.folder = root.innerFolder = QStringLiteral("/");
    QString name;
    ExpectPathRules({
        {"into a folder", local.RelativePath(place, QStringLiteral("c")), "/a/b/c/*"},
        {"up", local.RelativePath(place, QStringLiteral("..")), "/a/*"},
        {"up at the root stays", local.RelativePath(root, QStringLiteral("..")), "/*"},
        {"a path of two names", local.RelativePath(place, QStringLiteral("c/d")), "/a/b/c/d/*"},
        {"within the root", local.PathInRoot(place, QStringLiteral("/x/y")), "/x/y/*"},
        {"within the root, trailing slash", local.PathInRoot(place, QStringLiteral("/x/")), "/x/*"},
        {"the root", local.RootPath(place), "/*"},
        {"title", local.FolderTitle(place), "b"},
        {"title at the root", local.FolderTitle(root), "/"},
        {"folder of a file", local.FileFolder(QStringLiteral("/a/file.txt"), name), "/a/*"},
        {"the file's name", name, "file.txt"},
    });
    // Going up names the folder left; elsewhere nothing.
    ListingPlace up;
    up.path = QStringLiteral("/a/*");
    EXPECT_EQ(local.FolderLeft(place, up), std::optional<QString>(QStringLiteral("b")));
    EXPECT_EQ(local.FolderLeft(place, root), std::nullopt);
}

TEST(ListingSource, DiskSpaceOfAZeroSizedFileSystemHasNoPercentage)
{
    EXPECT_EQ(DiskSpaceText(0, 0), QStringLiteral("   0B/0B Used   0B Free"));
    EXPECT_EQ(DiskSpaceText(4096, 1024), QStringLiteral("   3.000KB/4.000KB Used   1.000KB(25%) Free"));
}

// The actions ask these instead of the kind: how a folder is made in the
// pane, and whether a copy's folder sources end in "/".
TEST(ListingSource, EachKindsTraitsSayHowItsPaneMakesAndCopiesFolders)
{
    struct Case {
        ListingKind kind;
        FolderPrompt newFolder;
        bool copyMarksFolders;
    };
    const Case cases[] = {
        {ListingKind::Local, FolderPrompt::Dialog, false},
        {ListingKind::Archive, FolderPrompt::None, true},
        {ListingKind::Remote, FolderPrompt::NameBox, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const ListingTraits& traits = StandardListingTraits(c.kind);
        EXPECT_EQ(traits.Kind, c.kind);
        EXPECT_EQ(traits.NewFolder, c.newFolder);
        EXPECT_EQ(traits.CopyMarksFolders, c.copyMarksFolders);
    }
    EXPECT_EQ(&LocalListing().Traits(), &StandardListingTraits(ListingKind::Local));
}

TEST(ListingSource, AValueThatIsNoKindIsRefused)
{
    const auto none = static_cast<ListingKind>(7);
    EXPECT_THROW(StandardListingTraits(none), Exception);
    EXPECT_THROW(RefuseUnserved(none, QStringLiteral("/x/*")), Exception);
    try {
        RefuseUnserved(ListingKind::Archive, QStringLiteral("/x/a.zip/*"));
        ADD_FAILURE() << "no refusal";
    } catch (const OsError& e) {
        EXPECT_EQ(e.Errno(), ENOTDIR);
    }
    EXPECT_THROW(RefuseUnserved(ListingKind::Remote, QStringLiteral("ftp://h/")), Exception);
}
