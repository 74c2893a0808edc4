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

#include <QApplication>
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
    explicit EndlessArchiver(Opening* opening = nullptr) : opening_(opening) {}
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

} // namespace

Q_DECLARE_METATYPE(StopAction)

class ArchiverProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init() { previous_ = SetQuestions(&dialogs_); }
    void cleanup() { SetQuestions(previous_); }
    void StopsWhileTheWindowStaysAlive_data();
    void StopsWhileTheWindowStaysAlive();
    void StoppedListingKeepsThePane();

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
    auto fake = std::make_unique<EndlessArchiver>();
    const ArchiverEntry* entry = FindArchiverEntry(QStringLiteral("7-ZIP32.DLL"));
    QVERIFY(entry != nullptr);
    TArchiverOpeCommon ope(*entry->operations, nullptr, std::move(fake));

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
    QVERIFY(!ope.ExtractAll(QStringLiteral("/a/x.zip"), QStringLiteral("/t/")));
    timer.stop();
    QCOMPARE(ope.LastResult, kArcErrStopped);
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

QTEST_MAIN(ArchiverProgressTest)
#include "ArchiverProgressTest.moc"
