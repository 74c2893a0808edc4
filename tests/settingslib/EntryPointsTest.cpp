// The settings library's entry points called directly (linked from the
// library's objects, so the test's fakes reach them), the placement and
// enabling routines, and the user-command shortcut carrying.
#include "SettingsLibTestUtil.h"

#include "foundation/ModalResult.h"
#include "settingslib/ConfExports.h"
#include "settingslib/FormPlacement.h"
#include "settingslib/UnitConfig.h"
#include "settingslib/UnitKeyBind.h"
#include "settingslib/UnitKeyConfig.h"
#include "settingslib/UserCommandKeys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class EntryPointsTest : public QObject {
    Q_OBJECT

private:
    // Every slot's files live in this one temporary folder, which is removed with the test object;
    // init clears the settings and key files before each run so no slot sees another's writes.
    QTemporaryDir dir;
    QString Ini() const { return dir.filePath(QStringLiteral("vesk2.ini")); }
    QString KeyFile() const { return dir.filePath(QStringLiteral("vesk2.key")); }
    QString CommandList() const { return dir.filePath(QStringLiteral("KeyConfig.ini")); }
    // The library's entry points take UTF-16 C strings, so callers keep the returned
    // std::u16string in a named variable while its c_str() is passed.
    std::u16string U16(const QString& s) const { return s.toStdU16String(); }

private slots:
    // Qt Test calls init before every test function and every data row; only the settings and key
    // files are removed here.
    void init()
    {
        QFile::remove(Ini());
        QFile::remove(KeyFile());
    }

    // pageIn is the index passed in, shown the page the form opens on, pageOut the index written
    // back; -1 and 11 both open on page 0. After OK the page left open (5) comes back and the
    // result is 1, or 0x81 when the form requires a restart; Cancel gives 0 and leaves the index
    // as passed.
    void configOpensOnThePageAndReportsTheLastOne_data()
    {
        QTest::addColumn<int>("pageIn");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("reboot");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("pageOut");
        QTest::newRow("fourth page, OK") << 3 << 3 << true << false << 1 << 5;
        QTest::newRow("restart needed") << 0 << 0 << true << true << 0x81 << 5;
        QTest::newRow("below range") << -1 << 0 << true << false << 1 << 5;
        QTest::newRow("above range") << 11 << 0 << true << false << 1 << 5;
        QTest::newRow("cancel keeps the index") << 3 << 3 << false << false << 0 << 3;
    }
    void configOpensOnThePageAndReportsTheLastOne()
    {
        QFETCH(int, pageIn);
        QFETCH(int, shown);
        QFETCH(bool, ok);
        QFETCH(bool, reboot);
        QFETCH(int, result);
        QFETCH(int, pageOut);
        FakeQuestions questions;
        QWidget host;
        host.setGeometry(100, 50, 900, 700);
        host.show();
        int opened = -1;
        // The callback gets the dialog Config shows. It records the opening page, checks the 11
        // pages, moves to page 5, sets the restart flag and closes through OK or Cancel, so Config
        // has returned by the next line.
        OnNextModal([&](QDialog* d) {
            auto* form = qobject_cast<TFormConfig*>(d);
            QVERIFY(form);
            opened = form->PageControl1->currentIndex();
            QCOMPARE(form->PageControl1->count(), 11);
            form->PageControl1->setCurrentIndex(5);
            form->RequireReboot = reboot;
            (ok ? form->ButtonOk : form->ButtonCancel)->click();
        });
        int page = pageIn;
        const std::u16string ini = U16(Ini());
        // Config both reads and overwrites the page index through the pointer.
        QCOMPARE(Config(&host, ini.c_str(), &page), result);
        QCOMPARE(opened, shown);
        QCOMPARE(page, pageOut);
        // Only OK writes the file, owner-only.
        QCOMPARE(QFile::exists(Ini()), ok);
        if (ok)
            QCOMPARE(FileMode(Ini()), 0600u);
        // None of these paths may ask the user anything.
        QVERIFY(questions.Asked.isEmpty());
    }

    void configThatCannotReadItsFileReportsAndReturnsZero()
    {
        FakeQuestions questions;
        int page = 4;
        // A folder where the settings file should be: the store cannot read it.
        const std::u16string ini = U16(dir.path());
        // Declaring the expected warning keeps the failure from being treated as an unexpected
        // message; the same failure is also shown as a single error question.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^vesk2_conf: Config: ")));
        QCOMPARE(Config(nullptr, ini.c_str(), &page), 0);
        // A failed read leaves the caller's page index as it was.
        QCOMPARE(page, 4);
        QCOMPARE(questions.Asked.size(), 1);
        QCOMPARE(questions.Asked.first().Icon, MsgIcon::Error);
    }

    void keyConfigResultsAndFailures()
    {
        FakeQuestions questions;
        // ActionA's last field is 0x0041 and ActionB's is empty, while the key file binds ActionA
        // to 0x0042.
        WriteKeyBindList(CommandList(), {{QStringLiteral("ActionA"), QStringLiteral("A"), QString(),
                                          QStringLiteral("C"), QStringLiteral("0x0041")},
                                         {QStringLiteral("ActionB"), QStringLiteral("B"), QString(),
                                          QStringLiteral("C"), QString()}});
        WriteAll(KeyFile(), "[KeyBind]\r\nActionA=0x0042\r\n");
        const QByteArray before = ReadAll(KeyFile());
        const std::u16string key = U16(KeyFile());
        const std::u16string list = U16(CommandList());

        // Cancel returns 0 and the key file stays byte-for-byte unchanged.
        OnNextModal([](QDialog* d) { qobject_cast<TFormKeyConfig*>(d)->ButtonCancel->click(); });
        QCOMPARE(KeyConfig(nullptr, key.c_str(), list.c_str()), 0);
        QCOMPARE(ReadAll(KeyFile()), before);

        // ActionB has no shortcut: its key is deleted, which needs a restart.
        OnNextModal([](QDialog* d) { qobject_cast<TFormKeyConfig*>(d)->ButtonOk->click(); });
        // After OK, ActionA holds 0x0041 from the command list, not the file's 0x0042.
        QCOMPARE(KeyConfig(nullptr, key.c_str(), list.c_str()), 0x81);
        QCOMPARE(TConfigKey(KeyFile()).ReadKey(QStringLiteral("ActionA")), QStringLiteral("0x0041"));

        // With the folder given as the key file, KeyConfig returns 0 and only logs a warning;
        // unlike Config, no question is asked.
        const std::u16string folder = U16(dir.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^vesk2_conf: KeyConfig: ")));
        QCOMPARE(KeyConfig(nullptr, folder.c_str(), list.c_str()), 0);
        QVERIFY(questions.Asked.isEmpty());
    }

    void showKeyBindCopiesTheRecordsAndReturnsTheModalResult()
    {
        // The count of 3 includes the all-null record. With these records, the list puts each
        // group as a "[category]" row before its commands. The all-null record gives an empty "[]"
        // group with an empty row, and the Internal record is not listed.
        const ConfKeyBindRecord records[] = {
            {u"ActionA", u"開く", u"ファイルを開く", u"ファイル", u"Enter"},
            {u"ActionI", u"内部", nullptr, u"Internal", nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        QStringList rows;
        OnNextModal([&rows](QDialog* d) {
            rows = RowTexts(qobject_cast<TFormKeyBind*>(d)->ListViewKeyBind);
            d->reject();
        });
        // reject ends the modal loop with mr::Cancel.
        QCOMPARE(ShowKeyBind(nullptr, records, 3), int(mr::Cancel));
        QCOMPARE(rows, QStringList({"[]", "", "[ファイル]", "開く|Enter|ファイルを開く"}));
        OnNextModal([&rows](QDialog* d) {
            rows = RowTexts(qobject_cast<TFormKeyBind*>(d)->ListViewKeyBind);
            d->close();
        });
        // A negative count shows an empty list, and closing the window also yields mr::Cancel.
        QCOMPARE(ShowKeyBind(nullptr, records, -1), int(mr::Cancel));
        QVERIFY(rows.isEmpty());
    }

    // Position 7 centres on window A, 6 on window B, and 0 and 4 leave the form at its designed
    // (7, 8). On A (100, 50, 801×601), a 400×300 form goes to 100+(801-400)/2 = 300 and
    // 50+(601-300)/2 = 200. On B the offsets are negative: (300-400)/2 = -50 and (201-300)/2 =
    // -49, truncated toward zero.
    void centersOnTheChosenWindow_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("withWindowA");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("on window A") << 7 << true << QPoint(300, 200);
        QTest::newRow("on window B") << 6 << true << QPoint(1000 + (300 - 400) / 2, 10 + (201 - 300) / 2);
        QTest::newRow("designed") << 0 << true << QPoint(7, 8);
        QTest::newRow("screen centre is not acted on") << 4 << true << QPoint(7, 8);
        // When window A is absent, position 7 leaves the form where it was.
        QTest::newRow("no window A") << 7 << false << QPoint(7, 8);
        // A window smaller than the form near the screen's corner: the form
        // stays on the screen.
        QTest::newRow("kept on the screen") << 7 << true << QPoint(0, 0);
    }
    void centersOnTheChosenWindow()
    {
        QFETCH(int, position);
        QFETCH(bool, withWindowA);
        QFETCH(QPoint, expected);
        QWidget a;
        // Only the last row shrinks window A; every other row uses the larger geometry.
        if (QByteArray(QTest::currentDataTag()) == "kept on the screen")
            a.setGeometry(0, 0, 200, 100);
        else
            a.setGeometry(100, 50, 801, 601);
        QWidget b;
        b.setGeometry(1000, 10, 300, 201);
        QWidget form;
        form.setGeometry(7, 8, 400, 300);
        CenterFormOnWindow(withWindowA ? &a : nullptr, &b, &form, position);
        QCOMPARE(form.pos(), expected);
        // Placement moves the form but never resizes it.
        QCOMPARE(form.size(), QSize(400, 300));
    }

    void enablesWholeGroups()
    {
        QGroupBox group;
        auto* check = new QCheckBox(&group);
        auto* panel = new QWidget(&group);
        auto* inner = new QLineEdit(panel);
        auto* layout = new QVBoxLayout(&group);
        layout->addWidget(check);
        layout->addWidget(panel);
        // The group, a direct child, a nested panel and a control inside that panel.
        const std::initializer_list<QWidget*> all{&group, check, panel, inner};
        // Every control is switched itself, not only through its parent.
        SetControlsEnabled(&group, false);
        for (QWidget* w : all)
            QVERIFY(w->testAttribute(Qt::WA_ForceDisabled) && !w->isEnabled());
        // So a control disabled on its own comes back with its group.
        inner->setEnabled(false);
        // inner comes back enabled although it had been disabled separately.
        SetControlsEnabled(&group, true);
        for (QWidget* w : all)
            QVERIFY(w->isEnabled());
    }

    // oldNames gives, for each user command in its new order, the name it had before, or an empty
    // string for a new one. expected lists the sorted KeyBind lines after carrying, and changed is
    // the return value.
    void renumberedUserCommandsKeepTheirShortcuts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("oldNames");
        QTest::addColumn<QStringList>("expected"); // KeyBind lines after
        QTest::addColumn<bool>("changed");
        const QByteArray three = "[KeyBind]\r\nActionCopy=0x0043\r\nActionUser0=0x0070\r\nActionUser1=0x0071\r\n"
                                 "ActionUser2=0x0072\r\n";
        // New slot 0 was ActionUser1 and takes 0x0071, and slot 1 takes ActionUser2's 0x0072. The
        // third key disappears, while ActionCopy is untouched.
        QTest::newRow("first deleted") << three << QStringList{"ActionUser1", "ActionUser2"}
                                       << QStringList{"ActionCopy=0x0043", "ActionUser0=0x0071", "ActionUser1=0x0072"}
                                       << true;
        // Slot 0 takes ActionUser2's 0x0072, slot 1 ActionUser0's 0x0070 and slot 2 ActionUser1's
        // 0x0071. The new fourth command gets no line.
        QTest::newRow("moved up, new at the end")
            << three << QStringList{"ActionUser2", "ActionUser0", "ActionUser1", ""}
            << QStringList{"ActionCopy=0x0043", "ActionUser0=0x0072", "ActionUser1=0x0070", "ActionUser2=0x0071"}
            << true;
        // The lowercase key is still found under "ActionUser9", and the numbers 7 and 9 close up
        // to 0 and 1.
        QTest::newRow("gaps closed") << QByteArray("[KeyBind]\r\nActionUser7=0x0077\r\nactionuser9=0x0079\r\n")
                                     << QStringList{"ActionUser7", "ActionUser9"}
                                     << QStringList{"ActionUser0=0x0077", "ActionUser1=0x0079"} << true;
        // The same names in the same order return false and leave the lines as they were.
        QTest::newRow("unchanged") << three << QStringList{"ActionUser0", "ActionUser1", "ActionUser2"}
                                   << QStringList{"ActionCopy=0x0043", "ActionUser0=0x0070", "ActionUser1=0x0071",
                                                  "ActionUser2=0x0072"}
                                   << false;
        // An empty list removes every user-command key but leaves other bindings.
        QTest::newRow("all deleted") << three << QStringList{} << QStringList{"ActionCopy=0x0043"} << true;
    }
    void renumberedUserCommandsKeepTheirShortcuts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, oldNames);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        WriteAll(KeyFile(), file);
        TConfigKey keys(KeyFile());
        // The carrying is done on the keys object, and the lines are read back from that same
        // object.
        QCOMPARE(CarryUserCommandShortCuts(keys, oldNames), changed);
        QStringList lines;
        keys.ReadSectionValues(QStringLiteral("KeyBind"), lines);
        // The lines are sorted so the comparison does not depend on the order the section holds
        // them in.
        lines.sort();
        QCOMPARE(lines, expected);
    }
};

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(EntryPointsTest)
#include "EntryPointsTest.moc"
