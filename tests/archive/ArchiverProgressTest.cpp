// The progress window over an archiver library's work, with the program's
// own dialogs: the library works beside the window, which keeps taking
// timers and keys, shows the entry and how far the work is, and stops it
// with Esc, its button or its close box, staying until the work has ended.
#include "FakeArchiver.h"
#include "archive/ArchiveListing.h"
#include "archive/ArchiverOpe.h"
#include "archive/ArchiverRegistry.h"
#include "dialogs/DialogQuestions.h"
#include "dialogs/UnitThreadProgress.h"
#include "filelist/FileListView.h"
#include "filelist/core/LocalListing.h"
#include "foundation/AppEvents.h"
#include "foundation/SessionEnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A library that works until its caller's callback asks it to stop: one
// entry, then its data a megabyte at a time. Bounded, so that a caller that
// cannot answer meanwhile sees it end by itself rather than hang.
class EndlessArchiver : public FakeArchiver {
public:
    bool SetProgressCallback(ArcProgressProc proc, void* user) override
    {
        proc_ = proc;
        user_ = user;
        return true;
    }
    // How the archives open, shared by the fakes a listing is given.
    struct Opening {
        bool quick = false; // at once, else read until stopped
        std::atomic<int> count{0};
    };
    // One library, loaded once by the process: busy while any of its
    // bindings works.
    struct Library {
        std::atomic<int> working{0};
    };
    explicit EndlessArchiver(Opening* opening = nullptr, Library* library = nullptr)
        : opening_(opening), library_(library)
    {
    }
    int GetRunning() override { return library_ != nullptr && library_->working.load() > 0 ? 1 : 0; }
    int Command(void*, const QString&, char16_t*, int) override { return Work() ? kArcErrStopped : 0; }
    bool OpenArchive(void*, const QString&) override
    {
        ++opening_->count;
        return opening_->quick || !Work();
    }

private:
    // True when the callback stopped it.
    bool Work()
    {
        struct Busy {
            Library* library;
            explicit Busy(Library* l) : library(l)
            {
                if (library != nullptr)
                    ++library->working;
            }
            ~Busy()
            {
                if (library != nullptr)
                    --library->working;
            }
        } busy(library_);
        ArcProgress p{};
        p.size = sizeof p;
        p.state = kArcProgressEntry;
        p.entry = u"docs/big.bin";
        p.entrySize = 1ull << 40;
        p.entries = 1;
        for (int i = 0; i < kReports; ++i) {
            if (proc_ == nullptr)
                return false;
            if (proc_(&p, user_) != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p.state = kArcProgressData;
            p.entryDone += 1 << 20;
            p.bytes += 1 << 20;
        }
        return false;
    }
    static constexpr int kReports = 10000;

    Opening* opening_;
    Library* library_;
    ArcProgressProc proc_ = nullptr;
    void* user_ = nullptr;
};

TFormThreadProgress* ShownProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormThreadProgress*>(w); form != nullptr && form->isVisible())
            return form;
    return nullptr;
}

using StopAction = std::function<void(TFormThreadProgress&)>;

QStringList Names(const kelnor::TFileListView& view)
{
    QStringList names;
    for (int i = 0; i < view.GetCount(); ++i)
        names << view.GetFileName(i);
    return names;
}

// The 7-ZIP32.DLL operations over a binding of the test's.
std::unique_ptr<TArchiverOpeCommon> Operations(std::unique_ptr<TArchiver> binding)
{
    const ArchiverEntry* entry = FindArchiverEntry(QStringLiteral("7-ZIP32.DLL"));
    return entry == nullptr ? nullptr
                            : std::make_unique<TArchiverOpeCommon>(*entry->operations, nullptr, std::move(binding));
}

} // namespace

Q_DECLARE_METATYPE(StopAction)

class ArchiverProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init() { previous_ = SetQuestions(&dialogs_); }
    void cleanup()
    {
        SetQuestions(previous_);
        ResetSessionEnd();
    }
    void StopsWhileTheWindowStaysAlive_data();
    void StopsWhileTheWindowStaysAlive();
    void StoppedListingKeepsThePane();
    void RefreshDuringLibraryWorkWaitsForItsEnd();
    void SessionEndStopsTheWork();

private:
    DialogQuestions dialogs_;
    UserQuestions* previous_ = nullptr;
};

void ArchiverProgressTest::StopsWhileTheWindowStaysAlive_data()
{
    QTest::addColumn<StopAction>("stop");
    QTest::newRow("Esc") << StopAction([](TFormThreadProgress& f) { QTest::keyClick(&f, Qt::Key_Escape); });
    QTest::newRow("stop button") << StopAction(
        [](TFormThreadProgress& f) { QTest::mouseClick(f.ButtonStop, Qt::LeftButton); });
    QTest::newRow("close box") << StopAction([](TFormThreadProgress& f) { f.close(); });
}

void ArchiverProgressTest::StopsWhileTheWindowStaysAlive()
{
    QFETCH(StopAction, stop);
    const auto ope = Operations(std::make_unique<EndlessArchiver>());
    QVERIFY(ope != nullptr);

    // A timer of the window's own thread: it must fire while the library
    // works, find the progress window showing the entry, and stop the work.
    int ticks = 0;
    QString shown;
    bool stayedAfterTheStop = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        TFormThreadProgress* form = ShownProgressWindow();
        if (form == nullptr || !shown.isEmpty())
            return;
        QVERIFY(form->LabelProgress != nullptr);
        shown = form->LabelProgress->text();
        stop(*form);
        stayedAfterTheStop = form->isVisible();
    });
    timer.start();
    QVERIFY(!ope->ExtractAll(QStringLiteral("/a/x.zip"), QStringLiteral("/t/")));
    timer.stop();
    QCOMPARE(ope->LastResult, kArcErrStopped);
    QVERIFY(ticks > 0);
    QVERIFY2(shown.startsWith(QStringLiteral("docs/big.bin")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("件")), qPrintable(shown));
    // The window waited for the work to end; by now it has gone.
    QVERIFY(stayedAfterTheStop);
    QVERIFY(ShownProgressWindow() == nullptr);
}

// A pane entering a large archive reads it behind the window. A refresh of
// the pane that comes meanwhile lists nothing inside the listing under way;
// Esc stops the reading, and the pane stays where it stood, also when the
// stopped listing was a refresh of the archive itself.
void ArchiverProgressTest::StoppedListingKeepsThePane()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EndlessArchiver::Opening opening;
    auto source = std::make_shared<TArchiveListing>([&opening](const QString&) {
        auto fake = std::make_unique<EndlessArchiver>(&opening);
        fake->entries = {QStringLiteral("a.txt")};
        return std::unique_ptr<TArchiver>(std::move(fake));
    });
    kelnor::TFileListView view;
    view.SetListingSource(std::make_shared<kelnor::LocalListing>());
    view.SetListingSource(source);
    const QString local = dir.path() + QStringLiteral("/*");
    view.SetPath(local);

    bool refreshedInside = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        TFormThreadProgress* form = ShownProgressWindow();
        if (form == nullptr || refreshedInside)
            return;
        refreshedInside = true;
        view.Refresh();
        QTest::keyClick(form, Qt::Key_Escape);
    });
    timer.start();
    QVERIFY_THROWS_EXCEPTION(kelnor::EListingStopped, view.SetPath(FakeArchiveFile() + QStringLiteral("/*")));
    QVERIFY(refreshedInside);
    QCOMPARE(opening.count.load(), 1);
    QCOMPARE(view.GetPath(), local);

    // Standing in the archive, a refresh that is stopped keeps it there.
    opening.quick = true;
    view.SetPath(FakeArchiveFile() + QStringLiteral("/*"));
    QCOMPARE(view.GetPath(), FakeArchiveFile() + QStringLiteral("/*"));
    opening.quick = false;
    refreshedInside = false;
    const int before = opening.count.load();
    QVERIFY_THROWS_EXCEPTION(kelnor::EListingStopped, view.Refresh());
    timer.stop();
    QCOMPARE(opening.count.load(), before + 1);
    QCOMPARE(view.GetPath(), FakeArchiveFile() + QStringLiteral("/*"));
}

// While the library works for the window (behind the progress window),
// refreshes reach two panes: one inside an archive of that library, which
// answers busy, and a local one whose selection would hold a change back,
// as the pane holding an archive that is unpacked. Neither lists meanwhile
// nor leaves its folder; once the work has ended, and the selection is
// cleared as the unpack clears it, each lists once and shows the change.
void ArchiverProgressTest::RefreshDuringLibraryWorkWaitsForItsEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EndlessArchiver::Library library;
    EndlessArchiver::Opening opening;
    opening.quick = true;
    auto source = std::make_shared<TArchiveListing>([&](const QString&) {
        auto fake = std::make_unique<EndlessArchiver>(&opening, &library);
        fake->entries = {QStringLiteral("a.txt")};
        return std::unique_ptr<TArchiver>(std::move(fake));
    });
    kelnor::TFileListView archivePane;
    archivePane.SetListingSource(std::make_shared<kelnor::LocalListing>());
    archivePane.SetListingSource(source);
    const QString inside = FakeArchiveFile() + QStringLiteral("/*");
    archivePane.SetPath(inside);
    kelnor::TFileListView localPane;
    localPane.SetListingSource(std::make_shared<kelnor::LocalListing>());
    QFile held(dir.filePath(QStringLiteral("held.zip")));
    QVERIFY(held.open(QIODevice::WriteOnly));
    held.close();
    const QString local = dir.path() + QStringLiteral("/*");
    localPane.SetPath(local);
    localPane.SelNoAutoUpdate = true;
    const int heldIndex = int(Names(localPane).indexOf(QStringLiteral("held.zip")));
    QVERIFY(heldIndex >= 0);
    localPane.SetSelected(heldIndex, true);
    const int listings = opening.count.load();

    const auto ope = Operations(std::make_unique<EndlessArchiver>(nullptr, &library));
    QVERIFY(ope != nullptr);
    bool delivered = false;
    QStringList shownMeanwhile;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        TFormThreadProgress* form = ShownProgressWindow();
        if (form == nullptr || delivered || library.working.load() == 0)
            return;
        delivered = true;
        QFile made(dir.filePath(QStringLiteral("new.txt")));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        // As the watch and another job's end deliver them.
        for (kelnor::TFileListView* pane : {&archivePane, &localPane}) {
            appevent::AppEvent refresh(appevent::ListRefresh, 0, 0);
            QCoreApplication::sendEvent(pane, &refresh);
        }
        // A refresh made all the same finds the library busy.
        archivePane.Refresh();
        QTest::qWait(300);
        shownMeanwhile = Names(localPane);
        QTest::keyClick(form, Qt::Key_Escape);
    });
    timer.start();
    QVERIFY(!ope->ExtractAll(QStringLiteral("/a/x.zip"), QStringLiteral("/t/")));
    timer.stop();
    QVERIFY(delivered);
    QCOMPARE(opening.count.load(), listings);
    QVERIFY2(!shownMeanwhile.contains(QStringLiteral("new.txt")), qPrintable(shownMeanwhile.join(u' ')));
    QCOMPARE(archivePane.GetPath(), inside);
    QCOMPARE(localPane.GetPath(), local);

    localPane.SetSelected(heldIndex, false);
    QTRY_VERIFY(Names(localPane).contains(QStringLiteral("new.txt")));
    QTRY_COMPARE(opening.count.load(), listings + 1);
    QCOMPARE(archivePane.GetPath(), inside);
    QTest::qWait(200);
    QCOMPARE(opening.count.load(), listings + 1);
}

// The session's end (SIGTERM, a log-out) stops a library's work as the
// window's stop does, without anyone touching the window.
void ArchiverProgressTest::SessionEndStopsTheWork()
{
    const auto ope = Operations(std::make_unique<EndlessArchiver>());
    QVERIFY(ope != nullptr);
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (ShownProgressWindow() != nullptr)
            EndSession();
    });
    timer.start();
    QElapsedTimer took;
    took.start();
    QVERIFY(!ope->ExtractAll(QStringLiteral("/a/x.zip"), QStringLiteral("/t/")));
    timer.stop();
    QCOMPARE(ope->LastResult, kArcErrStopped);
    QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(ShownProgressWindow() == nullptr);
}

QTEST_MAIN(ArchiverProgressTest)
#include "ArchiverProgressTest.moc"
