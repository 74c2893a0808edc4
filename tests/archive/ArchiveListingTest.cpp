// The pane's listing of one folder inside an archive, through a fake
// archiver whose entries the test lists.
#include "FakeArchiver.h"
#include "../commands/FakeWorker.h"
#include "archive/ArchiveListing.h"
#include "tests/filelist/PathRuleCases.h"
#include "tests/platform/FifoTrap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <map>

namespace {

// One delivered entry, copied out of FileData so the tests can compare name, attributes and size.
struct Row {
    QString name;
    std::uint32_t attributes;
    std::uint64_t size;
};

// Lists one folder inside the archive as a pane does; the rows in the order
// delivered, the first being the way out ("..").
std::vector<Row> ListFolder(FakeArchiver* fake, const QString& inner, kelnor::ListingPlace* where = nullptr)
{
    // Each call hands over ownership of fake through the unique_ptr, so callers pass a fresh new
    // FakeArchiver and never delete it.
    TArchiveListing listing([fake](const QString&) { return std::unique_ptr<TArchiver>(fake); });
    kelnor::ListingPlace place;
    listing.Open(FakeArchiveFile() + QLatin1Char('/') + inner, place);
    std::vector<Row> rows;
    kelnor::FileData e;
    while (listing.Next(e))
        rows.push_back({e.GetName(), e.attributes, e.size});
    listing.Close();
    // Copied only after Close, so callers see the place as Open filled it.
    if (where)
        *where = place;
    return rows;
}

QStringList Names(const std::vector<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out.append(r.name);
    return out;
}

TEST(ArchiveListing, FoldersAreSynthesisedOnceAndFilesListedDirectly)
{
    struct Case {
        const char* what;
        QStringList entries;
        const char* inner;
        QStringList expected;
    };
    const Case cases[] = {
        {"root", {"a.txt", "b/c.txt", "b/d.txt"}, "*", {"..", "a.txt", "b"}},
        {"recorded folder", {"b/", "b/c.txt"}, "*", {"..", "b"}},
        // The folder's own record is not one of its entries.
        {"inner folder", {"docs/img/", "docs/img/a.png", "docs/img/old/", "docs/img/old/b.png", "docs/img/x/y/z.txt"},
         "docs/img/*", {"..", "a.png", "old", "x"}},
        {"case differs", {"Img/1.png", "img/2.png"}, "*", {"..", "Img", "img"}},
        {"folders interleaved", {"a/1.txt", "b/1.txt", "a/2.txt", "b/2.txt", "a/3.txt"}, "*", {"..", "a", "b"}},
        {"sibling that the wildcard matches", {"a?b/in.txt", "axb/out.txt"}, "a?b/*", {"..", "in.txt"}},
        {"hostile names", {"../up.txt", "/etc/passwd", "ok.txt", "a//b", "./x"}, "*", {"..", "ok.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New per case because the listing takes the fake over.
        auto* fake = new FakeArchiver;
        fake->entries = c.entries;
        // Keyed by full entry names, trailing slash included; keys for entries absent from a case
        // are simply unused.
        fake->attributes[QStringLiteral("b/")] = 0x10;
        fake->attributes[QStringLiteral("docs/img/")] = 0x10;
        fake->attributes[QStringLiteral("docs/img/old/")] = 0x10;
        EXPECT_EQ(Names(ListFolder(fake, QString::fromUtf8(c.inner))), c.expected);
    }
}

// A folder shows only where an entry below it has a name an extraction
// takes: one made of names with ".", ".." or empty parts would list, and
// then fail to open as "Not a directory". Every folder listed opens.
TEST(ArchiveListing, EveryFolderListedOpens)
{
    struct Case {
        const char* what;
        QStringList entries;
        QStringList root;               // the root's listing
        std::map<QString, QStringList> folders; // each folder's
    };
    // In the last case "ok" shows because of "ok/a.txt", while "ok/./b.txt" and "ok/sub//c.txt"
    // add nothing, not even a "sub" folder.
    const Case cases[] = {
        {"a \".\" part", {"ok/./a.txt", "top.txt"}, {"..", "top.txt"}, {}},
        {"a \"..\" part", {"ok/../b.txt", "top.txt"}, {"..", "top.txt"}, {}},
        {"an empty part", {"x//y.txt", "top.txt"}, {"..", "top.txt"}, {}},
        {"beside a plain entry", {"ok/./b.txt", "ok/a.txt", "ok/sub//c.txt"}, {"..", "ok"}, {{"ok", {"..", "a.txt"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = [&](const QString& inner) {
            auto* fake = new FakeArchiver;
            fake->entries = c.entries;
            return Names(ListFolder(fake, inner));
        };
        const QStringList root = list(QStringLiteral("*"));
        EXPECT_EQ(root, c.root);
        // mid(1) skips the way out, and only folders named in the case's map are opened.
        for (const QString& name : root.mid(1)) {
            if (!c.folders.count(name))
                continue;
            QStringList inside;
            // A folder that fails to open is reported with its name, instead of aborting the test.
            EXPECT_NO_THROW(inside = list(name + QStringLiteral("/*"))) << name.toStdString();
            EXPECT_EQ(inside, c.folders.at(name));
        }
    }
}

TEST(ArchiveListing, RecordsCarrySizesAttributesAndTheLibrarysName)
{
    auto* fake = new FakeArchiver;
    fake->entries = {QStringLiteral("big.iso"), QStringLiteral("ro.txt"), QStringLiteral("dir/inner.txt")};
    // 5 GiB is beyond 32 bits, so this checks that the size is delivered whole.
    fake->sizes[QStringLiteral("big.iso")] = 5ULL << 30;
    fake->sizes[QStringLiteral("dir/inner.txt")] = 7;
    fake->attributes[QStringLiteral("ro.txt")] = 0x01;
    QStringList wildcards;
    // Records every wildcard the listing asks the library for.
    fake->onFindFirst = [&wildcards](const QString& w) { wildcards.append(w); };
    kelnor::ListingPlace place;
    const auto rows = ListFolder(fake, QStringLiteral("*"), &place);
    // "..", big.iso, ro.txt, then the synthesised "dir" after the files, in entry order.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].size, 5ULL << 30);
    EXPECT_EQ(rows[2].attributes, 0x01u);
    EXPECT_EQ(rows[3].name, QStringLiteral("dir"));
    EXPECT_EQ(rows[3].attributes, 0x10u);
    // The folder made from "dir/inner.txt" carries size 0, not the 7 of the file below it.
    EXPECT_EQ(rows[3].size, 0u);
    EXPECT_EQ(place.archiverName, QStringLiteral("FAKE.DLL"));
    // The library is asked for the folder, its pattern quoted.
    EXPECT_EQ(wildcards, QStringList{QStringLiteral("\"*\"")});
}

TEST(ArchiveListing, OpenFailsAndChangesNothingWhenNothingCanBeListed)
{
    // Unreadable and busy are said as such, not as "no folder".
    enum class Said { NoFolder, Unreadable, Busy };
    struct Case {
        const char* what;
        QStringList entries;
        int running;
        bool opens;
        Said said;
    };
    // running 1 makes the archiver busy, opens false makes it unreadable, and an archive with no
    // "sub" entries lists no folder.
    const Case cases[] = {
        {"busy", {"sub/a"}, 1, true, Said::Busy},
        {"cannot open", {"sub/a"}, 0, false, Said::Unreadable},
        {"empty archive", {}, 0, true, Said::NoFolder},
        {"nothing in the folder", {"other/a"}, 0, true, Said::NoFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fake = new FakeArchiver;
        fake->entries = c.entries;
        fake->running = c.running;
        fake->opens = c.opens;
        TArchiveListing listing([fake](const QString&) { return std::unique_ptr<TArchiver>(fake); });
        kelnor::ListingPlace place;
        // Preset so the test can check that a failed Open leaves the place as it was.
        place.path = QStringLiteral("untouched");
        const QString path = FakeArchiveFile() + QStringLiteral("/sub/*");
        if (c.said == Said::Unreadable)
            EXPECT_THROW(listing.Open(path, place), kelnor::EArchiveUnreadable);
        else if (c.said == Said::Busy)
            EXPECT_THROW(listing.Open(path, place), kelnor::EListingBusy);
        else
            EXPECT_THROW(listing.Open(path, place), OsError);
        EXPECT_EQ(place.path, QStringLiteral("untouched"));
        kelnor::FileData e;
        // After a failed Open there is nothing to deliver.
        EXPECT_FALSE(listing.Next(e));
    }
    // A factory that returns no archiver also fails as no folder.
    TArchiveListing none([](const QString&) { return std::unique_ptr<TArchiver>(); });
    kelnor::ListingPlace place;
    EXPECT_THROW(none.Open(FakeArchiveFile() + QStringLiteral("/*"), place), OsError);
}

TEST(ArchiveListing, FifoNamedAsAnArchiveIsRefusedAtOnceBeforeAnyLibraryOpensIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("x.zip"));
    // Puts a FIFO where the archive should be; reading it would block until a writer appears.
    FifoTrap trap(fifo.toStdString());
    ASSERT_TRUE(trap.Made());
    bool asked = false;
    TArchiveListing listing([&](const QString&) {
        asked = true;
        return std::unique_ptr<TArchiver>();
    });
    kelnor::ListingPlace place;
    const auto start = std::chrono::steady_clock::now();
    try {
        // The trailing "/" names the FIFO as an archive to look inside.
        listing.Open(fifo + QStringLiteral("/"), place);
        ADD_FAILURE() << "opened";
    } catch (const OsError& e) {
        EXPECT_EQ(e.Message(), fifo + QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません"));
    }
    // The time bound, the unused factory and the trap's own report together show that the FIFO was
    // refused without being opened.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(trap.Waited());
}

TEST(ArchiveListing, PathRulesStayInTheArchiveAndLeadOutAboveItsRoot)
{
    TArchiveListing listing([](const QString&) { return std::unique_ptr<TArchiver>(); });
    kelnor::ListingPlace inner;
    inner.path = QStringLiteral("/d/pack.zip/docs/img/*");
    inner.folder = QStringLiteral("/d/pack.zip/docs/img");
    inner.innerPath = QStringLiteral("docs/img/*");
    inner.innerFolder = QStringLiteral("docs/img");
    inner.archiveFile = QStringLiteral("/d/pack.zip");
    // Copies inner and changes only the fields that differ at the archive's root.
    kelnor::ListingPlace root = inner;
    root.path = QStringLiteral("/d/pack.zip/*");
    root.folder = QStringLiteral("/d/pack.zip");
    root.innerPath = QStringLiteral("*");
    root.innerFolder.clear();
    ExpectPathRules({
        {"into a folder", listing.RelativePath(inner, QStringLiteral("old")), "/d/pack.zip/docs/img/old/*"},
        {"up", listing.RelativePath(inner, QStringLiteral("..")), "/d/pack.zip/docs/*"},
        {"into a folder at the root", listing.RelativePath(root, QStringLiteral("docs")), "/d/pack.zip/docs/*"},
        {"up at the root: the archive's folder", listing.RelativePath(root, QStringLiteral("..")), "/d/*"},
        {"within the root", listing.PathInRoot(inner, QStringLiteral("a/b")), "/d/pack.zip/a/b/*"},
        {"the archive's root", listing.RootPath(inner), "/d/pack.zip/*"},
        {"at its root: this machine's", listing.RootPath(root), "/*"},
        {"title", listing.FolderTitle(inner), "img"},
        {"title at the root", listing.FolderTitle(root), "pack.zip"},
    });
}

TEST(ArchiveListing, StatusDetailIsTheArchivesSizeAndMethod)
{
    struct Case {
        const char* what;
        std::int64_t size;
        const char* method;
        int running;
        bool opens;
        const char* detail;
    };
    // 1536 bytes is 1.5 KiB, shown as "1.500KB". An empty method still leaves the space after the
    // size, a size of -1 shows the method alone, and a busy or unopenable archive yields nothing.
    const Case cases[] = {
        {"size and method", 1536, "Deflate", 0, true, "1.500KB Deflate"},
        {"above 4 GiB", 5LL << 30, "Deflate", 0, true, "5.000GB Deflate"},
        {"no method", 100, "", 0, true, "100B "},
        {"no size", -1, "LH5", 0, true, "LH5"},
        {"busy", 1536, "Deflate", 1, true, ""},
        {"cannot open", 1536, "Deflate", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto configure = [&](FakeArchiver& f) {
            f.entries = {QStringLiteral("a.txt")};
            f.arcFileSize = c.size;
            f.method = QString::fromUtf8(c.method);
            f.running = c.running;
            f.opens = c.opens;
        };
        // On the stack because ArchiveStatusDetail only borrows the archiver.
        FakeArchiver fake;
        configure(fake);
        EXPECT_EQ(ArchiveStatusDetail(fake, nullptr, QStringLiteral("/a.zip")), QString::fromUtf8(c.detail));
        // The archive is closed exactly once, and only when it was actually opened.
        EXPECT_EQ(fake.closed, c.opens && c.running == 0 ? 1 : 0);
        // A listing reads the same while the archive is open for it.
        auto* listed = new FakeArchiver;
        configure(*listed);
        TArchiveListing listing([listed](const QString&) { return std::unique_ptr<TArchiver>(listed); });
        const QString archive = FakeArchiveFile();
        kelnor::ListingPlace place;
        QString detail;
        bool opened = true;
        try {
            listing.Open(archive + QStringLiteral("/*"), place);
        } catch (const Exception&) {
            opened = false;
        }
        // The detail is read after Close, so it has to outlast it.
        listing.Close();
        EXPECT_EQ(opened, c.opens && c.running == 0);
        if (opened) {
            ASSERT_TRUE(listing.LastDetail(archive, detail));
            EXPECT_EQ(detail, QString::fromUtf8(c.detail));
            // The detail is kept for the archive it was read from; any other path gets none.
            EXPECT_FALSE(listing.LastDetail(QStringLiteral("/b.zip"), detail));
        } else {
            EXPECT_FALSE(listing.LastDetail(archive, detail));
        }
    }
}

} // namespace

TEST(ArchiveListing, AsThePanesSourceItStartsWithTheArchivesOwnRecordAndNamesHiddenEntriesOnce)
{
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/pack.zip");
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    kelnor::FileData archiveEntry;
    ASSERT_TRUE(kelnor::FileData::LoadFromPath(archive, archiveEntry));
    CapturedLog log;
    // Each Open gets a fresh fake, so the three listings below each start from new entries.
    TArchiveListing listing([](const QString&) {
        auto* fake = new FakeArchiver;
        fake->entries = {QStringLiteral("../evil.txt"), QStringLiteral("ok.txt"), QStringLiteral("sub/in.txt")};
        return std::unique_ptr<TArchiver>(fake);
    });
    auto list = [&](const QString& path, kelnor::ListingPlace& place) {
        QStringList names;
        listing.Open(path, place);
        kelnor::FileData e;
        while (listing.Next(e)) {
            names << e.GetName();
            if (e.GetName() == QStringLiteral("..")) {
                EXPECT_TRUE(e.IsDirectory());
                // The way out carries the archive file's own timestamp and is a folder.
                EXPECT_EQ(e.lastWrite, archiveEntry.lastWrite);
            }
        }
        listing.Close();
        return names;
    };
    kelnor::ListingPlace place;
    EXPECT_EQ(list(archive + QStringLiteral("/*"), place), (QStringList{"..", "ok.txt", "sub"}));
    EXPECT_EQ(place.archiveFile, archive);
    EXPECT_EQ(place.archiverName, QStringLiteral("FAKE.DLL"));
    EXPECT_EQ(place.innerPath, QStringLiteral("*"));
    EXPECT_EQ(list(archive + QStringLiteral("/sub/*"), place), (QStringList{"..", "in.txt"}));
    EXPECT_EQ(place.innerFolder, QStringLiteral("sub"));
    // Listing the root again after "sub" still gives its three names.
    EXPECT_EQ(list(archive + QStringLiteral("/*"), place).size(), 3);
    // Named once however often the pane lists the archive.
    EXPECT_EQ(log.Lines().filter(QStringLiteral("../evil.txt")).size(), 1);

    // A path through a file no archiver reads is no folder.
    TArchiveListing none([](const QString&) { return std::unique_ptr<TArchiver>(); });
    // With no archiver for the file, Open fails as no folder.
    EXPECT_THROW(none.Open(archive + QStringLiteral("/*"), place), OsError);
}
