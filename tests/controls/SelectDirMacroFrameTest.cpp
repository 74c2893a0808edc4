// The folder-macro frame.
#include "controls/FrameSelectDirMacro.h"
#include "platform/FileOps.h"
#include "tests/foundation/FakeFolderPicker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class SelectDirMacroFrameTest : public QObject {
    Q_OBJECT
private slots:
    void FrameShowsTheExpansionAndKeepsTheMacro_data();
    void FrameShowsTheExpansionAndKeepsTheMacro();
    void FrameReportsEveryChange();
    void FrameBrowseReplacesTheMacroWithThePlainFolder();
    void FrameEnablesItsControlsTogether();
};

// Each row pairs the text given to SetDir with what the label should show. The temporary path gets
// a separator appended if it lacks one, because "$(TEMP)spi" is expected to expand to that folder
// followed directly by "spi".
void SelectDirMacroFrameTest::FrameShowsTheExpansionAndKeepsTheMacro_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QString temp = platform::TempPath();
    if (!temp.endsWith(u'/'))
        temp += u'/';
    QTest::newRow("temp macro") << "$(TEMP)spi" << temp + QStringLiteral("spi");
    QTest::newRow("plain") << "/opt/plugins" << "/opt/plugins";
    // A doubled dollar is shown as one literal "$" and starts no macro.
    QTest::newRow("escaped dollar") << "/a$$b" << "/a$b";
}

void SelectDirMacroFrameTest::FrameShowsTheExpansionAndKeepsTheMacro()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TFrameSelectDirMacro frame;
    frame.SetDir(text);
    QCOMPARE(frame.LabelDir->text(), shown);
    // The label shows the expansion, but GetDir hands back the text exactly as set, with the macro
    // intact.
    QCOMPARE(frame.GetDir(), text);
}

// Every change is reported, even a repeat of the same text. Setting "/x" twice gives two reports,
// typing "y" at the end gives "/xy", and picking the combo's first entry gives "$(VESK)".
void SelectDirMacroFrameTest::FrameReportsEveryChange()
{
    TFrameSelectDirMacro frame;
    QStringList seen;
    frame.OnDirChange = [&](TFrameSelectDirMacro* sender) { seen << sender->GetDir(); };
    frame.SetDir(QStringLiteral("/x"));
    frame.SetDir(QStringLiteral("/x"));
    frame.ComboBoxDir->setFocus();
    // The cursor goes to the end without selecting, so the typed "y" is appended instead of
    // replacing the text.
    frame.ComboBoxDir->lineEdit()->end(false);
    QTest::keyClicks(frame.ComboBoxDir->lineEdit(), QStringLiteral("y"));
    frame.ComboBoxDir->setCurrentIndex(0);
    QCOMPARE(seen, (QStringList{"/x", "/x", "/xy", "$(VESK)"}));
    // After the macro entry is picked, the label holds its expansion and no '$' remains.
    QVERIFY(!frame.LabelDir->text().contains(u'$'));
}

void SelectDirMacroFrameTest::FrameBrowseReplacesTheMacroWithThePlainFolder()
{
    FakePicker picker;
    picker.Chosen = QStringLiteral("/srv/pics");
    // While scope lives, the frame's browse button is answered by picker, whose Seen records how
    // it was called.
    PickerScope scope(&picker);
    TFrameSelectDirMacro frame;
    frame.SetDir(QStringLiteral("$(TEMP)"));
    int fired = 0;
    frame.OnDirChange = [&](TFrameSelectDirMacro*) { ++fired; };
    frame.ButtonRef->click();
    QString temp = platform::TempPath();
    if (!temp.endsWith(u'/'))
        temp += u'/';
    // The picker starts at the macro's expansion with its trailing separator, not at the "$(TEMP)"
    // text.
    QCOMPARE(picker.Seen.Path, temp); // starts at the expanded folder
    QCOMPARE(picker.Seen.Comment, QStringLiteral("ディレクトリを指定してください。"));
    QCOMPARE(frame.GetDir(), QStringLiteral("/srv/pics"));
    QCOMPARE(frame.LabelDir->text(), QStringLiteral("/srv/pics"));
    QVERIFY(fired >= 1);

    // A declined browse still starts at the current folder and leaves the folder unchanged.
    picker.Answer = false;
    frame.ButtonRef->click();
    QCOMPARE(picker.Seen.Path, QStringLiteral("/srv/pics"));
    QCOMPARE(frame.GetDir(), QStringLiteral("/srv/pics"));
}

void SelectDirMacroFrameTest::FrameEnablesItsControlsTogether()
{
    TFrameSelectDirMacro frame;
    frame.SetAllEnabled(false);
    // Disabling covers the frame itself and its title, combo, button and expansion label.
    for (QWidget* w : std::initializer_list<QWidget*>{&frame, frame.LabelTitle, frame.ComboBoxDir, frame.ButtonRef,
                                                      frame.LabelDir})
        QVERIFY(!w->isEnabled());
    frame.SetAllEnabled(true);
    // Only the combo and button are checked after re-enabling.
    QVERIFY(frame.ComboBoxDir->isEnabled() && frame.ButtonRef->isEnabled());
}

QTEST_MAIN(SelectDirMacroFrameTest)
#include "SelectDirMacroFrameTest.moc"
