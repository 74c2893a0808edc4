/*
 * Drives TFileListView, the file pane, through real temporary folders and fake listing sources.
 * FakeSource stands in for a ListingSource: it serves records per folder, keyed by the inner
 * folder its place rule computes, and counts opens and closes so tests can check every listing it
 * opened was closed. FakeArchive and FakeFtp give it archive and FTP path rules. The tests set a
 * source, then call SetPath, ChangeDir, Refresh or AssignFrom, and read back names, cursor,
 * selection totals, header sections, colours and pixels of grabbed viewport images. The watch,
 * icon and metadata threads run for real, so checks on their results poll with a timeout.
 */
#include "filelist/FileListView.h"
#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/ListPaths.h"
#include "foundation/AppEvents.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "filelist/core/WatchDirThread.h"
#include "platform/NativeName.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelnor;

namespace {

// The QFile closes when it goes out of scope, flushing the data before any view lists it. A failed
// QVERIFY here returns from this helper only, so the calling test goes on.
void MakeFile(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Names in display order, index 0 first; this is what most tests compare against.
QStringList Names(const TFileListView& v)
{
    QStringList out;
    for (int i = 0; i < v.GetCount(); ++i) out << v.GetFileName(i);
    return out;
}

// Gives -1 when the name is not listed. The qsizetype index is narrowed to int to match the view's
// indexes.
int IndexOf(const TFileListView& v, const QString& name)
{
    return static_cast<int>(Names(v).indexOf(name));
}

// Sums over the selected entries, to check the view's own totals against.
struct Totals {
    int files = 0, dirs = 0;
    std::uint64_t fileBytes = 0, dirBytes = 0;
};
// Copies each selected entry and adds its size to the file or the folder side by its directory
// attribute.
Totals Count(const TFileListView& v)
{
    Totals t;
    for (int i = 0; i < v.GetCount(); ++i) {
        if (!v.IsSelected(i)) continue;
        const FileData e = v.GetFileData(i);
        if (e.IsDirectory()) {
            ++t.dirs;
            t.dirBytes += e.size;
        } else {
            ++t.files;
            t.fileBytes += e.size;
        }
    }
    return t;
}

// Compares the view's running selection counters with a fresh recount. Any path that changes
// selection without updating the counters fails here. The do-while(0) makes the macro one
// statement.
#define CHECK_TOTALS(view)                                                                                         \
    do {                                                                                                           \
        const Totals t_ = Count(view);                                                                             \
        QCOMPARE((view).SelFileCount(), t_.files);                                                                 \
        QCOMPARE((view).SelDirCount(), t_.dirs);                                                                   \
        QCOMPARE((view).SelFileBytes(), t_.fileBytes);                                                             \
        QCOMPARE((view).SelDirBytes(), t_.dirBytes);                                                               \
    } while (0)

// Every record gets the same write time, so date sorts fall back to names.
platform::FindData Record(const QString& name, bool dir, std::uint64_t size = 0)
{
    platform::FindData fd;
    fd.Name = name;
    fd.Attributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    fd.Size = size;
    fd.LastWriteTime = 133000000000000000ULL;
    return fd;
}

// A fake source: a list of records per folder, the traits given, a count of
// opens and closes, and simple path rules of its own: a place's folder is its
// path up to the last "/", and ".." is that folder's own folder.
struct FakeSource : ListingSource {
    ListingTraits traits;
    QMap<QString, QList<FileData>> folders;
    // Each path given to Open, in order, so tests can see which address the view asked for.
    QStringList asked;
    // opened rises only after a successful Open, and closed on each Close. Equal counts show every
    // listing that opened was closed.
    int opened = 0, closed = 0;
    int failAfter = -1; // Next throws after this many entries
    // listing is a copy of the folder's records taken at Open, and next is the read position in
    // it.
    QList<FileData> listing;
    int next = 0;
    std::function<void(const QString& path, ListingPlace& place)> place = [](const QString& path, ListingPlace& p) {
        p.path = path;
        p.folder = p.innerPath = p.innerFolder = ExtractFileDir(path);
    };
    explicit FakeSource(ListingKind kind) : traits(StandardListingTraits(kind)) {}
    const ListingTraits& Traits() const override { return traits; }
    void Open(const QString& path, ListingPlace& p) override
    {
        asked << path;
        ListingPlace where;
        place(path, where);
        // A folder not in the map fails the way a missing folder does, with the CannotListLines
        // message for the path.
        if (!folders.contains(where.innerFolder)) throw Exception(CannotListLines(path));
        listing = folders[where.innerFolder];
        next = 0;
        ++opened;
        // The caller's place is written only after every check has passed, so a failed Open leaves
        // it as it was.
        p = where;
    }
    bool Next(FileData& e) override
    {
        // With failAfter 2, two records are read and the third call throws. A negative failAfter
        // never throws.
        if (failAfter >= 0 && next >= failAfter) throw Exception("接続が切れました");
        if (next >= listing.size()) return false;
        e = listing[next++];
        return true;
    }
    void Close() noexcept override { ++closed; }
    QString PathInRoot(const ListingPlace& p, const QString& path) const override
    {
        return root(p) + "/" + path + "/*";
    }
    QString RelativePath(const ListingPlace& p, const QString& relative) const override
    {
        return relative == ".." ? ExtractFileDir(p.folder) + "/*" : p.folder + "/" + relative + "/*";
    }
    QString RootPath(const ListingPlace& p) const override { return root(p) + "/*"; }
    QString StatusText(const ListingPlace& p) const override { return "fake " + p.path; }
    std::function<QString(const ListingPlace& p)> root = [](const ListingPlace&) { return QString(); };
};

FileData Entry(const QString& name, bool dir, std::uint64_t size = 0)
{
    FileData e(Record(name, dir, size));
    return e;
}

// Archive places: "/d/pack.zip/sub/*" is "sub/*" inside "/d/pack.zip", the
// archive's root is its own.
std::shared_ptr<FakeSource> FakeArchive()
{
    auto arc = std::make_shared<FakeSource>(ListingKind::Archive);
    arc->place = [](const QString& path, ListingPlace& p) {
        QString archive;
        // With no archive on the path, Open fails with ENOTDIR as an OsError, not a plain
        // Exception.
        if (!ArchiveFileOnPath(path, archive)) throw OsError(ENOTDIR, path);
        p.path = path;
        p.folder = ExtractFileDir(path);
        p.innerPath = path.mid(archive.size() + 1);
        p.innerFolder = ExtractFileDir(p.innerPath);
        p.archiveFile = archive;
        p.archiverName = "UNZIP32.DLL";
    };
    // The root of an archive place is the archive file itself.
    arc->root = [](const ListingPlace& p) { return p.archiveFile; };
    return arc;
}

// FTP places: "ftp://host/pub" lists "/pub" as "anonymous"; the folder is
// the address itself, and its parent is the server path's.
struct FakeFtp : FakeSource {
    FakeFtp() : FakeSource(ListingKind::Remote)
    {
        place = [](const QString& path, ListingPlace& p) {
            QString scheme, user, host, serverPath;
            ParseFtpUrl(path, scheme, user, host, serverPath);
            if (user.isEmpty()) user = "anonymous";
            if (serverPath.isEmpty()) serverPath = "/";
            p.path = p.folder = scheme + "://" + user + "@" + host + serverPath;
            p.innerPath = p.innerFolder = serverPath;
            p.scheme = scheme;
            p.user = user;
            p.host = host;
        };
        root = [](const ListingPlace& p) { return p.scheme + "://" + p.user + "@" + p.host; };
    }
    QString PathInRoot(const ListingPlace& p, const QString& path) const override { return root(p) + path; }
    QString RelativePath(const ListingPlace& p, const QString& relative) const override
    {
        // Going up uses the folder above the inner folder, going down appends the name; either way
        // the result is a full address under the same root.
        return root(p) + (relative == ".." ? ExtractFileDir(p.innerFolder) : p.innerFolder + "/" + relative);
    }
    QString RootPath(const ListingPlace& p) const override { return root(p) + "/"; }
    // The title is the source's own text, so the view's title can be seen to come from the source.
    QString FolderTitle(const ListingPlace& p) const override { return "title of " + p.innerFolder; }
    // "mode name size" lines.
    void Add(const QString& folder, const QStringList& lines)
    {
        QList<FileData>& list = folders[folder];
        for (const QString& line : lines) {
            const QStringList f = line.split(' ');
            UNIX_FIND_DATA rec{};
            SetUnixFindText(rec.mode, f[0]);
            SetUnixFindText(rec.name, f[1]);
            SetUnixFindText(rec.owner, "alice");
            SetUnixFindText(rec.group, "staff");
            // "?": the server gave no size.
            rec.size = f.value(2) == "?" ? UnknownFileSize : f.value(2).toULongLong();
            rec.time = 133000000000000000ULL;
            FileData e;
            e.AssignRemote(rec);
            list << e;
        }
    }
    // Gives the name of the folder left only when the destination is the folder right above the
    // source: from "/pub/dir" to "/pub" it gives "dir". Any other move gives nothing.
    std::optional<QString> FolderLeft(const ListingPlace& from, const ListingPlace& to) const override
    {
        if (ExtractFileDir(from.innerFolder) != to.innerFolder) return std::nullopt;
        return ExtractFileName(from.innerFolder);
    }
};

// The local source with a read error after three records; counts closes.
struct BreakingLocalListing : LocalListing {
    int reads = 0;
    int closes = 0;
    bool ReadNext(WIN32_FIND_DATAW& record, int& err) override
    {
        if (++reads > 3) {
            err = EIO;
            return false;
        }
        return LocalListing::ReadNext(record, err);
    }
    void Close() noexcept override
    {
        ++closes;
        // Counts the close and still releases the real listing through the base Close.
        LocalListing::Close();
    }
};

// First and last row in area that holds a pixel other than back; {-1, -1}
// when there is none.
std::pair<int, int> InkRows(const QImage& img, const QRect& area, const QColor& back)
{
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) != back) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

class FileListViewTest : public QObject {
    Q_OBJECT

private slots:
    void newViewHasItsDefaults();
    void listsARealFolderSortedWithTheUpEntryFirst();
    void rootListsNoUpEntryAndAnUnmatchedPatternIsAnEmptyWatchedListing();
    void aMissingFolderRaisesAndKeepsThePreviousListing();
    void aFolderChangedOnDiskIsListedAgainWithinASecond();
    void selNoAutoUpdateKeepsASelectionInTheActivePane();
    void selectionTotalsFollowSelectAllTogglesRefreshAndTabCopy();
    void cursorIsRestoredByNameAfterARefresh();
    void goingUpPutsTheCursorOnTheFolderLeft();
    void archiveListingThroughItsSource();
    void ftpListingThroughItsSource();
    void theViewAsksItsSourceWhatThePaneCanDo();
    void aListingThatBreaksOffIsReportedNotShownAsComplete();
    void aNonUtf8NameIsListedAndItsPathOpensTheSameFile();
    void headerClicksCycleTheSortOrderAndItsArrow();
    void paneKindsPickColumnsAndColours();
    void pagingKeysMoveWithinThePageThenScroll();
    void mouseSelectsRangesAndRightClickKeepsSelection();
    void selectByPrefixAndGoToFile();
    void tabCopySortsByItsOwnOrderAndWatchesLocalFolders();
    void metadataColumnsFillThroughTheThread();
    void paintsRowsWithIconsAndHint();
    void aDeadMetadataThreadIsReplacedAtTheNextListing();
    // QtTest runs each test that has a matching _data slot once for every row that slot adds.
    void japaneseNamesAreDrawnWholeAboveTheCursorLine_data();
    void japaneseNamesAreDrawnWholeAboveTheCursorLine();
    void cutNamesShowTheirDotsOverASeeThroughBack_data();
    void cutNamesShowTheirDotsOverASeeThroughBack();
    void cutNamesEndInWholeLettersBeforeTheirDots_data();
    void cutNamesEndInWholeLettersBeforeTheirDots();
    void lineBreaksInNamesAreShownOnTheNamesOwnLine_data();
    void lineBreaksInNamesAreShownOnTheNamesOwnLine();
    void columnsKeepTheirWidthsAndTheNameTakesTheRest_data();
    void columnsKeepTheirWidthsAndTheNameTakesTheRest();
    void aSizeTheServerGaveNoneOfIsBlankAndCountsNothing();
};

void FileListViewTest::newViewHasItsDefaults()
{
    TFileListView v;
    QCOMPARE(v.Sorted(), fstNone);
    QCOMPARE(v.ViewFields(), -1);
    QCOMPARE(v.BorderStyle(), TFileListView::bsSingle);
    QVERIFY(v.VScrollBarVisible());
    // Icons, icon drafts and the overlap hint start off.
    QVERIFY(!v.DrawImage() && !v.IconDraft() && !v.Overlap());
    QCOMPARE(v.PaneKind(), ListingKind::Local);
    QCOMPARE(v.Header()->Count(), 5);
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << v.Header()->Section(i)->Text;
    // All five columns show by default, machine and characteristics included.
    QCOMPARE(texts, (QStringList{"FileName", "Size", "DateTime", "Machine", "Char"}));
    QVERIFY(!v.ModeSection());
    QCOMPARE(v.Current().back, v.ColorBack());
    QCOMPARE(v.ColorLine(), QColor(255, 0, 0));
    QCOMPARE(v.ColorVirtualBack(), QColor(0xA6, 0xCA, 0xF0)); // clSkyBlue
    QCOMPARE(v.ColorRemoteBack(), QColor(0xC0, 0xDC, 0xC0)); // clMoneyGreen
    QCOMPARE(v.ColorHiddenFont(), QColor(0, 0, 255));
    QVERIFY(!v.WatchThread()); // no threads before the view is shown or lists
    v.SetOverlap(true);
    // Setting the same overlap value twice in a row must leave it set.
    v.SetOverlap(true);
    QVERIFY(v.GetOverlap());
    v.SetOverlap(false);
    QVERIFY(!v.GetOverlap());
    QCOMPARE(v.MetaPEFmtExt.size(), 4);
}

void FileListViewTest::listsARealFolderSortedWithTheUpEntryFirst()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/b.txt", "bb");
    MakeFile(dir.path() + "/a.txt", "a");
    MakeFile(dir.path() + "/.hidden");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    TFileListView v;
    int curPath = 0;
    v.OnCurPath = [&](TFileListView*) { ++curPath; };
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    // ".." first, the folder next, then files by name. ".hidden" comes before "a.txt" because
    // symbols sort before letters.
    QCOMPARE(Names(v), (QStringList{"..", "sub", ".hidden", "a.txt", "b.txt"}));
    // OnCurPath fires once per listing, here once for the single SetPath.
    QCOMPARE(curPath, 1);
    QCOMPARE(v.PaneKind(), ListingKind::Local);
    QCOMPARE(v.GetFolder(), dir.path());
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    QCOMPARE(v.GetFullPath(3), dir.path() + "/a.txt");
    // For the ".." row the item path is the resolved parent folder, not the folder with ".."
    // appended.
    QCOMPARE(v.GetItemPath(0), QFileInfo(dir.path()).absolutePath()); // ".." resolved
    QVERIFY(v.ListingComplete());
    QVERIFY(v.GetFileData(2).IsHidden());
    QCOMPARE(v.GetFileData(4).size, 2u);
    QVERIFY(v.WatchThread()->IsWatching());
    QCOMPARE(v.GetFolderTitle(), QFileInfo(dir.path()).fileName());
    // Index 5 is one past the five rows and throws std::out_of_range.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, v.GetFileName(5));
    v.SetSorted(fstSizeBig);
    // b.txt holds 2 bytes, and a.txt and .hidden 1 byte each. The tie is broken by name and
    // mirrored, so a.txt comes before .hidden; the folder stays right after "..".
    QCOMPARE(Names(v), (QStringList{"..", "sub", "b.txt", "a.txt", ".hidden"}));
}

void FileListViewTest::rootListsNoUpEntryAndAnUnmatchedPatternIsAnEmptyWatchedListing()
{
    TFileListView v;
    // The root folder has no parent, so no ".." row is added.
    v.SetPath("/*");
    QVERIFY(!Names(v).contains(".."));
    QCOMPARE(v.GetFolderTitle(), QString("/"));

    QTemporaryDir dir;
    MakeFile(dir.path() + "/a.txt");
    v.SetPath(dir.path() + "/*.none");
    // A pattern that matches nothing gives an empty list with the cursor at 0, and the folder is
    // still watched.
    QCOMPARE(v.GetCount(), 0);
    QCOMPARE(v.Cursor(), 0);
    QVERIFY(v.WatchThread()->IsWatching());
    // The pattern is matched without regard to case, so "*.TXT" finds "a.txt".
    v.SetPath(dir.path() + "/*.TXT");
    QCOMPARE(Names(v), QStringList{"a.txt"});
}

void FileListViewTest::aMissingFolderRaisesAndKeepsThePreviousListing()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/keep.txt");
    TFileListView v;
    v.SetPath(dir.path() + "/*");
    v.SelectAll(true);
    const QString missing = dir.path() + "/missing/*";
    // The failure must arrive as the general Exception; an OsError escaping from SetPath fails the
    // test. The message starts with the path and its fixed lines and ends with the errno, printed
    // as eight hex digits in brackets.
    try {
        v.SetPath(missing);
        QFAIL("no exception");
    } catch (const OsError&) {
        QFAIL("an OS error where the path error belongs");
    } catch (const Exception& e) {
        QVERIFY(e.Message().startsWith(missing + "\nディレクトリが変更できません。\n..._|￣|○\n\n"));
        QVERIFY(e.Message().endsWith(QString::asprintf(" (0x%08X)\n", ENOENT)));
    }
    // The failed move leaves the earlier path, listing and selection in place, and the selection
    // totals still match a recount.
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    QVERIFY(Names(v).contains("keep.txt"));
    CHECK_TOTALS(v);
    QCOMPARE(v.SelFileCount(), 1);
    // An FTP address with no FTP source set, and an empty path, both throw rather than list.
    QVERIFY_THROWS_EXCEPTION(Exception, v.SetPath("FTP://host/"));
    QVERIFY_THROWS_EXCEPTION(Exception, v.SetPath(""));

    // A view that never listed anything and is asked to refresh lists the program's folder.
    TFileListView fresh;
    fresh.Refresh();
    QCOMPARE(fresh.GetFolder(), QCoreApplication::applicationDirPath());

    // A refresh of a folder that went, or of an archive replaced by a FIFO,
    // leaves it for the program's folder, and the log names the cause.
    for (const bool fifo : {false, true}) {
        QTemporaryDir gone;
        const QString place = gone.path() + "/a";
        QVERIFY(QDir().mkdir(place));
        TFileListView left;
        left.SetPath(place + "/*");
        QVERIFY(QDir().rmdir(place));
        if (fifo) QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        // A log is installed for the one refresh and removed right after, before the log goes out
        // of scope. Its buffer must name the place that could not be listed.
        TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
        SetOperationLog(&log);
        left.Refresh();
        SetOperationLog(nullptr);
        QCOMPARE(left.GetFolder(), QCoreApplication::applicationDirPath());
        QStringList lines;
        log.TakeBuffer(lines);
        QVERIFY2(lines.join('\n').contains(place), qPrintable(lines.join('\n')));
    }
}

void FileListViewTest::aFolderChangedOnDiskIsListedAgainWithinASecond()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/a.txt");
    TFileListView v;
    int curPath = 0;
    v.OnCurPath = [&](TFileListView*) { ++curPath; };
    v.SetPath(dir.path() + "/*");
    MakeFile(dir.path() + "/new.txt");
    // The watch thread notices the new file and the view lists again. QTRY polls until the name
    // shows or 1000 ms pass.
    QTRY_VERIFY_WITH_TIMEOUT(Names(v).contains("new.txt"), 1000);
    QVERIFY(QFile::remove(dir.path() + "/a.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(!Names(v).contains("a.txt"), 1000);
    // Three listings: the SetPath and one for each change on disk.
    QCOMPARE(curPath, 3);
    // A watched local folder ignores an unforced refresh request; a forced one relists.
    v.RequestRefresh(false);
    // Waits long enough for a relist to have happened; the count staying at 3 shows the unforced
    // request was dropped.
    QTest::qWait(400);
    QCOMPARE(curPath, 3);
    v.RequestRefresh(true);
    QTRY_COMPARE_WITH_TIMEOUT(curPath, 4, 1000);
}

void FileListViewTest::selNoAutoUpdateKeepsASelectionInTheActivePane()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/a.txt");
    TFileListView v;
    v.SelNoAutoUpdate = true;
    v.SetPath(dir.path() + "/*");
    v.SetSelected(IndexOf(v, "a.txt"), true);
    MakeFile(dir.path() + "/b.txt");
    // While the pane is enabled and a file is selected, changes on disk do not relist, so the
    // selection stays.
    QTest::qWait(500);
    QVERIFY(!Names(v).contains("b.txt"));
    QVERIFY(v.IsSelected(IndexOf(v, "a.txt")));
    // Once the pane is disabled, the watch relists. The new listing shows c.txt, and its entries
    // are rebuilt unselected, so the file count drops to 0.
    v.SetEnabled(false); // the other pane is active now
    MakeFile(dir.path() + "/c.txt");
    QTRY_VERIFY_WITH_TIMEOUT(Names(v).contains("c.txt"), 1000);
    QCOMPARE(v.SelFileCount(), 0);
}

void FileListViewTest::selectionTotalsFollowSelectAllTogglesRefreshAndTabCopy()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/one", QByteArray(10, 'x'));
    MakeFile(dir.path() + "/two", QByteArray(200, 'x'));
    MakeFile(dir.path() + "/three", QByteArray(3000, 'x'));
    QVERIFY(QDir(dir.path()).mkdir("d1"));
    TFileListView v;
    v.resize(400, 300);
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    int selects = 0;
    // The handler is set after SetPath, so only the selection calls below are counted.
    v.OnSelect = [&](TFileListView*, FileData*) { ++selects; };

    v.SelectAll(true);
    // SelectAll fires OnSelect once for the whole change, not once per entry. 10 + 200 + 3000
    // gives 3210 file bytes.
    QCOMPARE(selects, 1);
    QCOMPARE(v.SelFileCount(), 3);
    QCOMPARE(v.SelDirCount(), 1);
    QCOMPARE(v.SelFileBytes(), 3210u);
    QVERIFY(!v.IsSelected(0)); // ".." is never selected
    CHECK_TOTALS(v);

    // Home inverts files only; Ctrl+Home everything; Shift+Home clears.
    int key = Qt::Key_Home;
    // Plain Home inverts files only: the three files go and the folder stays. Ctrl+Home then
    // inverts everything, so files 3, folders 0. Shift+Home clears it all.
    v.KeyDown(key, Qt::NoModifier);
    QCOMPARE(v.SelFileCount(), 0);
    QCOMPARE(v.SelDirCount(), 1);
    CHECK_TOTALS(v);
    key = Qt::Key_Home;
    v.KeyDown(key, Qt::ControlModifier);
    QCOMPARE(v.SelFileCount(), 3);
    QCOMPARE(v.SelDirCount(), 0);
    CHECK_TOTALS(v);
    key = Qt::Key_Home;
    v.KeyDown(key, Qt::ShiftModifier);
    QCOMPARE(v.SelFileCount() + v.SelDirCount(), 0);

    // Space toggles the cursor entry and moves down; on ".." it selects nothing.
    v.SetCursor(0);
    selects = 0;
    // On ".." Space moves the cursor down and selects nothing, so OnSelect is not called.
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.Cursor(), 1);
    QCOMPARE(selects, 0);
    // The rows are "..", d1, one, three, two. These two presses select d1 and then "one", giving
    // one folder and one file.
    QTest::keyClick(&v, Qt::Key_Space);
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.SelDirCount(), 1);
    QCOMPARE(v.SelFileCount(), 1);
    CHECK_TOTALS(v);
    v.SetCursor(v.GetCount() - 1);
    // On the last row Space still toggles the entry, but the cursor has nowhere to go and stays
    // put.
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.Cursor(), v.GetCount() - 1);
    CHECK_TOTALS(v);
    v.SetSelected(2, false);
    CHECK_TOTALS(v);

    // Tab copy takes the flags, so the totals are counted from them.
    TFileListView copy;
    // AssignFrom takes the selection flags, and the copy's totals are counted from them rather
    // than taken over.
    copy.AssignFrom(&v);
    CHECK_TOTALS(copy);
    QCOMPARE(copy.SelFileCount(), v.SelFileCount());
    QCOMPARE(copy.SelDirCount(), v.SelDirCount());

    // A refresh rebuilds the entries unselected.
    v.Refresh();
    QCOMPARE(v.SelFileCount() + v.SelDirCount(), 0);
    CHECK_TOTALS(v);
}

void FileListViewTest::cursorIsRestoredByNameAfterARefresh()
{
    QTemporaryDir dir;
    // Fifty files f10 to f59 in a small view, so the list must scroll.
    for (int i = 10; i < 60; ++i) MakeFile(dir.path() + QString("/f%1.txt").arg(i));
    TFileListView v;
    v.resize(300, 200);
    v.show();
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    const int target = IndexOf(v, "f40.txt");
    v.SetCursor(target);
    const int row = v.GetCursorRow();
    QVERIFY(row >= 0);
    MakeFile(dir.path() + "/a0.txt");
    MakeFile(dir.path() + "/a1.txt");
    v.Refresh();
    QCOMPARE(v.GetFileName(v.Cursor()), QString("f40.txt"));
    // a0.txt and a1.txt sort before every f name, so f40.txt moves down two places. The cursor
    // follows it by name and it stays on the visible page.
    QCOMPARE(v.Cursor(), target + 2);
    QVERIFY(v.GetCursorRow() >= 0 && v.GetCursorRow() < static_cast<int>(v.GetVScrollInfo(SIF_PAGE).nPage));
    // Far away (the list has to scroll), the cursor shows with the rows it had above it.
    v.SetCursor(5);
    v.SetCursor(7);
    const QString name = v.GetFileName(7);
    const int rowBefore = v.GetCursorRow();
    QVERIFY(rowBefore > 0);
    for (int i = 0; i < 40; ++i) MakeFile(dir.path() + QString("/b%1.txt").arg(i));
    v.Refresh();
    QCOMPARE(v.GetFileName(v.Cursor()), name);
    // The cursor was on index 7, f14.txt, with 5 then 7 set so it has rows above it. Forty b files
    // now come before the f names, so f14.txt sits at 3 + 40 + 4 = 47. The list scrolls so the
    // cursor keeps the row it had on screen.
    QCOMPARE(v.Cursor(), 47);
    QCOMPARE(v.GetCursorRow(), rowBefore);

    // Gone: the cursor keeps its index.
    const int at = v.Cursor();
    QVERIFY(QFile::remove(dir.path() + "/f40.txt"));
    v.Refresh();
    // When the cursor's entry is gone, the cursor keeps its index and lands on whatever entry is
    // now there.
    QCOMPARE(v.Cursor(), at);

    // A sort change keeps the cursor on its entry.
    v.SetCursor(IndexOf(v, "f12.txt"));
    v.SetSorted(fstNameBig);
    QCOMPARE(v.GetFileName(v.Cursor()), QString("f12.txt"));
}

void FileListViewTest::goingUpPutsTheCursorOnTheFolderLeft()
{
    QTemporaryDir dir;
    for (const char* n : {"a", "b", "c"}) QVERIFY(QDir(dir.path()).mkdir(n));
    TFileListView v;
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/b/*");
    // Going up by ".." lists the parent, and the cursor lands on "b", the folder just left.
    v.ChangeDir("..");
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    QCOMPARE(v.GetFileName(v.Cursor()), QString("b"));
    v.SetPath(dir.path() + "/c/*");
    v.SetPath(dir.path() + "/a/../*"); // not the same text: a move, but not one level up from c
    QCOMPARE(v.Cursor(), 0);
}

void FileListViewTest::archiveListingThroughItsSource()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/pack.zip", "PK");
    MakeFile(dir.path() + "/other.txt");
    auto arc = FakeArchive();
    // Records are keyed by inner folder: "" is the archive's top and "sub" its sub-folder.
    arc->folders[""] = {Entry("..", true), Entry("sub", true), Entry("readme.txt", false, 12)};
    arc->folders["sub"] = {Entry("..", true), Entry("inner.bin", false, 99)};
    TFileListView v;
    v.SetListingSource(arc);
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/pack.zip/*");
    QCOMPARE(arc->asked.last(), dir.path() + "/pack.zip/*");
    QCOMPARE(Names(v), (QStringList{"..", "sub", "readme.txt"}));
    QCOMPARE(v.PaneKind(), ListingKind::Archive);
    QCOMPARE(v.Place().archiveFile, dir.path() + "/pack.zip");
    QCOMPARE(v.Place().archiverName, QString("UNZIP32.DLL"));
    // Inside an archive the full path of an entry is its inner path, here "readme.txt", not a path
    // on disk.
    QCOMPARE(v.GetFullPath(2), QString("readme.txt"));
    QCOMPARE(v.Current().back, v.ColorVirtualBack());
    // An archive is not watched, and its header shows only name, size and date.
    QVERIFY(!v.WatchThread()->IsWatching());
    QCOMPARE(v.Header()->Count(), 3);

    // Going somewhere follows the source's rules; going up to a local
    // folder puts the cursor on the archive left.
    v.ChangeDir("sub");
    QCOMPARE(arc->asked.last(), dir.path() + "/pack.zip/sub/*");
    QCOMPARE(v.GetFullPath(1), QString("sub/inner.bin"));
    QCOMPARE(v.GetFolderTitle(), QString("sub"));
    v.GoToRoot();
    QCOMPARE(v.GetPath(), dir.path() + "/pack.zip/*");
    v.SetPathInRoot("sub");
    QCOMPARE(v.GetPath(), dir.path() + "/pack.zip/sub/*");
    v.GoToRoot();
    // ".." from the archive's top leads to the folder holding the archive. The pane becomes a
    // local one again, with the cursor on the archive file left.
    v.ChangeDir("..");
    QCOMPARE(v.PaneKind(), ListingKind::Local);
    QCOMPARE(v.GetFileName(v.Cursor()), QString("pack.zip"));
    QCOMPARE(arc->opened, arc->closed);

    // A folder typed with its trailing "/": the archive's path has one "/" between.
    v.SetPath(dir.path() + "/");
    // The folder path ends in "/", yet the result has a single "/" before "pack.zip".
    v.ChangeDir("pack.zip");
    QCOMPARE(v.GetPath(), dir.path() + "/pack.zip/*");
    QCOMPARE(arc->asked.last(), dir.path() + "/pack.zip/*");

    // A file inside it: its folder lists, the cursor on the file.
    v.GoToFile(dir.path() + "/pack.zip/sub/inner.bin");
    QCOMPARE(v.GetPath(), dir.path() + "/pack.zip/sub/*");
    QCOMPARE(v.GetFileName(v.Cursor()), QString("inner.bin"));

    // No archiver serves it: a view without an archive source.
    TFileListView bare;
    bare.SetPath(dir.path() + "/*");
    // Without an archive source, a path through a plain file fails with an OsError and the pane
    // keeps its path.
    QVERIFY_THROWS_EXCEPTION(OsError, bare.SetPath(dir.path() + "/other.txt/*"));
    QCOMPARE(bare.GetPath(), dir.path() + "/*");
}

void FileListViewTest::ftpListingThroughItsSource()
{
    auto ftp = std::make_shared<FakeFtp>();
    // The "/pub" records hold no ".." line, so no parent row is shown there; "/pub/dir" has one.
    ftp->Add("/pub", {"drwxr-xr-x dir", "-rw-r--r-- b.txt 5", "-rw-r--r-- a.txt 7"});
    ftp->Add("/pub/dir", {"lrwxrwxrwx link", "drwxr-xr-x .."});
    ftp->Add("/", {"drwxr-xr-x pub"});
    TFileListView v;
    v.SetListingSource(ftp);
    v.SetSorted(fstNameSmall);
    // "/none" is not in the fake server's folders, so Open throws and no listing is made.
    QVERIFY_THROWS_EXCEPTION(Exception, v.SetPath("ftp://host/none"));
    v.SetPath("ftp://host/pub");
    QCOMPARE(v.GetPath(), QString("ftp://anonymous@host/pub"));
    QCOMPARE(Names(v), (QStringList{"dir", "a.txt", "b.txt"}));
    QCOMPARE(v.PaneKind(), ListingKind::Remote);
    QCOMPARE(v.Place().user, QString("anonymous"));
    QVERIFY(v.ModeSection() && v.OwnerSection() && v.GroupSection());
    QVERIFY(!v.MachineSection());
    // GetFullPath gives the server path, while GetItemPath gives the full address with scheme,
    // user and host.
    QCOMPARE(v.GetFullPath(1), QString("/pub/a.txt"));
    QCOMPARE(v.GetItemPath(1), QString("ftp://anonymous@host/pub/a.txt"));
    QCOMPARE(v.GetFileData(1).Owner(), QString("alice"));
    QCOMPARE(v.GetFolderTitle(), QString("title of /pub"));
    // One listing so far, and it was closed once.
    QCOMPARE(ftp->closed, 1);

    // Going somewhere follows the source's rules, going up by its word
    // on the folder left.
    v.ChangeDir("dir");
    QCOMPARE(Names(v), (QStringList{"..", "link"}));
    // The link's mode starts with "l", so AssignRemote gives it the normal-file attribute.
    QVERIFY(!v.IsDirectory(1)); // a link is a file
    // The source's FolderLeft answers "dir", so the cursor lands on "dir" after going up.
    v.ChangeDir("..");
    QCOMPARE(v.GetPath(), QString("ftp://anonymous@host/pub"));
    QCOMPARE(v.GetFileName(v.Cursor()), QString("dir"));
    v.GoToRoot();
    QCOMPARE(Names(v), QStringList{"pub"});
    QCOMPARE(v.GetInnerFolder(), QString("/"));
    v.SetPathInRoot("/pub/dir");
    QCOMPARE(v.GetPath(), QString("ftp://anonymous@host/pub/dir"));

    // A refresh of the rebuilt address is a refresh: the cursor stays.
    v.SetPath("ftp://anonymous@host/pub");
    v.SetCursor(2);
    // The same address as the current one counts as a refresh, so the cursor keeps its index.
    v.SetPath(v.GetPath());
    QCOMPARE(v.Cursor(), 2);

    // A refresh the server refuses (or whose login was cancelled) leaves
    // the pane where it was.
    const QList<FileData> pub = ftp->folders.take("/pub");
    QVERIFY_THROWS_EXCEPTION(Exception, v.Refresh());
    QCOMPARE(v.GetPath(), QString("ftp://anonymous@host/pub"));
    QCOMPARE(v.GetCount(), 3);

    // A copy of an FTP listing in a view without an FTP source has no rules
    // to go by: it says so rather than going nowhere.
    TFileListView copy;
    // The copy has no FTP source to ask, so the title and ChangeDir throw instead of acting, and
    // the path is kept.
    copy.AssignFrom(&v);
    QVERIFY_THROWS_EXCEPTION(Exception, copy.GetFolderTitle());
    QVERIFY_THROWS_EXCEPTION(Exception, copy.ChangeDir(".."));
    QCOMPARE(copy.GetPath(), QString("ftp://anonymous@host/pub"));
}

void FileListViewTest::theViewAsksItsSourceWhatThePaneCanDo()
{
    // A source whose entries are not on this machine, are not watched and
    // have mode columns, serving local-looking paths.
    QTemporaryDir dir;
    auto src = std::make_shared<FakeSource>(ListingKind::Local);
    src->traits.OnDisk = false;
    src->traits.Watches = false;
    src->traits.ModeColumns = true;
    src->traits.InnerPaths = true;
    src->traits.Colors = ListingColors::Remote;
    src->folders[dir.path()] = {Entry("..", true), Entry("f.exe", false, 3)};
    TFileListView v;
    v.SetListingSource(src);
    // -1 asks for every field, yet the columns follow the source's traits: mode columns, and no
    // machine column.
    v.SetViewFields(-1);
    v.SetPath(dir.path() + "/*");
    QCOMPARE(Names(v), (QStringList{"..", "f.exe"}));
    QVERIFY(!v.Listing().OnDisk);
    QVERIFY(v.ModeSection() && !v.MachineSection());
    QVERIFY(!v.WatchThread()->IsWatching());
    QCOMPARE(v.Current().back, v.ColorRemoteBack());
    QCOMPARE(v.GetFullPath(1), dir.path() + "/f.exe");
    QCOMPARE(src->closed, src->opened);

    // A source that cannot open leaves the pane as it was; one that breaks
    // off is closed and its part shown, marked incomplete.
    QVERIFY_THROWS_EXCEPTION(Exception, v.SetPath("/no/such/*"));
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    QCOMPARE(v.GetCount(), 2);
    src->failAfter = 1;
    // With failAfter 1 only ".." is read before the throw. The view shows that part, marks it
    // incomplete, throws EListingIncomplete and closes the source.
    QVERIFY_THROWS_EXCEPTION(EListingIncomplete, v.SetPath(dir.path() + "/*"));
    QCOMPARE(Names(v), QStringList{".."});
    QCOMPARE(src->closed, src->opened);

    // The real local source again: the pane reads, watches and shows
    // executable columns.
    v.SetListingSource(std::make_shared<LocalListing>());
    v.SetPath(dir.path() + "/*");
    QVERIFY(v.Listing().OnDisk);
    QVERIFY(v.MachineSection() && !v.ModeSection());
    QVERIFY(v.WatchThread()->IsWatching());
}

void FileListViewTest::aListingThatBreaksOffIsReportedNotShownAsComplete()
{
    // FTP: a source that raises part-way.
    auto ftp = std::make_shared<FakeFtp>();
    ftp->Add("/pub", {"-rw-r--r-- a 1", "-rw-r--r-- b 1", "-rw-r--r-- c 1"});
    // Records a and b are read, then the third read throws.
    ftp->failAfter = 2;
    TFileListView v;
    v.SetListingSource(ftp);
    int curPath = 0;
    v.OnCurPath = [&](TFileListView*) { ++curPath; };
    try {
        v.SetPath("ftp://u@host/pub");
        QFAIL("no exception");
    } catch (const EListingIncomplete& e) {
        // The message holds the source's own error text and starts with the address and the
        // listing-failure line. This shows the move itself went through.
        QVERIFY(e.Message().contains("接続が切れました"));
        // The pane went there: what failed is the listing, not the change.
        QVERIFY(e.Message().startsWith("ftp://u@host/pub\nフォルダの一覧を取得できません。\n"));
    }
    QCOMPARE(ftp->closed, 1);
    // The two records read before the failure are shown, and the listing is marked incomplete.
    QCOMPARE(v.GetCount(), 2);
    QVERIFY(!v.ListingComplete());
    QCOMPARE(v.GetPath(), QString("ftp://u@host/pub"));
    // Local: a read error after three records.
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i) MakeFile(dir.path() + QString("/f%1").arg(i));
    auto failing = std::make_shared<BreakingLocalListing>();
    v.SetListingSource(failing);
    // Five files on disk, but the fourth read fails with EIO. The source is closed once, and the
    // pane stays on the new path marked incomplete.
    QVERIFY_THROWS_EXCEPTION(EListingIncomplete, v.SetPath(dir.path() + "/*"));
    QCOMPARE(failing->closes, 1);
    QVERIFY(!v.ListingComplete());
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    // Refreshing an incomplete folder reports again and does not wander off.
    failing->reads = 0;
    QVERIFY_THROWS_EXCEPTION(EListingIncomplete, v.Refresh());
    QCOMPARE(v.GetPath(), dir.path() + "/*");
    v.SetListingSource(std::make_shared<LocalListing>());
    v.Refresh();
    QVERIFY(v.ListingComplete());
    // With the real source the full listing is five files plus "..".
    QCOMPARE(v.GetCount(), 6);
}

void FileListViewTest::aNonUtf8NameIsListedAndItsPathOpensTheSameFile()
{
    QTemporaryDir dir;
    // Non-UTF-8 bytes are written as the file name through POSIX calls, so the name on disk is not
    // valid UTF-8.
    const std::string native = platform::ToNativeName(dir.path()) + "/\x83\x65\x83\x58\x83\x67.txt"; // Shift_JIS
    const int fd = ::open(native.c_str(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "sjis", 4), 4);
    ::close(fd);
    TFileListView v;
    v.SetPath(dir.path() + "/*");
    int found = -1;
    for (int i = 0; i < v.GetCount(); ++i)
        if (v.GetFileName(i).endsWith(".txt")) found = i;
    QVERIFY(found >= 0);
    const QString path = v.GetFullPath(found);
    // The path the view builds for the entry must convert back to the same native bytes, and
    // opening it reads the data that was written.
    QCOMPARE(platform::ToNativeName(path), native);
    const int in = ::open(platform::ToNativeName(path).c_str(), O_RDONLY);
    QVERIFY(in >= 0);
    char buf[8] = {};
    QCOMPARE(::read(in, buf, sizeof buf), 4);
    ::close(in);
    QCOMPARE(QByteArray(buf), QByteArray("sjis"));
    QCOMPARE(v.GetFileData(found).Extension().toString(), QString(".txt"));
    ::unlink(native.c_str());
}

void FileListViewTest::headerClicksCycleTheSortOrderAndItsArrow()
{
    TFileListView v;
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // Five clicks on the name column cycle name ascending, name descending, extension ascending,
    // extension descending and no sort. The column's arrow image goes 1, 2, 3, 4 and back to 0.
    const FileSortType expected[] = {fstNameSmall, fstNameBig, fstExtSmall, fstExtBig, fstNone};
    const int images[] = {1, 2, 3, 4, 0};
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(v.Header(), Qt::LeftButton, {}, QPoint(v.NameSection()->Left + 5, 5));
        QCOMPARE(v.Sorted(), expected[i]);
        QCOMPARE(v.NameSection()->ImageIndex, images[i]);
    }
    v.SetSorted(fstNameBig);
    // A click on another column starts that column ascending and clears the arrow on the name
    // column.
    v.HeaderSectionClick(v.Header(), v.SizeSection());
    QCOMPARE(v.Sorted(), fstSizeSmall);
    QCOMPARE(v.SizeSection()->ImageIndex, 1);
    QCOMPARE(v.NameSection()->ImageIndex, 0);
    v.HeaderSectionClick(v.Header(), v.SizeSection());
    // Two more clicks give size descending and then no sort.
    v.HeaderSectionClick(v.Header(), v.SizeSection());
    QCOMPARE(v.Sorted(), fstNone);
    v.HeaderSectionClick(v.Header(), v.DateSection());
    v.HeaderSectionClick(v.Header(), v.DateSection());
    QCOMPARE(v.Sorted(), fstDateBig);
    // A click on the machine column changes neither the order nor its arrow, which stays -1.
    v.HeaderSectionClick(v.Header(), v.MachineSection());
    QCOMPARE(v.Sorted(), fstDateBig);
    QCOMPARE(v.MachineSection()->ImageIndex, -1);
}

void FileListViewTest::paneKindsPickColumnsAndColours()
{
    TFileListView v;
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < v.Header()->Count(); ++i) t << v.Header()->Section(i)->Text;
        return t;
    };
    // A remote pane swaps the executable columns for mode, owner and group and uses the remote
    // colours.
    v.SetPaneKind(ListingKind::Remote);
    QCOMPARE(texts(), (QStringList{"FileName", "Size", "DateTime", "Mode", "Owner", "Group"}));
    QCOMPARE(v.Current().line, v.ColorRemoteLine());
    QCOMPARE(v.Current().back, v.ColorRemoteBack());
    // A disabled pane uses the plain line and back colours and the disabled colours, whatever the
    // pane kind.
    v.SetEnabled(false);
    QCOMPARE(v.Current().line, v.ColorLine());
    QCOMPARE(v.Current().back, v.ColorBack());
    QCOMPARE(v.Current().font, v.DisabledColorFont());
    QCOMPARE(v.Current().hiddenFont, v.DisabledColorFont());
    QCOMPARE(v.Current().selectedBack, v.DisabledColorSelectedBack());
    QCOMPARE(v.Current().selectedFont, v.ColorSelectedFont());
    v.SetEnabled(true);
    QCOMPARE(v.Current().back, v.ColorRemoteBack());
    v.SetPaneKind(ListingKind::Archive);
    QCOMPARE(texts(), (QStringList{"FileName", "Size", "DateTime"}));
    QCOMPARE(v.Current().back, v.ColorVirtualBack());
    v.SetPaneKind(ListingKind::Local);
    // 0x41 shows name and machine, and 0x45 adds the date, so 0x04 is the date column here. 8
    // leaves no section at all.
    v.SetViewFields(0x41);
    QCOMPARE(texts(), (QStringList{"FileName", "Machine"}));
    v.SetViewFields(0x45);
    QCOMPARE(texts(), (QStringList{"FileName", "DateTime", "Machine"}));
    v.SetViewFields(8);
    QCOMPARE(v.Header()->Count(), 0);
    // Colours: only the current pane kind's pair applies at once.
    v.SetViewFields(-1);
    // The archive back colour is changed while the pane is local, so the current back stays the
    // local one.
    v.SetColorVirtualBack(Qt::yellow);
    QCOMPARE(v.Current().back, v.ColorBack());
    v.SetColorBack(Qt::cyan);
    QCOMPARE(v.Current().back, QColor(Qt::cyan));
    // A see-through back (glass) must let what lies behind be painted first,
    // or rows of an earlier, longer listing stay on screen.
    QVERIFY(v.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    v.SetColorBack(Qt::transparent);
    QVERIFY(!v.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    v.SetPaneKind(ListingKind::Archive);
    QVERIFY(v.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    v.SetPaneKind(ListingKind::Local);
    QVERIFY(!v.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    v.SetColorBack(Qt::cyan);
    // Captions reach hidden columns when they come back.
    v.SetHeaderNameFMode("権限");
    v.SetPaneKind(ListingKind::Remote);
    QCOMPARE(v.ModeSection()->Text, QString("権限"));
    // With the glass header on, every section becomes owner-drawn, also after the columns are
    // rebuilt.
    v.EnableGlassHeader(Qt::black, Qt::white);
    v.SetPaneKind(ListingKind::Local);
    for (int i = 0; i < v.Header()->Count(); ++i)
        QCOMPARE(v.Header()->Section(i)->SectionStyle, THeaderSection::hsOwnerDraw);
}

void FileListViewTest::pagingKeysMoveWithinThePageThenScroll()
{
    QTemporaryDir dir;
    for (int i = 100; i < 200; ++i) MakeFile(dir.path() + QString("/f%1").arg(i));
    TFileListView v;
    v.resize(300, 250);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    // Rows that fit on one page, taken from the scroll info, so the test holds for any font size.
    const int page = static_cast<int>(v.GetVScrollInfo(SIF_PAGE).nPage);
    QVERIFY(page > 3);
    v.SetCursor(2);
    // The first PageDown moves the cursor to the last row of the page without scrolling. The
    // second scrolls one page, and the cursor stays on the last row, index 2 * page - 1.
    QTest::keyClick(&v, Qt::Key_PageDown);
    QCOMPARE(v.Cursor(), page - 1);
    QCOMPARE(v.GetVScrollInfo(SIF_POS).nPos, 0);
    QTest::keyClick(&v, Qt::Key_PageDown);
    QCOMPARE(v.GetVScrollInfo(SIF_POS).nPos, page);
    QCOMPARE(v.Cursor(), 2 * page - 1);
    // PageUp moves to the top row of the page first, index page, and only the next one scrolls
    // back to 0.
    QTest::keyClick(&v, Qt::Key_PageUp);
    QCOMPARE(v.Cursor(), page);
    QTest::keyClick(&v, Qt::Key_PageUp);
    QCOMPARE(v.GetVScrollInfo(SIF_POS).nPos, 0);
    QCOMPARE(v.Cursor(), 0);
    // Ctrl+Down jumps to the last entry and shows it on the bottom row of the page.
    QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(v.Cursor(), v.GetCount() - 1);
    QCOMPARE(v.GetCursorRow(), page - 1);
    QTest::keyClick(&v, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(v.Cursor(), 0);
    // The wheel scrolls one row; a cursor scrolled off the top is pulled onto the page.
    QWheelEvent wheel(QPointF(50, 100), v.mapToGlobal(QPointF(50, 100)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.viewport(), &wheel);
    QCOMPARE(v.GetVScrollInfo(SIF_POS).nPos, 1);
    QCOMPARE(v.Cursor(), 1);
    // The user drags the scroll bar to the end: the cursor follows onto the page.
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
    QCOMPARE(v.GetCursorRow(), 0);
}

void FileListViewTest::mouseSelectsRangesAndRightClickKeepsSelection()
{
    QTemporaryDir dir;
    for (int i = 0; i < 8; ++i) MakeFile(dir.path() + QString("/f%1").arg(i), QByteArray(i + 1, 'x'));
    TFileListView v;
    v.resize(300, 400);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    // Rows are ".." then f0 to f7. The centre of an entry's row rectangle is where the clicks
    // land.
    auto rowPoint = [&](int index) { return v.GetRowRect(index).center(); };
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, rowPoint(5));
    QCOMPARE(v.Cursor(), 5);
    QCOMPARE(v.SelFileCount(), 1);
    // Shift+click selects from the anchor at 5 down to 2, four files, and moves the cursor to 2.
    // Ctrl+click then adds index 7.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    QCOMPARE(v.SelFileCount(), 4); // 2..5
    QCOMPARE(v.Cursor(), 2);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(7));
    QCOMPARE(v.SelFileCount(), 5);
    CHECK_TOTALS(v);
    // A right click on a selected row keeps the selection and only moves the cursor.
    QTest::mouseClick(v.viewport(), Qt::RightButton, {}, rowPoint(3));
    QCOMPARE(v.SelFileCount(), 5);
    QCOMPARE(v.Cursor(), 3);
    // A right click on an unselected row replaces the selection with that row alone.
    QTest::mouseClick(v.viewport(), Qt::RightButton, {}, rowPoint(1));
    QCOMPARE(v.SelFileCount(), 1);
    QVERIFY(v.IsSelected(1));
    // Below the last entry: nothing.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(10, v.viewport()->height() - 2));
    QCOMPARE(v.Cursor(), 1);
    QCOMPARE(v.SelFileCount(), 1);
    CHECK_TOTALS(v);
}

void FileListViewTest::selectByPrefixAndGoToFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("abc"));
    MakeFile(dir.path() + "/ABC.txt");
    MakeFile(dir.path() + "/abd");
    TFileListView v;
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    // The rows are "..", folder abc, ABC.txt and abd. With the prefix "ab", true as the third
    // argument puts the cursor on ABC.txt and false puts it on abd; the folder is chosen by
    // neither call.
    QVERIFY(v.SelectByPrefix("ab", true, true));
    QCOMPARE(v.GetFileName(v.Cursor()), QString("ABC.txt"));
    QVERIFY(v.SelectByPrefix("ab", true, false));
    QCOMPARE(v.GetFileName(v.Cursor()), QString("abd"));
    // A prefix that matches nothing and an empty prefix both return false, and by the end no file
    // is selected.
    QVERIFY(!v.SelectByPrefix("zz", false, true));
    QVERIFY(!v.SelectByPrefix("", false, true));
    QCOMPARE(v.SelFileCount(), 0);

    TFileListView other;
    // A view that never listed anything lists the file's folder and puts the cursor on the file.
    other.GoToFile(dir.path() + "/abd");
    QCOMPARE(other.GetPath(), dir.path() + "/*");
    QCOMPARE(other.GetFileName(other.Cursor()), QString("abd"));
    // MakeFullPath joins a name to the current folder.
    QCOMPARE(other.MakeFullPath("x"), dir.path() + "/x");
}

void FileListViewTest::tabCopySortsByItsOwnOrderAndWatchesLocalFolders()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/big", QByteArray(500, 'x'));
    MakeFile(dir.path() + "/a", QByteArray(5, 'x'));
    MakeFile(dir.path() + "/mid", QByteArray(50, 'x'));
    TFileListView source;
    source.SetSorted(fstNameSmall);
    source.SetPath(dir.path() + "/*");
    source.SetSelected(IndexOf(source, "big"), true);
    TFileListView copy;
    // The copy keeps its own size order and starts out on an FTP listing, which the local copy
    // must replace.
    copy.SetSorted(fstSizeSmall);
    auto ftp = std::make_shared<FakeFtp>();
    ftp->Add("/", {"-rw-r--r-- r 1"});
    copy.SetListingSource(ftp);
    copy.SetPath("ftp://u@h/");
    copy.SetCursor(0);
    copy.AssignFrom(&source);
    // The copied entries are sorted by the copy's order: a (5), mid (50), big (500). The cursor
    // and scroll go back to the top.
    QCOMPARE(Names(copy), (QStringList{"..", "a", "mid", "big"}));
    QCOMPARE(copy.Cursor(), 0);
    QCOMPARE(copy.GetVScrollInfo(SIF_POS).nPos, 0);
    // big keeps its selection in the copy, now at index 3.
    QVERIFY(copy.IsSelected(3));
    QCOMPARE(copy.PaneKind(), ListingKind::Local);
    QVERIFY(copy.WatchThread()->IsWatching());
    QCOMPARE(copy.GetPath(), source.GetPath());
    CHECK_TOTALS(copy);
    // Copying an FTP listing stops the watch.
    TFileListView remote;
    remote.SetListingSource(ftp);
    remote.SetPath("ftp://u@h/");
    // Copying a remote listing makes the pane remote and stops its watch.
    copy.AssignFrom(&remote);
    QCOMPARE(copy.PaneKind(), ListingKind::Remote);
    QVERIFY(!copy.WatchThread()->IsWatching());
    // The copy is independent of its source.
    source.SelectAll(true);
    // Selecting in the source afterwards does not reach the copy.
    QCOMPARE(copy.SelFileCount(), 0);
}

void FileListViewTest::metadataColumnsFillThroughTheThread()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/tool.exe", "MZ not really");
    // The smallest image the header reader accepts: "MZ", e_lfanew 64, "PE\0\0",
    // machine 0x8664, characteristics DLL | executable.
    QByteArray pe(64 + 248, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[0x3C] = 64;
    pe.replace(64, 4, QByteArray("PE\0\0", 4));
    pe[68] = '\x64';
    pe[69] = '\x86';
    pe[64 + 4 + 18] = '\x02';
    pe[64 + 4 + 19] = '\x20';
    MakeFile(dir.path() + "/lib.dll", pe);
    MakeFile(dir.path() + "/notes.txt");
    TFileListView v;
    v.SetPath(dir.path() + "/*");
    const int exe = IndexOf(v, "tool.exe");
    const int dll = IndexOf(v, "lib.dll");
    // The metadata thread fills entries in the background; this polls for up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(v.GetFileData(exe).metaDone && v.GetFileData(dll).metaDone, 2000);
    QVERIFY(v.GetFileData(exe).PeMachine().isEmpty()); // not a PE image: two empty texts
    QCOMPARE(v.GetFileData(dll).PeMachine(), QString("x64"));
    QCOMPARE(v.GetFileData(dll).PeCharacteristics(), QString("DLL"));
    // A file that is not an executable is also marked done, so every entry ends up marked.
    QVERIFY(v.GetFileData(IndexOf(v, "notes.txt")).metaDone);
    // Without PE columns no job is handed out.
    v.SetViewFields(vfName | vfSize);
    MakeFile(dir.path() + "/other.exe");
    v.Refresh();
    QTest::qWait(200);
    QVERIFY(!v.GetFileData(IndexOf(v, "other.exe")).metaDone);
}

void FileListViewTest::paintsRowsWithIconsAndHint()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/a-very-long-name-that-does-not-fit-into-the-name-column.txt");
    MakeFile(dir.path() + "/.hidden.txt");
    MakeFile(dir.path() + "/ro.txt");
    ::chmod(platform::ToNativeName(dir.path() + "/ro.txt").c_str(), 0444);
    TFileListView v;
    v.resize(250, 200);
    v.SetDrawImage(true);
    v.SetIconDraft(true);
    v.SetOverlap(true);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    // Icons load on a thread, so this polls for a loaded icon on row 1 before grabbing.
    QTRY_VERIFY_WITH_TIMEOUT(v.GetFileData(1).iconIndex >= 0, 10000); // icons load on a thread; slow under the sanitizers
    v.setFocus();
    const QImage img = v.viewport()->grab().toImage();
    QVERIFY(!img.isNull());
    // The background below the rows is the back colour.
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() - 3), v.Current().back);
    // Selected rows show the selected back colour past the text.
    v.SetSelected(IndexOf(v, "ro.txt"), true);
    const QRect row = v.GetRowRect(IndexOf(v, "ro.txt"));
    const QImage sel = v.viewport()->grab().toImage();
    // Just inside the size column, at the top of the row, where only the row's back shows.
    const int x = v.SizeSection()->Left + 2;
    QCOMPARE(sel.pixelColor(x, row.top() + 1), v.Current().selectedBack);

    // The cursor line runs along the bottom of the cursor row, on the active pane only.
    v.SetCursor(IndexOf(v, "ro.txt"));
    // The cursor line is drawn along the row's bottom in the line colour. A disabled pane shows
    // the disabled selected back there instead.
    QCOMPARE(v.viewport()->grab().toImage().pixelColor(x, row.bottom() - 1), v.Current().line);
    v.SetEnabled(false);
    QCOMPARE(v.viewport()->grab().toImage().pixelColor(x, row.bottom() - 1), v.DisabledColorSelectedBack());
    v.SetEnabled(true);

    // The overlap hint shows the whole name only while the cursor's name is cut.
    QApplication::setActiveWindow(&v);
    v.setFocus();
    QTRY_VERIFY(v.hasFocus());
    auto* hint = v.findChild<QLabel*>();
    QVERIFY(hint);
    // The long name is cut in the 250-pixel view, so the hint shows it whole. A name that fits
    // hides the hint.
    v.SetCursor(IndexOf(v, "a-very-long-name-that-does-not-fit-into-the-name-column.txt"));
    v.viewport()->repaint();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QString("a-very-long-name-that-does-not-fit-into-the-name-column.txt"));
    v.SetCursor(IndexOf(v, "ro.txt"));
    v.viewport()->repaint();
    QVERIFY(!hint->isVisible());
}

void FileListViewTest::aDeadMetadataThreadIsReplacedAtTheNextListing()
{
    QTemporaryDir dir;
    MakeFile(dir.path() + "/a.exe");
    TFileListView v;
    // Atomic because the reader is called on the metadata thread while this thread reads the
    // count.
    std::atomic<int> calls{0};
    v.SetPEFileInfoReader([&](const QString&, QString& machine, QString& kind, platform::Event*) -> int {
        // The first call throws, which ends the metadata thread with the entry still not done.
        if (calls++ == 0) throw std::runtime_error("header reader failed");
        machine = "x86";
        kind = "EXE ";
        return 0;
    });
    v.SetPath(dir.path() + "/*");
    TGetMetaInfoThread* first = v.MetaThread();
    QTRY_VERIFY_WITH_TIMEOUT(first->HasEnded(), 2000);
    QVERIFY(!v.GetFileData(IndexOf(v, "a.exe")).metaDone);
    // Refresh finds the ended thread and starts a new one. On its second call the reader succeeds
    // and fills the entry.
    v.Refresh(); // hands over to the dead thread without waiting, then replaces it
    QTRY_VERIFY_WITH_TIMEOUT(v.GetFileData(IndexOf(v, "a.exe")).metaDone, 2000);
    QCOMPARE(v.GetFileData(IndexOf(v, "a.exe")).PeMachine(), QString("x86"));
    QVERIFY(!v.MetaThread()->HasEnded());
}


void FileListViewTest::japaneseNamesAreDrawnWholeAboveTheCursorLine_data()
{
    QTest::addColumn<int>("pixelSize");
    // Five font sizes, since a fallback font's height relative to the row changes with size.
    for (int size : {9, 12, 16, 21, 28})
        QTest::addRow("%dpx", size) << size;
}

// A name in Japanese is drawn from a fallback font taller than the Latin
// one: the row must hold all of its ink, clear of the cursor line's band.
void FileListViewTest::japaneseNamesAreDrawnWholeAboveTheCursorLine()
{
    QFETCH(int, pixelSize);
    // Japanese text comes from a fallback font; "gjpq" adds Latin descenders, so the ink reaches
    // both the top and the bottom of the line.
    const QString name = QStringLiteral("日本語のファイル名gjpq");
    QTemporaryDir dir;
    MakeFile(dir.path() + "/" + name);
    MakeFile(dir.path() + "/plain");
    TFileListView v;
    QFont font = v.font();
    font.setPixelSize(pixelSize);
    v.setFont(font);
    // A view wide enough that the name is never cut and the whole name can be measured.
    v.resize(2400, 400);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetSorted(fstNameSmall);
    v.SetPath(dir.path() + "/*");
    const int index = IndexOf(v, name);
    QVERIFY(index >= 0);

    // The same text drawn with nothing around it gives the ink it must show.
    const QColor back = v.Current().back;
    // The reference text is drawn with room on every side, baseline at three sizes down in an
    // image six sizes tall, so none of its ink is clipped.
    QImage ref(2000, pixelSize * 6, QImage::Format_ARGB32_Premultiplied);
    ref.fill(back);
    {
        QPainter p(&ref);
        p.setFont(font);
        p.setPen(v.Current().font);
        p.drawText(QPointF(8, pixelSize * 3), name);
    }
    const auto [refTop, refBottom] = InkRows(ref, ref.rect(), back);
    QVERIFY(refTop >= 0);

    for (const bool onCursor : {false, true}) {
        v.SetCursor(onCursor ? index : IndexOf(v, "plain"));
        const QImage img = v.viewport()->grab().toImage();
        const QRect row = v.GetRowRect(index);
        const THeaderSection* s = v.NameSection();
        // The row without the cursor line's band at its bottom, across the name column only.
        const QRect textBand(s->Left, row.top(), s->Width, row.height() - TFileListView::kCursorBand);
        const auto [top, bottom] = InkRows(img, textBand, back);
        QVERIFY2(top > row.top(), "the ink touches the row above");
        // The ink is as tall as the reference, so the row clips neither the top nor the bottom of
        // any letter.
        QCOMPARE(bottom - top, refBottom - refTop);
        // The band is checked only on the row without the cursor, since the cursor line is drawn
        // there on purpose.
        if (!onCursor) {
            // Nothing of the text reaches the cursor line's band.
            const QRect band(s->Left, row.bottom() - TFileListView::kCursorBand + 1, s->Width,
                             TFileListView::kCursorBand);
            QCOMPARE(InkRows(img, band, back).first, -1);
        }
    }
}

// The glass look paints the list's back see-through: what lies behind shows.
// A cut name must look there exactly as over an opaque back of the colour
// behind, its "..." clean of the stem's last letters.
void FileListViewTest::cutNamesShowTheirDotsOverASeeThroughBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addRow("stem cut before its extension") << "a-very-long-file-name-that-goes-on-and-on.tar.gz" << ".gz";
    QTest::addRow("extension wider than the column")
        << "x.an-extension-far-longer-than-the-whole-name-column" << ".an-extension-far-longer-than-the-whole-name-column";
}

void FileListViewTest::cutNamesShowTheirDotsOverASeeThroughBack()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    MakeFile(dir.path() + "/" + name);
    TFileListView v;
    v.resize(300, 120);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetPath(dir.path() + "/*");
    v.SetCursor(0);
    const int index = IndexOf(v, name);
    const QRect row = v.GetRowRect(index);
    const THeaderSection* s = v.NameSection();
    const QFontMetrics fm = v.fontMetrics();
    // The extension is drawn with a space after it, so its width includes one.
    const int extWidth = fm.horizontalAdvance(extension + " ");
    QVERIFY2(fm.horizontalAdvance(" " + name) > s->Width, "the fixture's name must be cut");
    // Where the dots stand: before the extension, or at the column's end.
    const int dotsRight = extWidth <= s->Width ? s->Right() - extWidth : s->Right();
    const QRect dotsCell(dotsRight - fm.horizontalAdvance("..."), row.top(), fm.horizontalAdvance("..."),
                         row.height());
    const QRect nameCell(s->Left, row.top(), s->Width, row.height());

    // Transparent back shows what is behind the list. The pixel below the rows gives that colour,
    // and it must be fully opaque to serve as an opaque back to compare with.
    v.SetColorBack(Qt::transparent);
    const QImage glass = v.viewport()->grab().toImage();
    // What shows through below the rows is the back to compare with.
    const QColor behind = glass.pixelColor(glass.width() / 2, glass.height() - 3);
    QCOMPARE(behind.alpha(), 255);
    v.SetColorBack(behind);
    // Both images are in the same format, so the comparison is pixel by pixel.
    const QImage opaque = v.viewport()->grab().toImage().convertToFormat(glass.format());
    QVERIFY2(glass.copy(dotsCell) == opaque.copy(dotsCell), "letters of the stem show under the dots");
    QVERIFY(glass.copy(nameCell) == opaque.copy(nameCell));
}

// A cut name ends in whole letters: the letter the dots would cut is left
// out, over a see-through back as over an opaque one, not drawn in half.
void FileListViewTest::cutNamesEndInWholeLettersBeforeTheirDots_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("glass");
    QTest::addRow("stem cut before its extension") << ".txt" << false;
    QTest::addRow("stem cut before its extension, glass") << ".txt" << true;
    QTest::addRow("extension wider than the column, glass") << "." + QString(60, u'W') << true;
}

void FileListViewTest::cutNamesEndInWholeLettersBeforeTheirDots()
{
    QFETCH(QString, extension);
    QFETCH(bool, glass);
    // Narrow letters before the wide ones move the cut through a letter:
    // one of the names has its dots fall well inside a "W".
    QTemporaryDir dir;
    // Names with 0 to 11 narrow "i" before the wide "W" letters move the point where the dots cut
    // by small steps, so at least one name is cut well inside a letter.
    for (int narrow = 0; narrow < 12; ++narrow)
        MakeFile(dir.path() + "/" + QString(narrow, u'i') + QString(60, u'W') + extension);
    TFileListView v;
    v.resize(300, 400);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetPath(dir.path() + "/*");
    const QFontMetrics fm = v.fontMetrics();
    const THeaderSection* s = v.NameSection();
    const int ext = fm.horizontalAdvance(extension + " ");
    // Left edge of the dots, placed by the same rule as in the see-through test above.
    const int dots = (ext <= s->Width ? s->Right() - ext : s->Right()) - fm.horizontalAdvance("...");
    int row = -1, gapLeft = 0;
    for (int i = 0; i < v.GetCount() && row < 0; ++i) {
        const QString name = v.GetFileName(i);
        // The text as the cut is drawn: a leading space, and only the stem when the extension fits
        // beside the dots.
        const QString text = " " + (ext <= s->Width ? name.left(name.size() - extension.size()) : name);
        // fit counts the leading characters whose full width ends at or before the dots.
        int fit = 0;
        while (fit < text.size() && fm.horizontalAdvance(text.left(fit + 1)) <= dots - s->Left)
            ++fit;
        if (fit == text.size())
            continue; // not cut (the parent's "..")
        // The gap runs from just after the last whole letter up to the dots. A gap at least three
        // pixels wide means the cut falls well inside a letter.
        gapLeft = s->Left + fm.horizontalAdvance(text.left(fit)) + 1;
        if (dots - 1 - gapLeft >= 3)
            row = i;
    }
    QVERIFY2(row >= 0, "no name is cut in the middle of a letter");
    const QColor back(0x20, 0x60, 0xA0);
    v.SetColorBack(glass ? QColor(Qt::transparent) : back);
    const QImage img = v.viewport()->grab().toImage();
    const QRect r = v.GetRowRect(row);
    // Over glass, the colour that shows through below the rows.
    const QColor seen = glass ? img.pixelColor(img.width() / 2, img.height() - 3) : back;
    // In the gap, above the cursor band, no ink may show: the cut letter is left out, not drawn in
    // half.
    const QRect gap(gapLeft, r.top(), dots - gapLeft, r.height() - TFileListView::kCursorBand);
    QCOMPARE(InkRows(img, gap, seen).first, -1);
    // The letters before it are drawn.
    QVERIFY(InkRows(img, QRect(s->Left, r.top(), gapLeft - s->Left, gap.height()), seen).first >= 0);
}

// A name may hold characters that end a line. Each is drawn in the log's
// notation, so the name stays on its own row, and as a mark apart from its
// letters, so it never reads as a name that holds those very characters.
void FileListViewTest::lineBreaksInNamesAreShownOnTheNamesOwnLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    auto row = [](const char* tag, QChar c, const QString& form) {
        QTest::addRow("%s", tag) << "first-line-of-the-name" + QString(c) + "second-line.txt"
                                 << "first-line-of-the-name" + form + "second-line.txt";
    };
    row("line separator", QChar(0x2028), "<U+2028>");
    row("paragraph separator", QChar(0x2029), "<U+2029>");
    row("line feed", QChar('\n'), "\\n");
    row("carriage return", QChar('\r'), "\\r");
    row("next line", QChar(0x85), "<U+0085>");
    row("string terminator", QChar(0x9C), "<U+009C>");
    // Markup in a name is shown as typed, not read as rich text.
    QTest::addRow("markup") << "first<br>second-line-of-a-long-name.txt" << "first<br>second-line-of-a-long-name.txt";
}

void FileListViewTest::lineBreaksInNamesAreShownOnTheNamesOwnLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    MakeFile(dir.path() + "/" + name);
    // The same text as an ordinary name, to compare the drawing with.
    const QString twin = shown == name ? QStringLiteral("first-line-of-a-plain-long-name.txt") : shown;
    MakeFile(dir.path() + "/" + twin);
    TFileListView v;
    v.SetOverlap(true);
    v.resize(900, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetPath(dir.path() + "/*");
    v.SetCursor(0);
    const int index = IndexOf(v, name);
    const int other = IndexOf(v, twin);
    QVERIFY(index > 0 && other > 0);
    const THeaderSection* s = v.NameSection();
    auto nameCell = [&](int i) {
        const QRect row = v.GetRowRect(i);
        return QRect(s->Left, row.top(), s->Width, row.height());
    };
    // Over a plain back and over glass (a see-through back).
    for (const QColor back : {v.Current().back, QColor(Qt::transparent)}) {
        // Only names with a mark are compared pixel by pixel; the markup case skips straight to
        // the hint.
        if (twin != shown) break;
        v.SetColorBack(back);
        const QImage img = v.viewport()->grab().toImage();
        // The letters before the mark alike, the mark unlike the typed text,
        // and drawn inside its box.
        const QRect a = nameCell(index);
        const QRect b = nameCell(other);
        int firstUnlike = -1;
        int lastUnlike = -1;
        // Finds the first and last columns where the name and its twin are drawn differently.
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (img.pixel(a.left() + x, a.top() + y) != img.pixel(b.left() + x, b.top() + y)) {
                    if (firstUnlike < 0) firstUnlike = x;
                    lastUnlike = x;
                }
        QVERIFY2(firstUnlike >= 0, "a line break is drawn as the characters typed");
        // The difference must not begin before the letters both names share.
        QVERIFY(firstUnlike >= v.fontMetrics().horizontalAdvance(QStringLiteral(" first-line-of-the-nam")));
        QSet<QRgb> inMark;
        // Inside the mark's span, more than two distinct colours means letters are drawn in its
        // box, not only a filled box.
        for (int x = firstUnlike; x <= lastUnlike; ++x)
            for (int y = 2; y < a.height() - TFileListView::kCursorBand - 2; ++y) inMark.insert(img.pixel(a.left() + x, a.top() + y));
        QVERIFY2(inMark.size() > 2, "the mark's box holds no letters");
    }
    // Cut in a narrow pane, the hint over the name shows it on one line too.
    QApplication::setActiveWindow(&v);
    v.setFocus();
    QTRY_VERIFY(v.hasFocus());
    // A narrow pane cuts both names. The twin's hint height serves as the height of one line.
    v.resize(200, 200);
    auto* hint = v.findChild<QLabel*>();
    QVERIFY(hint);
    v.SetCursor(other);
    v.viewport()->repaint();
    QVERIFY(hint->isVisible());
    const int oneLine = hint->sizeHint().height();
    v.SetCursor(index);
    v.viewport()->repaint();
    QVERIFY(hint->isVisible());
    QTextDocument hinted;
    // The hint's text is read as rich or plain text to match its format. Either way its plain text
    // must be the shown form, at one line's height.
    if (hint->textFormat() == Qt::RichText)
        hinted.setHtml(hint->text());
    else
        hinted.setPlainText(hint->text());
    QCOMPARE(hinted.toPlainText(), shown);
    QCOMPARE(hint->sizeHint().height(), oneLine);
}

// Every column but the name keeps its width (in widths of "8"); the name
// takes the rest, but never less than 14. A pane narrower than that lets the
// columns run off its right edge, where they are cut.
void FileListViewTest::columnsKeepTheirWidthsAndTheNameTakesTheRest_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("fields");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QList<int>>("others"); // widths left to right after the name, in widths of "8"
    QTest::addColumn<bool>("nameAtMinimum");
    // Worked widths in widths of "8": size 12, date 17, machine 4, characteristics 4, mode 11,
    // owner 9, group 9.
    const int local = vfName | vfSize | vfDate;
    QTest::addRow("wide local pane") << 900 << local << false << QList<int>{12, 17} << false;
    QTest::addRow("first-start pane") << 300 << local << false << QList<int>{12, 17} << true;
    QTest::addRow("very narrow pane") << 120 << local << false << QList<int>{12, 17} << true;
    QTest::addRow("executable columns") << 900 << -1 << false << QList<int>{12, 17, 4, 4} << false;
    QTest::addRow("narrow with executable columns") << 300 << -1 << false << QList<int>{12, 17, 4, 4} << true;
    QTest::addRow("server columns") << 1200 << -1 << true << QList<int>{12, 17, 11, 9, 9} << false;
    QTest::addRow("narrow server pane") << 400 << -1 << true << QList<int>{12, 17, 11, 9, 9} << true;
    QTest::addRow("name alone") << 300 << int(vfName) << false << QList<int>{} << false;
}

void FileListViewTest::columnsKeepTheirWidthsAndTheNameTakesTheRest()
{
    QFETCH(int, viewWidth);
    QFETCH(int, fields);
    QFETCH(bool, remote);
    QFETCH(QList<int>, others);
    QFETCH(bool, nameAtMinimum);
    TFileListView v;
    if (remote) v.SetPaneKind(ListingKind::Remote);
    v.SetViewFields(fields);
    v.resize(viewWidth, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // The width of "8" in the view's font is the unit all the expected widths are given in.
    const int w = v.fontMetrics().horizontalAdvance(QLatin1Char('8'));
    const THeaderControl* h = v.Header();
    QCOMPARE(h->Count(), 1 + others.size());
    QCOMPARE(h->Section(0), v.NameSection());
    int sum = 0;
    for (int i = 0; i < others.size(); ++i) {
        QCOMPARE(h->Section(i + 1)->Width, others[i] * w);
        sum += others[i] * w;
    }
    const int name = v.NameSection()->Width;
    // Worked case: a 900-pixel local pane gives the name its viewport width minus 29 units. At 300
    // pixels the name is held at 14 units and the columns run past the right edge.
    if (nameAtMinimum) {
        QCOMPARE(name, 14 * w);
        QVERIFY2(name + sum > v.viewport()->width(), "the columns should run off the pane");
    } else {
        QVERIFY(name > 14 * w);
        QCOMPARE(name + sum, v.viewport()->width());
    }
}

void FileListViewTest::aSizeTheServerGaveNoneOfIsBlankAndCountsNothing()
{
    auto ftp = std::make_shared<FakeFtp>();
    // "?" gives UnknownFileSize, the value the server sent no size for.
    ftp->Add("/pub", {"-rw-r--r-- known 7", "-rw-r--r-- unknown ?"});
    TFileListView v;
    v.SetListingSource(ftp);
    v.SetSorted(fstNameSmall);
    v.resize(600, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetPath("ftp://host/pub");
    const QImage img = v.viewport()->grab().toImage();
    const THeaderSection* size = v.SizeSection();
    QVERIFY(size);
    // Pixels of the size cell that are not the row's back colour: the text.
    const auto inked = [&](const QString& name) {
        const QRect row = v.GetRowRect(IndexOf(v, name));
        int n = 0;
        for (int x = size->Left + 1; x < size->Right() - 1; ++x)
            for (int y = row.top() + 1; y < row.bottom() - 1; ++y)
                if (img.pixelColor(x, y) != v.Current().back) ++n;
        return n;
    };
    QVERIFY(inked("known") > 0);
    // The unknown size draws nothing.
    QCOMPARE(inked("unknown"), 0);
    v.SelectAll(true);
    QCOMPARE(v.SelFileCount(), 2);
    // Both files count as selected, but only the known 7 bytes add to the total.
    QCOMPARE(v.SelFileBytes(), 7u);
}

// QTEST_MAIN creates the application and runs every private slot. The moc output is included
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(FileListViewTest)
#include "FileListViewTest.moc"
