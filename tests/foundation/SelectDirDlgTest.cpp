#include "foundation/Log.h"
#include "foundation/widgets/FolderPickerDialog.h"
#include "foundation/widgets/SelectDirDlg.h"
#include "platform/NativeName.h"
#include "tests/foundation/FakeFolderPicker.h"
#include "tests/platform/FileSystemRoutes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// Subfolders of the folder the window must stay alive over.
constexpr int kHugeFolder = 50000;

QApplication* App()
{
    static int argc = 1;
    static char name[] = "select_dir_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace

TEST(SelectDirDlg, PassesItsTextsAndTakesTheChosenFolder)
{
    FakePicker fake;
    PickerScope scope(&fake);
    TSelectDirDlg dlg(nullptr);
    EXPECT_EQ(dlg.Options, 1u);
    dlg.Title = QStringLiteral("ログ出力先");
    dlg.Comment = QString(40000, QLatin1Char('c'));
    dlg.Path = QStringLiteral("/usr/");
    fake.Chosen = QStringLiteral("/tmp");
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.Path, QStringLiteral("/tmp"));
    EXPECT_EQ(fake.Seen.Title, QStringLiteral("ログ出力先"));
    EXPECT_EQ(fake.Seen.Comment.size(), 32766);
    EXPECT_EQ(fake.Seen.Path, QStringLiteral("/usr/"));
}

TEST(SelectDirDlg, CancelLeavesPathAsItWas)
{
    FakePicker fake;
    fake.Answer = false;
    PickerScope scope(&fake);
    TSelectDirDlg dlg(nullptr);
    dlg.Path = QStringLiteral("/keep");
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.Path, QStringLiteral("/keep"));
}

namespace {

// Until every look the picker began has ended.
void WaitIdle(FolderPickerDialog* dialog)
{
    QElapsedTimer clock;
    clock.start();
    while (!dialog->Idle() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The picker TSelectDirDlg::Execute opens, or null.
FolderPickerDialog* ShownPicker()
{
    auto* dialog = qobject_cast<FolderPickerDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FolderPickerDialog*>(w); d && d->isVisible())
                dialog = d;
    }
    return dialog;
}

// The picker TSelectDirDlg::Execute opens, once its folder is listed.
FolderPickerDialog* OpenPicker()
{
    if (FolderPickerDialog* dialog = ShownPicker()) {
        WaitIdle(dialog);
        return dialog;
    }
    // Another dialog is not one the test can drive: it is closed, so the
    // test fails rather than waits.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
    return nullptr;
}

// Closes a picker a driver left open (a failed step), so the test fails
// rather than waits.
struct CloseIfOpen {
    QPointer<QDialog> dialog;
    ~CloseIfOpen()
    {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
};

QStringList Rows(const QListView* list)
{
    QStringList rows;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        rows << list->model()->index(i, 0).data().toString();
    return rows;
}

QModelIndex RowOf(QListView* list, const QString& text)
{
    const auto found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 2,
                                            Qt::MatchExactly);
    return found.size() == 1 ? found.first() : QModelIndex();
}

} // namespace

// The program's dialog, driven as a user would: it opens at Path, shows the
// caption and comment, and OK on a clicked subfolder returns that folder.
TEST(SelectDirDlg, ProgramDialogOpensAtPathAndReturnsTheChosenFolder)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Another")));
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("file.txt"))).open(QIODevice::WriteOnly));
    const QString sub = dir.path() + QStringLiteral("/sub");

    QString title;
    QString openedAt;
    QStringList rows;
    bool commentShown = false;
    QTimer::singleShot(0, [&] {
        FolderPickerDialog* dialog = OpenPicker();
        ASSERT_NE(dialog, nullptr);
        CloseIfOpen guard{dialog};
        title = dialog->windowTitle();
        openedAt = dialog->Current();
        rows = Rows(dialog->ListFolders);
        for (QLabel* label : dialog->findChildren<QLabel*>())
            commentShown |= label->isVisible() && label->text() == QStringLiteral("保存先を選んでください");
        const QModelIndex item = RowOf(dialog->ListFolders, QStringLiteral("sub"));
        ASSERT_TRUE(item.isValid());
        QTest::mouseClick(dialog->ListFolders->viewport(), Qt::LeftButton, {},
                          dialog->ListFolders->visualRect(item).center());
        dialog->ButtonOk->click();
        WaitIdle(dialog); // the folder is checked before it is returned
    });
    TSelectDirDlg dlg(nullptr);
    dlg.Title = QStringLiteral("フォルダの選択");
    dlg.Comment = QStringLiteral("保存先を選んでください");
    dlg.Path = dir.path() + u'/';
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(title, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(openedAt, dir.path());
    // Folders only, the parent first.
    EXPECT_EQ(rows, QStringList({"..", "Another", "sub"}));
    EXPECT_TRUE(commentShown);
    EXPECT_EQ(dlg.Path, sub);

    QTimer::singleShot(0, [] {
        if (FolderPickerDialog* dialog = OpenPicker())
            dialog->ButtonCancel->click();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.Path, sub);
}

// Qt's own folder dialog left out every name that is not UTF-8: such a
// folder is listed, entered and returned with its bytes, and a name holding
// a line break takes one row with its mark.
TEST(SelectDirDlg, NamesThatAreNotUtf8OrBreakTheLineArePickedAsTheyAre)
{
    App();
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::string name; // bytes on disk
        QString shown;    // the row
    };
    const Case cases[] = {
        {"Latin-1", "caf\xe9", platform::FromNativeName("caf\xe9")},
        {"Shift_JIS", "\x83\x5c\x83\x74", platform::FromNativeName("\x83\x5c\x83\x74")},
        {"line break", "two\nlines", QStringLiteral("two\\nlines")},
    };
    const std::string base = platform::ToNativeName(dir.path());
    for (const Case& c : cases)
        ASSERT_EQ(::mkdir((base + '/' + c.name).c_str(), 0700), 0) << c.what;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString entered;
        QStringList rows;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            FolderPickerDialog* dialog = OpenPicker();
            ASSERT_NE(dialog, nullptr);
            CloseIfOpen guard{dialog};
            rows = Rows(dialog->ListFolders);
            const QModelIndex item = RowOf(dialog->ListFolders, c.shown);
            ASSERT_TRUE(item.isValid());
            // Enter opens the folder and does not also press OK.
            dialog->ListFolders->setCurrentIndex(item);
            QTest::keyClick(dialog->ListFolders, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            WaitIdle(dialog);
            entered = dialog->Current();
            dialog->ButtonOk->click();
            WaitIdle(dialog); // the folder is checked before it is returned
        });
        TSelectDirDlg dlg(nullptr);
        dlg.Path = dir.path();
        ASSERT_TRUE(dlg.Execute());
        EXPECT_EQ(rows.size(), 4) << rows.join(u'|').toStdString();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(entered, dlg.Path);
        EXPECT_EQ(platform::ToNativeName(dlg.Path), base + '/' + c.name);
        struct stat st {};
        EXPECT_EQ(::stat(platform::ToNativeName(dlg.Path).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    // Names that are not UTF-8 are beyond the temporary folder's clean-up.
    for (const Case& c : cases)
        ::rmdir((base + '/' + c.name).c_str());
}

// A setting kept on one line of a settings file cannot hold a line break
// (it came back as another path, the break a blank): such a folder is
// refused there, saying why, and the picker stays open; a folder whose name
// holds another mark stays itself in the file and is taken.
TEST(SelectDirDlg, AFolderThatBreaksTheLineIsRefusedForAOneLineSetting)
{
    App();
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString name;
        bool refused;
    };
    const Case cases[] = {
        {"line feed", QStringLiteral("two\nlines"), true},
        {"carriage return", QStringLiteral("two\rlines"), true},
        {"line separator", QStringLiteral("two") + QChar(0x2028) + QStringLiteral("lines"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + u'/' + c.name;
        ASSERT_EQ(::mkdir(platform::ToNativeName(folder).c_str(), 0700), 0);
        QString status;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            FolderPickerDialog* dialog = OpenPicker();
            ASSERT_NE(dialog, nullptr);
            CloseIfOpen guard{dialog};
            dialog->ButtonOk->click();
            WaitIdle(dialog);
            stayedOpen = dialog->isVisible();
            status = dialog->LabelStatus->text();
            if (stayedOpen)
                dialog->ButtonCancel->click();
        });
        TSelectDirDlg dlg(nullptr);
        dlg.Use = FolderUse::OneLineSetting;
        dlg.Path = folder;
        EXPECT_EQ(dlg.Execute(), !c.refused);
        EXPECT_EQ(stayedOpen, c.refused);
        if (c.refused) {
            EXPECT_EQ(status, QStringLiteral("改行を含むフォルダは設定に保存できません: ") + OneLineName(folder));
            EXPECT_EQ(dlg.Path, folder); // as it was
        } else {
            EXPECT_EQ(dlg.Path, folder);
        }
    }
}

// A folder of many subfolders is listed, sorted and shown while the window
// keeps turning: no turn of its event loop takes long (the rows were sorted
// and made one by one on the window's thread, seconds for 100,000), and Esc
// closes it at once.
TEST(SelectDirDlg, AHugeFolderIsListedWhileTheWindowTurns)
{
    App();
    QTemporaryDir dir;
    const std::string base = platform::ToNativeName(dir.path());
    for (int i = 0; i < kHugeFolder; ++i)
        ASSERT_EQ(::mkdir((base + "/sub" + std::to_string(i)).c_str(), 0700), 0);
    qint64 longest = 0;
    int rows = 0;
    QString twoFirst;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        FolderPickerDialog* dialog = ShownPicker();
        ASSERT_NE(dialog, nullptr);
        CloseIfOpen guard{dialog};
        QElapsedTimer turn;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, turn.restart()); });
        turn.start();
        beat.start();
        WaitIdle(dialog);
        // The view lays the rows out and paints them in later turns.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        beat.stop();
        rows = dialog->ListFolders->model()->rowCount();
        twoFirst = dialog->ListFolders->model()->index(1, 0).data().toString() + u'|'
                 + dialog->ListFolders->model()->index(2, 0).data().toString();
        QTest::keyClick(dialog, Qt::Key_Escape);
        closed = !dialog->isVisible();
    });
    TSelectDirDlg dlg(nullptr);
    dlg.Path = dir.path();
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(rows, kHugeFolder + 1);
    EXPECT_EQ(twoFirst, QStringLiteral("sub0|sub1"));
    EXPECT_TRUE(closed);
    EXPECT_LT(longest, 300) << "the window stood still";
}

// A start that is no folder opens the home folder; OK on a typed path that
// is no folder says so and keeps the picker open; a typed folder is opened
// by Enter and taken by Enter again.
TEST(SelectDirDlg, TypedPathIsTakenOnlyWhenItIsAFolder)
{
    App();
    QTemporaryDir dir;
    QString openedAt;
    QString status;
    bool stayedOpen = false;
    bool listedTyped = false;
    QTimer::singleShot(0, [&] {
        FolderPickerDialog* dialog = OpenPicker();
        ASSERT_NE(dialog, nullptr);
        CloseIfOpen guard{dialog};
        openedAt = dialog->Current();
        dialog->EditPath->setText(dir.path() + QStringLiteral("/missing"));
        dialog->ButtonOk->click();
        WaitIdle(dialog);
        stayedOpen = dialog->isVisible();
        status = dialog->LabelStatus->text();
        // Enter on a typed folder opens it, and on the open folder is OK.
        dialog->EditPath->setText(dir.path() + u'/');
        QTest::keyClick(dialog->EditPath, Qt::Key_Return);
        WaitIdle(dialog);
        listedTyped = dialog->isVisible() && dialog->Current() == dir.path();
        QTest::keyClick(dialog->EditPath, Qt::Key_Return);
        WaitIdle(dialog); // the folder is checked before it is returned
    });
    TSelectDirDlg dlg(nullptr);
    dlg.Path = dir.path() + QStringLiteral("/missing");
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(openedAt, QDir::homePath());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(status, QStringLiteral("フォルダではありません: ") + dir.path() + QStringLiteral("/missing"));
    EXPECT_TRUE(listedTyped);
    EXPECT_EQ(dlg.Path, dir.path());
}

namespace {

// A mount that does not answer, at one path: every look at it (opendir,
// statx) is held until released, or for a few seconds, so that a picker
// that waits for it on the window's thread ends the test late rather than
// never.
class HungPath {
public:
    HungPath()
    {
        // Installed once and left: a look on a thread the picker left
        // behind may still read the hook.
        static const bool installed = [] {
            routes::beforeLook = [](const std::string& path) { Instance().Look(path); };
            return true;
        }();
        (void)installed;
    }
    static HungPath& Instance()
    {
        static HungPath hung;
        return hung;
    }
    void Hold(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        path_ = platform::ToNativeName(path);
        everHeld_ = false;
    }
    void Release()
    {
        {
            const std::lock_guard lock(mutex_);
            path_.clear();
        }
        released_.notify_all();
    }
    bool EverHeld() const { return everHeld_; }
    bool Holding() const { return holding_ > 0; }

private:
    void Look(const std::string& path)
    {
        std::unique_lock lock(mutex_);
        if (path_.empty() || path != path_)
            return;
        ++holding_;
        everHeld_ = true;
        released_.wait_for(lock, std::chrono::seconds(3), [&] { return path_.empty(); });
        --holding_;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::string path_;
    std::atomic<int> holding_{0};
    std::atomic<bool> everHeld_{false};
};

} // namespace

// A look at a mount that never answers holds a thread of the picker, never
// the window: while it hangs, at the folder the picker opens at, at a link
// in the folder listed, or at a folder typed and confirmed, Esc closes the
// picker at once.
TEST(SelectDirDlg, AHungMountNeverHoldsTheWindow)
{
    App();
    HungPath& hung = HungPath::Instance();
    QTemporaryDir dir;
    const QString open = dir.path() + QStringLiteral("/open");
    const QString far = dir.path() + QStringLiteral("/far");
    ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(far));
    ASSERT_TRUE(QFile::link(far, open + QStringLiteral("/link")));
    enum class Act { None, Ok, Enter };
    struct Case {
        const char* what;
        QString start;
        QString hung;
        Act act; // after the start is listed, with the hung path typed
    };
    const Case cases[] = {
        {"the folder it opens at", far, far, Act::None},
        {"a link in the folder listed", open, open + QStringLiteral("/link"), Act::None},
        {"a folder typed, then OK", open, far, Act::Ok},
        {"a folder typed, then Enter", open, far, Act::Enter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.act == Act::None)
            hung.Hold(c.hung);
        bool heldWhenClosed = false;
        bool closed = false;
        QTimer::singleShot(0, [&] {
            FolderPickerDialog* dialog = ShownPicker();
            ASSERT_NE(dialog, nullptr);
            CloseIfOpen guard{dialog};
            if (c.act != Act::None) {
                WaitIdle(dialog);
                hung.Hold(c.hung);
                dialog->EditPath->setText(c.hung);
                if (c.act == Act::Ok)
                    dialog->ButtonOk->click();
                else
                    QTest::keyClick(dialog->EditPath, Qt::Key_Return);
            }
            QElapsedTimer clock;
            clock.start();
            while (!hung.EverHeld() && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::keyClick(dialog, Qt::Key_Escape);
            closed = !dialog->isVisible();
            heldWhenClosed = hung.Holding();
        });
        TSelectDirDlg dlg(nullptr);
        dlg.Path = c.start;
        EXPECT_FALSE(dlg.Execute());
        hung.Release();
        EXPECT_TRUE(hung.EverHeld());
        EXPECT_TRUE(closed);
        EXPECT_TRUE(heldWhenClosed) << "the window waited for the hung look";
        // The thread let go ends on its own.
        QElapsedTimer clock;
        clock.start();
        while (hung.Holding() && clock.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
