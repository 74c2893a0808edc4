// The key dialogs of the settings library, driven as a person would: the
// shortcut capture dialog, the key-binding editor writing the key file, and
// the key list with its two saved forms.
#include "SettingsLibTestUtil.h"

#include "controls/LabeledEdit.h"
#include "foundation/ModalResult.h"
#include "settingslib/HotKeyEdit.h"
#include "settingslib/KeyBindListFile.h"
#include "settingslib/UnitKeyBind.h"
#include "settingslib/UnitKeyConfig.h"
#include "settingslib/UnitSetKey.h"

#include <QFontMetrics>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds one command record: the action name, a caption that defaults to the name plus "の概要" (so
// "ActionB1" becomes "ActionB1の概要"), a hint "hint of " plus the name, the category and the key
// text. The expected row texts in the tests below are built from these defaults.
TKeyBind Command(const char* action, const char* category, const char* keys, const char* caption = nullptr)
{
    const QString name = QString::fromUtf8(action);
    return {name, caption ? QString::fromUtf8(caption) : name + QStringLiteral("の概要"),
            QStringLiteral("hint of ") + name, QString::fromUtf8(category), QString::fromUtf8(keys)};
}

// Without Qt::MatchRecursive, findItems searches only top-level items, and both category rows and
// command rows are top-level here. The match is exact on column 0 and the first hit is returned;
// with no hit the result is null, so callers check it before use.
QTreeWidgetItem* RowOf(QTreeWidget* list, const QString& caption)
{
    const auto found = list->findItems(caption, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Qt Test runs every private slot in turn on one instance, so the temporary folder and the files
// in it outlive each test function.
class KeyDialogsTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object; every key file and command list of every test sits under
    // it.
    QTemporaryDir dir;
    QString KeyFile() const { return dir.filePath(QStringLiteral("vesk2.key")); }
    // The command list sits in a "tmp" subfolder that init creates, so writing it never fails for
    // a missing folder.
    QString CommandList() const { return dir.filePath(QStringLiteral("tmp/KeyConfig.ini")); }

private slots:
    // Qt Test calls init before every test function and before every data row, so each case starts
    // with no key file and no command list left from an earlier one. mkpath does nothing when the
    // folder already exists.
    void init()
    {
        QFile::remove(KeyFile());
        QFile::remove(CommandList());
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    }

    // Each row pairs one key press with the code the capture field must then hold and the text
    // LabeledEdit1 must show: "0x" followed by four upper-case hex digits.
    void captureShowsAndTakesCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        // As this row shows, Ctrl+A is stored as 0x4041.
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 0x4041 << "0x4041";
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << 0x2074 << "0x2074";
        // The dialog's own mnemonics (Alt+O is "&OK") do not take it.
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << 0x804F << "0x804F";
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0x400D << "0x400D";
        // The keypad flag gives its own code, 0x0065, rather than being treated as a modifier that
        // is ignored.
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 0x0065 << "0x0065";
        // Space empties the field: the code drops from the preset 0x0070 to 0, shown as "0x0000".
        QTest::newRow("Space clears") << int(Qt::Key_Space) << 0 << 0 << "0x0000";
    }
    // Each row starts from 0x0070, so the "Space clears" row proves a real change. The key press
    // alone must update LabeledEdit1, with no explicit HotKey1Change call.
    void captureShowsAndTakesCodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        QFETCH(QString, shown);
        TFormSetKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.HotKey1->SetHotKey(0x0070);
        dialog.HotKey1->setFocus();
        QTest::keyClick(dialog.HotKey1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The dialog is still open, so neither the Alt+O mnemonic nor Ctrl+Enter reached a button.
        QCOMPARE(dialog.isVisible(), true);
        QCOMPARE(int(dialog.HotKey1->HotKey()), code);
        QCOMPARE(dialog.LabeledEdit1->text(), shown);
        // A modifier alone changes nothing.
        QTest::keyClick(dialog.HotKey1, Qt::Key_Shift, Qt::ShiftModifier);
        // The code captured by the first press survives the lone Shift press.
        QCOMPARE(int(dialog.HotKey1->HotKey()), code);
    }

    // Checks layout only. The word-wrapped Label1 gets exactly the height its width needs. Every
    // field gets at least its size-hint height and lies wholly inside the dialog, so nothing is
    // clipped.
    void captureDialogGivesEveryFieldItsHeight()
    {
        TFormSetKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Label1->height(), dialog.Label1->heightForWidth(dialog.Label1->width()));
        // Each pointer is cast to QWidget* so that the braced list has a single element type.
        for (QWidget* field : {static_cast<QWidget*>(dialog.HotKey1), static_cast<QWidget*>(dialog.LabeledEdit1->Edit),
                               static_cast<QWidget*>(dialog.HotKey2), static_cast<QWidget*>(dialog.HotKey3),
                               static_cast<QWidget*>(dialog.HotKey4), static_cast<QWidget*>(dialog.ButtonOk)}) {
            // On failure the message names the field and the height it actually got.
            QVERIFY2(field->height() >= field->sizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2 px").arg(field->objectName()).arg(field->height())));
            // mapTo turns the field's top-left corner into dialog coordinates; containing the
            // whole rectangle means no part of the field falls outside the dialog.
            QVERIFY(dialog.rect().contains(QRect(field->mapTo(&dialog, QPoint(0, 0)), field->size())));
        }
    }

    // The typed text is parsed as decimal or as 0x-prefixed hex. Anything unparsable leaves the
    // preset 0x0070 in place and raises one message box about an integer ("整数").
    void typedCodeSetsThePrimary_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reported");
        QTest::newRow("decimal") << "93" << 0x5D << false;
        QTest::newRow("hex") << "0x005d" << 0x5D << false;
        // Only the low 16 bits are kept: 0x1C041 & 0xFFFF = 0xC041.
        QTest::newRow("high bits cut") << "0x1C041" << 0xC041 << false;
        QTest::newRow("empty") << "" << 0x0070 << true;
        QTest::newRow("not a number") << "abc" << 0x0070 << true;
    }
    // FakeQuestions is created before the dialog so that any message box the dialog raises is
    // recorded in Asked.
    void typedCodeSetsThePrimary()
    {
        QFETCH(QString, typed);
        QFETCH(int, code);
        QFETCH(bool, reported);
        FakeQuestions questions;
        TFormSetKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.HotKey1->SetHotKey(0x0070);
        // SetHotKey is followed by HotKey1Change so that the text box starts out showing the
        // preset code.
        dialog.HotKey1Change();
        QLineEdit* edit = dialog.LabeledEdit1->Edit;
        edit->setFocus();
        // Select-all followed by Backspace empties the box, so the typed text replaces the old
        // code instead of being added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Tab); // leaves the box: editing ends
        QCOMPARE(int(dialog.HotKey1->HotKey()), code);
        // Exactly one question for bad input and none for good input, so a valid value raises no
        // message.
        QCOMPARE(questions.Asked.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY(questions.Asked.first().Text.contains(QStringLiteral("整数")));
    }

    // The command list is written out of category order, with an empty TKeyBind{} and an
    // unparsable key text among the entries.
    void editorGroupsCommandsByCategory()
    {
        WriteKeyBindList(CommandList(), {Command("ActionB1", "B", "0x0071"), Command("ActionEmpty", "A", ""),
                                         TKeyBind{}, Command("ActionB2", "B", "0x4041,0x0070"),
                                         Command("ActionA1", "A", "abc")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        // Categories come out sorted, A before B, each as a bare "[name]" row. Commands keep their
        // list order within a category. The empty record gives no row. Columns are caption,
        // action, key text, codes and hint, so "0x4041,0x0070" shows as "Ctrl+A,F1" and "abc"
        // shows no key text.
        QCOMPARE(RowTexts(form.ListViewKeyBind),
                 QStringList({"[A]", "ActionEmptyの概要|ActionEmpty|||hint of ActionEmpty",
                              "ActionA1の概要|ActionA1||abc|hint of ActionA1", "[B]",
                              "ActionB1の概要|ActionB1|F2|0x0071|hint of ActionB1",
                              "ActionB2の概要|ActionB2|Ctrl+A,F1|0x4041,0x0070|hint of ActionB2"}));

        // A category row, or no selection, opens nothing.
        NoModalGuard guard;
        // Item 0 is the "[A]" category row, not a command.
        form.ListViewKeyBind->setCurrentItem(form.ListViewKeyBind->topLevelItem(0));
        form.ListViewKeyBindDblClick();
        form.ListViewKeyBind->clearSelection();
        form.ListViewKeyBindDblClick();
        // The guard would have closed any modal dialog and recorded its name, so an empty Closed
        // list means neither double click opened one.
        QVERIFY(guard.Closed.isEmpty());
    }

    void editorCapturesBindsAndSaves()
    {
        // The key file holds an entry for a command absent from the list, an empty ActionB1 and a
        // second section. The test checks later that all of them survive the save.
        WriteAll(KeyFile(), "[KeyBind]\r\nActionOther=0x0041\r\nActionB1=\r\n[Extra]\r\nx=1\r\n");
        WriteKeyBindList(CommandList(),
                         {Command("ActionB1", "B", "0x0071"), Command("ActionB2", "B", "0x4041,0x0070", "二番")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        form.show();
        // The row is found by its custom caption "二番", not by its action name.
        QTreeWidgetItem* row = RowOf(form.ListViewKeyBind, QStringLiteral("二番"));
        QVERIFY(row);
        form.ListViewKeyBind->setCurrentItem(row);

        // Clearing the primary makes the second shortcut the primary.
        QString title;
        // The lambda drives the set-key dialog that the double click below opens, with the form as
        // its parent.
        OnNextModal(
            [&title](QDialog* d) {
                auto* setKey = qobject_cast<TFormSetKey*>(d);
                QVERIFY(setKey);
                title = setKey->windowTitle();
                // The primary code 0x4041 is shown in LabeledEdit1, and the second shortcut 0x0070
                // is loaded into HotKey2.
                QCOMPARE(setKey->LabeledEdit1->text(), QStringLiteral("0x4041"));
                QCOMPARE(int(setKey->HotKey2->HotKey()), 0x0070);
                // Space empties HotKey1, and Shift+F9 goes into HotKey3 while HotKey2 keeps
                // 0x0070. On OK the empty slot is dropped, giving "0x0070,0x2078", which shows as
                // "F1,Shift+F9".
                QTest::keyClick(setKey->HotKey1, Qt::Key_Space);
                QTest::keyClick(setKey->HotKey3, Qt::Key_F9, Qt::ShiftModifier);
                setKey->ButtonOk->click();
            },
            &form);
        form.ListViewKeyBindDblClick();
        // The title is "Key設定: " followed by the row's caption.
        QCOMPARE(title, QStringLiteral("Key設定: 二番"));
        QCOMPARE(row->text(TFormKeyConfig::ColKeyCodes), QStringLiteral("0x0070,0x2078"));
        QCOMPARE(row->text(TFormKeyConfig::ColKeyText), QStringLiteral("F1,Shift+F9"));

        // ButtonOkClick returns true once the file is written. FRequireReboot stays false here;
        // contrast editorResetsToBuiltInBindings, where it is set.
        QVERIFY(form.ButtonOkClick());
        QVERIFY(!form.FRequireReboot);
        const TConfigKey back(KeyFile());
        QCOMPARE(back.ReadKey(QStringLiteral("ActionB2")), QStringLiteral("0x0070,0x2078"));
        // Written also where it equals the built-in binding.
        QCOMPARE(back.ReadKey(QStringLiteral("ActionB1")), QStringLiteral("0x0071"));
        // An entry with no row in the list is written back unchanged, and so is the other section.
        QCOMPARE(back.ReadKey(QStringLiteral("ActionOther")), QStringLiteral("0x0041"));
        QCOMPARE(back.ReadString(QStringLiteral("Extra"), QStringLiteral("x"), QString()), QStringLiteral("1"));
        // The saved file has permission bits 0600, which means read and write for the owner only.
        QCOMPARE(FileMode(KeyFile()), 0600u);
    }

    // A key given that another command holds is told with the command that
    // loses it: the later one in the main program's action list, whatever
    // the order of the rows on screen. The key is kept as given.
    void editorTellsWhichCommandLosesASharedKey_data()
    {
        // Each row edits one command by adding a key in HotKey2. "codes" is what that command
        // saves, and "told" is the one expected message, or empty for none.
        QTest::addColumn<QString>("edited");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("told");
        // テンポラリ is first in the list and takes Ctrl+N from 新しいタブ, which is later in the list. The
        // message says the key runs テンポラリ and is lost to 新しいタブ, and テンポラリ saves 0x0060 followed by
        // 0x404E.
        QTest::newRow("earlier command takes a later one's key")
            << "テンポラリ(&T)" << int(Qt::Key_N) << int(Qt::ControlModifier) << "0x0060,0x404E"
            << "Ctrl+N は「新しいタブ(&N)」にも割り当てられています。このキーでは「テンポラリ(&T)」が実行され、"
               "「新しいタブ(&N)」では使えません。";
        // その他 is last in the list and takes Num0 from テンポラリ. テンポラリ still runs the key and その他 is
        // told it loses it, yet その他 still saves 0x0060 as given.
        QTest::newRow("later command takes an earlier one's key")
            << "その他" << int(Qt::Key_0) << int(Qt::KeypadModifier) << "0x0041,0x0060"
            << "Num0 は「テンポラリ(&T)」にも割り当てられています。このキーでは「テンポラリ(&T)」が実行され、"
               "「その他」では使えません。";
        // F7 is held by no command, so nothing is asked and the key is simply appended.
        QTest::newRow("a key nobody holds") << "その他" << int(Qt::Key_F7) << 0 << "0x0041,0x0076" << QString();
    }
    void editorTellsWhichCommandLosesASharedKey()
    {
        QFETCH(QString, edited);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, codes);
        QFETCH(QString, told);
        // In list order; the category "Path" puts the first command last on screen.
        WriteKeyBindList(CommandList(), {Command("ActionChTemp", "Path", "0x0060", "テンポラリ(&T)"),
                                         Command("ActionNewTab", "File", "0x404E", "新しいタブ(&N)"),
                                         Command("ActionOther", "File", "0x0041", "その他")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        form.show();
        FakeQuestions questions;
        // テンポラリ's "Path" category sorts after "File", so its row is last on screen although it is
        // first in the list.
        QTreeWidgetItem* row = RowOf(form.ListViewKeyBind, edited);
        QVERIFY(row);
        form.ListViewKeyBind->setCurrentItem(row);
        OnNextModal(
            [&](QDialog* d) {
                auto* setKey = qobject_cast<TFormSetKey*>(d);
                // The new key goes into the second field, leaving each command's primary code
                // unchanged.
                QTest::keyClick(setKey->HotKey2, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                setKey->ButtonOk->click();
            },
            &form);
        form.ListViewKeyBindDblClick();
        QStringList texts;
        for (const AskedBox& box : questions.Asked)
            texts << box.Text;
        // The list of texts is compared as a whole, so an extra or repeated message also fails the
        // test.
        QCOMPARE(texts, told.isEmpty() ? QStringList() : QStringList{told});
        QVERIFY(form.ButtonOkClick());
        // The edited command's codes are read back from the saved file by the action name in the
        // row.
        QCOMPARE(TConfigKey(KeyFile()).ReadKey(row->text(TFormKeyConfig::ColActionName)), codes);
    }

    // The command has five codes, but the set-key dialog has only four fields, HotKey1 to HotKey4.
    void editorShowsFourOfFiveAndKeepsThemOnCancel()
    {
        WriteKeyBindList(CommandList(), {Command("ActionMany", "A", "0x0070,0x0071,0x0072,0x0073,0x0074")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        form.show();
        // Item 0 is the category row "[A]", so the command is item 1. The list itself shows all
        // five keys.
        QTreeWidgetItem* row = form.ListViewKeyBind->topLevelItem(1);
        QCOMPARE(row->text(TFormKeyConfig::ColKeyText), QStringLiteral("F1,F2,F3,F4,F5"));
        form.ListViewKeyBind->setCurrentItem(row);
        // Cancel leaves the row's codes untouched, fifth code included.
        OnNextModal([](QDialog* d) { qobject_cast<TFormSetKey*>(d)->ButtonCancel->click(); }, &form);
        form.ListViewKeyBindDblClick();
        QCOMPARE(row->text(TFormKeyConfig::ColKeyCodes), QStringLiteral("0x0070,0x0071,0x0072,0x0073,0x0074"));
        int fourth = 0;
        OnNextModal(
            [&fourth](QDialog* d) {
                auto* setKey = qobject_cast<TFormSetKey*>(d);
                fourth = setKey->HotKey4->HotKey();
                setKey->ButtonOk->click();
            },
            &form);
        // Pressing OK without any change rebuilds the codes from the four fields, so 0x0074 is
        // dropped and the fourth field holds 0x0073.
        form.ListViewKeyBindDblClick();
        QCOMPARE(fourth, 0x0073);
        QCOMPARE(row->text(TFormKeyConfig::ColKeyCodes), QStringLiteral("0x0070,0x0071,0x0072,0x0073"));
    }

    void editorResetsToBuiltInBindings_data()
    {
        QTest::addColumn<bool>("resetAll");
        QTest::addColumn<QStringList>("left");
        // The rows' codes are what gets written. ActionGone's row holds no codes, so its file
        // entry 0x0042 goes. ActionKept is written again as 0x0043. ActionOther has no row and
        // stays.
        QTest::newRow("empty list resets one") << false << QStringList{"ActionOther", "ActionKept"};
        // With the reset box checked, every command's entry is removed and only ActionOther, which
        // has no row, remains. Both rows set FRequireReboot.
        QTest::newRow("reset box resets all") << true << QStringList{"ActionOther"};
    }
    void editorResetsToBuiltInBindings()
    {
        QFETCH(bool, resetAll);
        QFETCH(QStringList, left);
        WriteAll(KeyFile(), "[KeyBind]\r\nActionOther=0x0041\r\nActionGone=0x0042\r\nActionKept=0x0043\r\n");
        WriteKeyBindList(CommandList(), {Command("ActionGone", "A", ""), Command("ActionKept", "A", "0x0043")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        form.CheckBoxAllReset->setChecked(resetAll);
        QVERIFY(form.ButtonOkClick());
        QVERIFY(form.FRequireReboot);
        QStringList keys;
        TConfigKey(KeyFile()).ReadSection(QStringLiteral("KeyBind"), keys);
        QCOMPARE(keys, left);
    }

    // The editor's OK writes the commands' keys and leaves the rest of the
    // file as the user wrote it, comment lines in their places included.
    void editorOkKeepsTheFilesComments()
    {
        // Comment lines sit before the first section, inside [KeyBind] both before and after
        // entries, and inside [Extra].
        WriteAll(KeyFile(), "; my bindings, by hand\r\n[KeyBind]\r\n; copy on F5\r\nActionOther=0x0041\r\n"
                            ";; reset below\r\nActionB1=0x0070\r\n; the end of the bindings\r\n"
                            "[Extra]\r\n; kept\r\nx=1\r\n");
        WriteKeyBindList(CommandList(), {Command("ActionB1", "B", "0x0071")});
        TFormKeyConfig form(nullptr, KeyFile(), CommandList());
        QVERIFY(form.ButtonOkClick());
        QFile f(KeyFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are the same except that ActionB1 changes from 0x0070 to 0x0071 and one empty
        // line appears before "[Extra]".
        QCOMPARE(f.readAll(), QByteArray("; my bindings, by hand\r\n[KeyBind]\r\n; copy on F5\r\nActionOther=0x0041\r\n"
                                         ";; reset below\r\nActionB1=0x0071\r\n; the end of the bindings\r\n\r\n"
                                         "[Extra]\r\n; kept\r\nx=1\r\n"));
    }

    // With no command list the editor has no rows, and OK writes the file back with its only entry
    // unchanged and no reboot needed.
    void editorWithoutCommandListWritesTheFileBackUnchanged()
    {
        WriteAll(KeyFile(), "[KeyBind]\r\nActionOther=0x0041\r\n");
        TFormKeyConfig form(nullptr, KeyFile(), dir.filePath(QStringLiteral("missing.ini")));
        QCOMPARE(form.ListViewKeyBind->topLevelItemCount(), 0);
        QVERIFY(form.ButtonOkClick());
        QVERIFY(!form.FRequireReboot);
        QCOMPARE(TConfigKey(KeyFile()).ReadKey(QStringLiteral("ActionOther")), QStringLiteral("0x0041"));
    }

    void editorOkThatCannotWriteStaysOpen()
    {
        WriteKeyBindList(CommandList(), {Command("ActionB1", "B", "0x0071")});
        const QString keyDir = dir.filePath(QStringLiteral("keys"));
        QVERIFY(QDir().mkpath(keyDir));
        const QString keyFile = keyDir + QStringLiteral("/vesk2.key");
        FakeQuestions questions;
        // The form is built while the folder still exists.
        TFormKeyConfig form(nullptr, keyFile, CommandList());
        // The folder becomes a file while the dialog is open.
        QVERIFY(QDir(keyDir).removeRecursively());
        // A plain file now stands where the folder was, so writing "keys/vesk2.key" must fail.
        WriteAll(keyDir, "not a folder");
        form.show();
        // A real button click takes the path that closes the dialog on success, unlike calling
        // ButtonOkClick directly.
        form.ButtonOk->click();
        QVERIFY(form.isVisible());
        QCOMPARE(questions.Asked.size(), 1);
        // The failed write leaves the form open and reports itself in exactly one box with the
        // error icon.
        QCOMPARE(questions.Asked.first().Icon, MsgIcon::Error);
    }

    // Only the category "Internal" is left out; lower-case "internal" is listed, so the check is
    // case-sensitive. Categories are sorted with the empty name first. Each command row shows
    // caption, key text as given, and hint.
    void keyListGroupsAndLeavesInternalOut()
    {
        const std::vector<TKeyBind> records = {
            Command("ActionEdit1", "編集", "Ctrl+C"), Command("ActionHidden", "Internal", "F1"),
            Command("ActionFile", "ファイル", ""),     Command("ActionNone", "", "Del"),
            Command("ActionEdit2", "編集", "Ctrl+V"), Command("ActionLower", "internal", ""),
        };
        TFormKeyBind form(nullptr, records);
        QCOMPARE(RowTexts(form.ListViewKeyBind),
                 QStringList({"[]", "ActionNoneの概要|Del|hint of ActionNone", "[internal]",
                              "ActionLowerの概要||hint of ActionLower", "[ファイル]",
                              "ActionFileの概要||hint of ActionFile", "[編集]",
                              "ActionEdit1の概要|Ctrl+C|hint of ActionEdit1",
                              "ActionEdit2の概要|Ctrl+V|hint of ActionEdit2"}));
        // With no records at all there are no rows, not even category rows.
        TFormKeyBind empty(nullptr, {});
        QCOMPARE(empty.ListViewKeyBind->topLevelItemCount(), 0);
    }

    // A caption is the record's as given, its accelerator mark shown: the
    // list once showed "ドライブA" for "ドライブA(&1)".
    void keyListShowsCaptionsAsGivenAndWhole()
    {
        const char* longCaption = "グラフィックビュアで開く(&G)...";
        TFormKeyBind form(nullptr, {Command("ActionChDriveA", "ChDrive", "Num 1, Ctrl+F1, Ctrl+Shift+Alt+F12", "ドライブA(&1)"),
                                    Command("ActionGraphicViewer", "Tool", "G", longCaption)});
        // The caption is found with its "(&1)" intact, so the mark is neither stripped nor acted
        // on.
        QVERIFY(RowOf(form.ListViewKeyBind, QStringLiteral("ドライブA(&1)")));
        const QFontMetrics metrics(form.ListViewKeyBind->font());
        const QString shown = QString::fromUtf8(longCaption);
        QVERIFY(RowOf(form.ListViewKeyBind, shown));
        // Both columns grow past their designed widths of 150 and 100 to fit the longest caption
        // and the longest key text. The window width then follows as 624 plus each column's
        // growth.
        QVERIFY(form.ListViewKeyBind->columnWidth(0) > metrics.horizontalAdvance(shown));
        QVERIFY(form.ListViewKeyBind->columnWidth(1)
                > metrics.horizontalAdvance(QStringLiteral("Num 1, Ctrl+F1, Ctrl+Shift+Alt+F12")));
        // The window grew by what the columns took, so the description keeps its room.
        QCOMPARE(form.width(), 624 + form.ListViewKeyBind->columnWidth(0) - 150 + form.ListViewKeyBind->columnWidth(1) - 100);
        // A caption too long for any column is cut on screen and whole in its tool tip.
        const QString huge(400, QChar(u'長'));
        // A caption of 400 wide characters, too long for any column.
        TFormKeyBind cut(nullptr, {Command("ActionQ", "編", "Q", huge.toUtf8().constData())});
        QVERIFY(cut.ListViewKeyBind->columnWidth(0) < metrics.horizontalAdvance(huge));
        // The column is capped below the text's width, and the row's tool tip carries the whole
        // caption.
        QCOMPARE(RowOf(cut.ListViewKeyBind, huge)->toolTip(0), huge);
        // Short texts keep the designed widths.
        TFormKeyBind narrow(nullptr, {Command("ActionQ", "編", "Q", "q")});
        // When the texts fit, the designed widths 150 and 100 stay exact, which is also the base
        // of the window-width formula above.
        QCOMPARE(narrow.ListViewKeyBind->columnWidth(0), 150);
        QCOMPARE(narrow.ListViewKeyBind->columnWidth(1), 100);
    }

    // The filter index alone picks the format, 0 for HTML and 1 for text, whatever extension the
    // chosen name has.
    void keyListSavesTheChosenFormWhateverTheName_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("html");
        QTest::newRow("html") << 0 << "list.html" << true;
        QTest::newRow("text filter, html name") << 1 << "list.html" << false;
        QTest::newRow("html filter, text name") << 0 << "list.txt" << true;
    }
    void keyListSavesTheChosenFormWhateverTheName()
    {
        QFETCH(int, filter);
        QFETCH(QString, name);
        QFETCH(bool, html);
        FakeSaveQuestions questions;
        // The fake returns this path and filter index as the user's choice in the save dialog.
        questions.SaveAs = dir.filePath(name);
        questions.FilterIndex = filter;
        WriteAll(questions.SaveAs, QByteArray(5000, 'x')); // replaced completely
        // The caption as given, on screen and in the file: its "&&" stays two.
        TFormKeyBind form(nullptr, {Command("ActionQ", "編", "Ctrl+Q", "a<b>&&\"c'")});
        form.ButtonSave->click();
        // The dialog offers "key_bind_list.html" as the default name, with the HTML filter first
        // and the text filter second.
        QCOMPARE(questions.Offered.FileName, QStringLiteral("key_bind_list.html"));
        QCOMPARE(questions.Offered.Filters,
                 QStringList({QStringLiteral("html形式(*.html)"), QStringLiteral("text形式(*.txt)")}));
        const QByteArray bytes = ReadAll(questions.SaveAs);
        // The file starts with no UTF-8 byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes);
        if (html) {
            QVERIFY(text.startsWith(QStringLiteral("<html>\r\n<head><meta")));
            // In HTML, <, >, & and " become entities, so "&&" becomes "&amp;&amp;", while the
            // single quote is left as it is.
            QVERIFY(text.contains(QStringLiteral("<tr><td>a&lt;b&gt;&amp;&amp;&quot;c'</td><td>Ctrl+Q</td>")));
            QVERIFY(text.endsWith(QStringLiteral("</body></html>")));
        } else {
            // The text form is a title line, a blank line, the column names joined by " | ", then
            // each category row bare.
            QVERIFY(text.startsWith(QStringLiteral("vesk2 KeyBindList\r\n\r\n概要 | キー | 説明\r\n[編]\r\n")));
            QVERIFY(text.contains(QStringLiteral("a<b>&&\"c' | Ctrl+Q | hint of ActionQ\r\n")));
        }
        // None of the 5000 'x' bytes remain, so the old file was truncated rather than partly
        // overwritten.
        QVERIFY(!text.contains(QStringLiteral("xxxxx")));
    }

    // SaveAs is left empty, so the fake's AskSaveFile returns false, as if the user had cancelled.
    void keyListSaveCancelledWritesNothing()
    {
        FakeSaveQuestions questions;
        const QDir before(dir.path());
        const QStringList files = before.entryList(QDir::Files);
        TFormKeyBind form(nullptr, {Command("ActionQ", "編", "Ctrl+Q")});
        form.ButtonSave->click();
        // The folder lists the same files before and after, so a cancel creates and replaces
        // nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    }

    // Calls the two formatters directly. A row with no cells is a category row, rendered in HTML
    // as one lightgray cell spanning three columns and in text as its bare caption.
    void keyListFilesHaveTheirExactShape()
    {
        const QStringList columns = {QStringLiteral("概要"), QStringLiteral("キー"), QStringLiteral("説明")};
        const std::vector<KeyListRow> rows = {{QStringLiteral("[ファイル]"), {}},
                                              {QStringLiteral("開く"), {QString(), QStringLiteral("x | y")}}};
        // The footer text is escaped in HTML, so "<now>" becomes "&lt;now&gt;", and an empty key
        // cell stays an empty <td></td>.
        QCOMPARE(KeyBindListHtml(columns, rows, QStringLiteral("2026/12/13 <now>")),
                 QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                                "<title>vesk2 KeyBindList</title></head>\r\n<body text=\"black\" bgcolor=\"white\">\r\n"
                                "<h1>vesk2 KeyBindList</h1>\r\n<table border=1>\r\n"
                                "<tr bgcolor=\"silver\"><td>概要</td><td>キー</td><td>説明</td></tr>\r\n"
                                "<tr bgcolor=\"lightgray\"><td colspan=\"3\">[ファイル]</td></tr>\r\n"
                                "<tr><td>開く</td><td></td><td>x | y</td></tr>\r\n"
                                "</table>\r\n<hr>\r\n2026/12/13 &lt;now&gt;<br>\r\n</body></html>"));
        // In text, cells are joined by " | " with no escaping, so the empty key gives "開く |  | x |
        // y" and the hint's own " | " reads like a column separator.
        QCOMPARE(KeyBindListText(columns, rows, QStringLiteral("2026/12/13 <now>")),
                 QStringLiteral("vesk2 KeyBindList\r\n\r\n概要 | キー | 説明\r\n[ファイル]\r\n開く |  | x | y\r\n"
                                "\r\n\r\n2026/12/13 <now>\r\n\r\n"));
        // With no rows, the header line is followed directly by the two blank lines and the
        // footer.
        QCOMPARE(KeyBindListText(columns, {}, QStringLiteral("t")),
                 QStringLiteral("vesk2 KeyBindList\r\n\r\n概要 | キー | 説明\r\n\r\n\r\nt\r\n\r\n"));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs every slot. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(KeyDialogsTest)
#include "KeyDialogsTest.moc"
