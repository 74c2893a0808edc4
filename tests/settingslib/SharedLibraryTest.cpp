// libvesk2_conf.so as the program uses it: loaded from the program's folder,
// kept mapped, its entry points bound by name and driven through its
// windows only (the library has its own copies of the program's code, so
// the test reaches it by object names, never by its classes).
#include "SettingsLibTestUtil.h"

#include "foundation/AutoDll.h"
#include "foundation/ModalResult.h"
#include "platform/Exception.h"
#include "platform/OpenFolder.h"
#include "settingslib/ConfExports.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The VESK2_BIN_DIR environment variable takes precedence; otherwise the library is looked for in
// the test executable's own folder.
QString BinDir()
{
    return qEnvironmentVariable("VESK2_BIN_DIR", QCoreApplication::applicationDirPath());
}

// Looks a widget up by object name among all descendants. When it is missing, it logs a warning
// and returns null, which the caller's QVERIFY then reports.
template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}

} // namespace

class SharedLibraryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void keyConfigCapturesBindsAndSaves()
    {
        const QString keyFile = dir.filePath(QStringLiteral("vesk2.key"));
        const QString commandList = dir.filePath(QStringLiteral("tmp/KeyConfig.ini"));
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        // The command list is written with a single entry, ActionCopy in category File with code
        // 0x0043.
        WriteCommandListForKeyDialog(platform::OpenFolder(dir.filePath(QStringLiteral("tmp")), false),
                                     QStringLiteral("KeyConfig.ini"),
                                     {ActionEntry{true, QStringLiteral("ActionCopy"), QStringLiteral("コピー"),
                                                  QStringLiteral("copy"), QStringLiteral("File"), 0x0043, {}}});
        // A shown parent window is passed to KeyConfig, as the program itself would do.
        QWidget host;
        host.resize(800, 600);
        host.show();

        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), BinDir(), true, true);
        // The entry point is bound by its exported name and cast to the signature declared in
        // ConfExports.h.
        auto keyConfig = reinterpret_cast<ConfKeyConfigProc>(dll.GetProc("KeyConfig"));

        QString captured;
        OnNextModal([&captured](QDialog* editor) {
            auto* list = Child<QTreeWidget>(editor, "ListViewKeyBind");
            QVERIFY(list);
            // Row 0 is the category row, so the command is row 1; column 0 holds its caption
            // "コピー".
            QTreeWidgetItem* row = list->topLevelItem(1);
            QVERIFY(row);
            QCOMPARE(row->text(0), QStringLiteral("コピー"));
            list->setCurrentItem(row);
            // The set-key handler is armed before the double click below, with the editor as the
            // parent it expects.
            OnNextModal(
                [&captured](QDialog* setKey) {
                    auto* field = Child<QLineEdit>(setKey, "HotKey1");
                    QVERIFY(field);
                    field->setFocus();
                    // Ctrl+B is captured and the field's own text reads "Ctrl+B".
                    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
                    captured = field->text();
                    Child<QPushButton>(setKey, "ButtonOk")->click();
                },
                editor);
            const QRect cell = list->visualItemRect(row);
            // A single click selects the row and the double click opens the set-key dialog,
            // because the library's classes cannot be called from here.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            // Column 3 holds the codes, and Ctrl+B is stored as 0x4042.
            QCOMPARE(row->text(3), QStringLiteral("0x4042"));
            Child<QPushButton>(editor, "ButtonOk")->click();
        });
        const std::u16string key = keyFile.toStdU16String();
        const std::u16string list = commandList.toStdU16String();
        // The UTF-16 strings live in key and list for the whole call. KeyConfig returns 1 after
        // OK, and the file is then saved with mode 0600.
        QCOMPARE(keyConfig(&host, key.c_str(), list.c_str()), 1);
        QCOMPARE(captured, QStringLiteral("Ctrl+B"));
        QCOMPARE(TConfigKey(keyFile).ReadKey(QStringLiteral("ActionCopy")), QStringLiteral("0x4042"));
        QCOMPARE(FileMode(keyFile), 0600u);
    }

    void failuresInsideTheLibraryStayInside()
    {
        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), BinDir(), true, true);
        auto config = reinterpret_cast<ConfConfigProc>(dll.GetProc("Config"));
        auto showKeyBind = reinterpret_cast<ConfShowKeyBindProc>(dll.GetProc("ShowKeyBind"));

        // The settings file cannot be read: the library's own error box,
        // then 0 and the page index untouched.
        QString shown;
        OnNextModal([&shown](QDialog* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            shown = message->text();
            box->done(QMessageBox::Ok);
        });
        // The page index starts at 6 so that any write to it by a failed call would show.
        int page = 6;
        const std::u16string folder = dir.path().toStdU16String();
        // Declares the warning the library must log. If it is missing the test fails, and when it
        // comes it is not printed as unexpected output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^vesk2_conf: Config: ")));
        // The temporary folder cannot serve as the settings file, so Config shows its error box,
        // returns 0 and leaves page at 6.
        QCOMPARE(config(nullptr, folder.c_str(), &page), 0);
        QCOMPARE(page, 6);
        QVERIFY(!shown.isEmpty());

        OnNextModal([](QDialog* list) { list->reject(); });
        // With a null parent and no records the list still opens, and rejecting it makes
        // ShowKeyBind return mr::Cancel.
        QCOMPARE(showKeyBind(nullptr, nullptr, 0), int(mr::Cancel));
    }

    void onlyTheEntryPointsAreExported()
    {
        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), BinDir(), true, true);
        QVERIFY(dll.GetProc("Config"));
        QVERIFY(dll.GetProc("KeyConfig"));
        QVERIFY(dll.GetProc("ShowKeyBind"));
        // The library's copies of the program's code stay private to it.
        QVERIFY_THROWS_EXCEPTION(OsError, dll.GetProc("_Z9Questionsv"));
        QVERIFY_THROWS_EXCEPTION(OsError, dll.GetProc("_Z7Config1v"));
    }
};

QTEST_MAIN(SharedLibraryTest)
#include "SharedLibraryTest.moc"
