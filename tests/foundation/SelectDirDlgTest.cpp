#include "foundation/widgets/SelectDirDlg.h"
#include "tests/foundation/FakeFolderPicker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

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

// The platform's dialog, driven as a user would: it opens at Path, shows the
// caption and comment, and OK on another folder returns that folder.
TEST(SelectDirDlg, PlatformDialogOpensAtPathAndReturnsTheChosenFolder)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = dir.path() + QStringLiteral("/sub");

    QString title;
    QString openedAt;
    bool commentShown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                    dialog = d;
        }
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        openedAt = dialog->directory().absolutePath();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            commentShown |= label->text() == QStringLiteral("保存先を選んでください");
        dialog->selectFile(sub);
        static_cast<QDialog*>(dialog)->accept(); // as the OK button does
    });
    TSelectDirDlg dlg(nullptr);
    dlg.Title = QStringLiteral("フォルダの選択");
    dlg.Comment = QStringLiteral("保存先を選んでください");
    dlg.Path = dir.path();
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(title, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(openedAt, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(commentShown);
    EXPECT_EQ(dlg.Path, sub);

    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.Path, sub);
}
