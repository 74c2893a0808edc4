// The pane's listing of one folder inside an archive, through a fake
// archiver whose entries the test lists.
#include "FakeArchiver.h"
#include "archive/ArchiveListing.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Row {
    QString name;
    std::uint32_t attributes;
    std::uint64_t size;
};

// Runs one listing; the rows in the order delivered.
std::vector<Row> ListFolder(FakeArchiver* fake, const QString& inner, bool* found = nullptr, QString* dll = nullptr)
{
    TArchiveListing listing([fake](const QString&) { return std::unique_ptr<TArchiver>(fake); });
    std::vector<Row> rows;
    std::intptr_t handle = 0;
    platform::FindData d;
    QString dllName;
    const bool ok = listing.FindFirst(nullptr, QStringLiteral("/a.zip"), inner, &handle, &d, dllName);
    if (found)
        *found = ok;
    if (!ok)
        return rows;
    if (dll)
        *dll = dllName;
    do
        rows.push_back({d.Name, d.Attributes, d.Size});
    while (listing.FindNext(handle, &d));
    listing.FindClose(handle);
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
        {"root", {"a.txt", "b/c.txt", "b/d.txt"}, "*", {"a.txt", "b"}},
        {"recorded folder", {"b/", "b/c.txt"}, "*", {"b"}},
        {"inner folder", {"docs/img/", "docs/img/a.png", "docs/img/old/", "docs/img/old/b.png", "docs/img/x/y/z.txt"},
         "docs/img/*", {".", "a.png", "old", "x"}},
        {"case differs", {"Img/1.png", "img/2.png"}, "*", {"Img", "img"}},
        {"sibling that the wildcard matches", {"a?b/in.txt", "axb/out.txt"}, "a?b/*", {"in.txt"}},
        {"hostile names", {"../up.txt", "/etc/passwd", "ok.txt", "a//b", "./x"}, "*", {"ok.txt", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fake = new FakeArchiver;
        fake->entries = c.entries;
        fake->attributes[QStringLiteral("b/")] = 0x10;
        fake->attributes[QStringLiteral("docs/img/")] = 0x10;
        fake->attributes[QStringLiteral("docs/img/old/")] = 0x10;
        EXPECT_EQ(Names(ListFolder(fake, QString::fromUtf8(c.inner))), c.expected);
    }
}

TEST(ArchiveListing, RecordsCarrySizesAttributesAndTheLibrarysName)
{
    auto* fake = new FakeArchiver;
    fake->entries = {QStringLiteral("big.iso"), QStringLiteral("ro.txt"), QStringLiteral("dir/inner.txt")};
    fake->sizes[QStringLiteral("big.iso")] = 5ULL << 30;
    fake->sizes[QStringLiteral("dir/inner.txt")] = 7;
    fake->attributes[QStringLiteral("ro.txt")] = 0x01;
    QString dll;
    const auto rows = ListFolder(fake, QStringLiteral("*"), nullptr, &dll);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size, 5ULL << 30);
    EXPECT_EQ(rows[1].attributes, 0x01u);
    EXPECT_EQ(rows[2].name, QStringLiteral("dir"));
    EXPECT_EQ(rows[2].attributes, 0x10u);
    EXPECT_EQ(rows[2].size, 0u);
    EXPECT_EQ(dll, QStringLiteral("FAKE.DLL"));
    // The library is asked for the folder, its pattern quoted.
    EXPECT_EQ(fake->wildcards, QStringList{QStringLiteral("\"*\"")});
}

TEST(ArchiveListing, FindFirstFailsWhenNothingCanBeListed)
{
    struct Case {
        const char* what;
        QStringList entries;
        int running;
        bool opens;
    };
    const Case cases[] = {
        {"busy", {"sub/a"}, 1, true},
        {"cannot open", {"sub/a"}, 0, false},
        {"empty archive", {}, 0, true},
        {"nothing in the folder", {"other/a"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fake = new FakeArchiver;
        fake->entries = c.entries;
        fake->running = c.running;
        fake->opens = c.opens;
        TArchiveListing listing([fake](const QString&) { return std::unique_ptr<TArchiver>(fake); });
        std::intptr_t handle = 0;
        platform::FindData d;
        d.Name = QStringLiteral("untouched");
        QString dll;
        EXPECT_FALSE(listing.FindFirst(nullptr, QStringLiteral("/a.zip"), QStringLiteral("sub/*"), &handle, &d, dll));
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(d.Name, QStringLiteral("untouched"));
        EXPECT_TRUE(dll.isEmpty());
    }
    TArchiveListing none([](const QString&) { return std::unique_ptr<TArchiver>(); });
    std::intptr_t handle = 0;
    platform::FindData d;
    QString dll;
    EXPECT_FALSE(none.FindFirst(nullptr, QStringLiteral("/a.zip"), QStringLiteral("*"), &handle, &d, dll));
}

} // namespace
