// The modify, bulk-modify and hash questions on the real dialogs: what the
// dialog shows from the question and what comes back after OK or Cancel; and
// where a message box opens.
#include "DialogTestUtil.h"
#include "ModalPlacement.h"
#include "dialogs/DialogQuestions.h"
#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/TimeStampGroup.h"
#include "dialogs/UnitHash.h"
#include "dialogs/UnitModify.h"
#include "dialogs/UnitModifyAll.h"
#include "foundation/ModalResult.h"
#include "foundation/SimpleReplaceRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

class DialogQuestionsFormsTest : public QObject {
    Q_OBJECT
private slots:
    void ModifyShowsTheEntryAndReturnsWhatWasTouched();
    void ModifyUntouchedChangesNothing();
    void HashWorksWithAnyNumberOfAlgorithms_data();
    void HashWorksWithAnyNumberOfAlgorithms();
    void HashVerifyLinesAndCancel();
    void ModifyAllReturnsTheSimpleReplaceRuleLiterally();
    void ModifyAllCancelled();
    void MessageBoxOpensOverTheMainWindow();
    void QuestionsOfOneOperationOpenAtOnePlace_data();
    void QuestionsOfOneOperationOpenAtOnePlace();
    void ReadOnlyQuestionSaysWhatTheStepDoes();
};

// The dialog is filled from the question: the name, the read-only box from bit 0x01, and the date
// fields as zero-padded texts (year 987 shows as "0987", second 7 as "07"). Each part is then
// touched so that each returns its own changed flag.
void DialogQuestionsFormsTest::ModifyShowsTheEntryAndReturnsWhatWasTouched()
{
    DialogQuestions questions;
    ModifyQuestion q;
    q.Name = QStringLiteral("a.txt");
    q.Attributes = 0x01;
    // The six values end up as year 987, month 03 and second 07 in the dialog's fields.
    q.DateTime = {987, 3, 4, 5, 6, 7};
    OnNextModal([](QDialog* d) {
        auto* form = qobject_cast<TFormModify*>(d);
        QVERIFY(form);
        QCOMPARE(form->LabeledEditName->text(), QStringLiteral("a.txt"));
        QVERIFY(form->GroupBoxAttrib->CheckBoxReadOnly->isChecked());
        QCOMPARE(form->GroupBoxDateTime->LabeledEditYear->text(), QStringLiteral("0987"));
        QCOMPARE(form->GroupBoxDateTime->LabeledEditMonth->text(), QStringLiteral("03"));
        QCOMPARE(form->GroupBoxDateTime->LabeledEditSec->text(), QStringLiteral("07"));
        // Clicking the box clears bit 0x01, so Attributes returns as 0.
        form->GroupBoxAttrib->CheckBoxReadOnly->click();
        form->GroupBoxDateTime->ButtonManual->click();
        // The day text "x1" is not a number, yet it comes back unchanged in DateTexts[2], with the
        // untouched year beside it in DateTexts[0].
        form->GroupBoxDateTime->LabeledEditDay->setText(QStringLiteral("x1"));
        // End then "2" appends to the name, giving "a.txt2".
        QTest::keyClick(form->LabeledEditName->Edit, Qt::Key_End);
        QTest::keyClicks(form->LabeledEditName->Edit, QStringLiteral("2"));
        form->ButtonOk->click();
    });
    QCOMPARE(questions.AskModify(q), mr::Ok);
    QVERIFY(q.AttribChanged);
    QCOMPARE(q.Attributes, 0u);
    QVERIFY(q.DateChanged);
    QCOMPARE(q.DateTexts[0], QStringLiteral("0987"));
    QCOMPARE(q.DateTexts[2], QStringLiteral("x1"));
    QVERIFY(q.NameChanged);
    QCOMPARE(q.Name, QStringLiteral("a.txt2"));
}

void DialogQuestionsFormsTest::ModifyUntouchedChangesNothing()
{
    DialogQuestions questions;
    ModifyQuestion q;
    q.Name = QStringLiteral("b");
    q.Attributes = 0x01;
    // OK on an untouched dialog leaves all three changed flags false.
    OnNextModal([](QDialog* d) { qobject_cast<TFormModify*>(d)->ButtonOk->click(); });
    QCOMPARE(questions.AskModify(q), mr::Ok);
    QVERIFY(!q.AttribChanged);
    QVERIFY(!q.DateChanged);
    QVERIFY(!q.NameChanged);

    // The same question asked again and cancelled yields mr::Cancel.
    OnNextModal([](QDialog* d) { qobject_cast<TFormModify*>(d)->ButtonCancel->click(); });
    QCOMPARE(questions.AskModify(q), mr::Cancel);
}

// The combo holds exactly the given types in every row. An ItemIndex past the end (2 of 2) gives
// an empty HashType after OK instead of a wrong pick.
void DialogQuestionsFormsTest::HashWorksWithAnyNumberOfAlgorithms_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("one") << QStringList{"MD5"} << 0 << "MD5";
    QTest::newRow("two") << QStringList{"MD5", "SHA-1"} << 0 << "MD5";
    QTest::newRow("many") << QStringList{"MD5", "SHA-1", "SHA-256", "CRC32"} << 2 << "SHA-256";
    QTest::newRow("index outside") << QStringList{"MD5", "SHA-1"} << 2 << "";
}

void DialogQuestionsFormsTest::HashWorksWithAnyNumberOfAlgorithms()
{
    QFETCH(QStringList, types);
    QFETCH(int, index);
    QFETCH(QString, chosen);
    DialogQuestions questions;
    HashQuestion q;
    q.HashTypes = types;
    q.ItemIndex = index;
    OnNextModal([types](QDialog* d) {
        auto* form = qobject_cast<TFormHash*>(d);
        QCOMPARE(form->ComboBoxHashType->count(), types.size());
        form->ButtonOk->click();
    });
    QCOMPARE(questions.AskHash(q), mr::Ok);
    QCOMPARE(q.HashType, chosen);
    // Verification was not switched on, so no verify values come back.
    QVERIFY(q.VerifyValues.isEmpty());
}

void DialogQuestionsFormsTest::HashVerifyLinesAndCancel()
{
    DialogQuestions questions;
    HashQuestion q;
    q.HashTypes = QStringList{"MD5", "SHA-1", "SHA-256"};
    q.ItemIndex = 2;
    OnNextModal([](QDialog* d) {
        auto* form = qobject_cast<TFormHash*>(d);
        // The choice made in the dialog overrides ItemIndex 2, so SHA-1 comes back instead of
        // SHA-256.
        form->ComboBoxHashType->setCurrentIndex(1);
        form->CheckBoxVerify->click();
        // The verify text is split at line breaks with empty lines kept: "aa\n\nbb" gives three
        // values, the middle one empty.
        form->MemoVerify->setPlainText(QStringLiteral("aa\n\nbb"));
        form->ButtonOk->click();
    });
    QCOMPARE(questions.AskHash(q), mr::Ok);
    QCOMPARE(q.HashType, QStringLiteral("SHA-1"));
    QCOMPARE(q.VerifyValues, QStringList({"aa", "", "bb"}));

    HashQuestion cancelled;
    OnNextModal([](QDialog* d) { qobject_cast<TFormHash*>(d)->ButtonCancel->click(); });
    // A cancelled question leaves HashType empty.
    QCOMPARE(questions.AskHash(cancelled), mr::Cancel);
    QVERIFY(cancelled.HashType.isEmpty());
}

void DialogQuestionsFormsTest::ModifyAllReturnsTheSimpleReplaceRuleLiterally()
{
    // Puts the process-wide settings stores in a temporary folder for the length of this test.
    StateFiles files;
    DialogQuestions questions;
    ModifyAllQuestion q;
    OnNextModal([](QDialog* d) {
        auto* form = qobject_cast<TFormModifyAll*>(d);
        form->PageControlChgFName->setCurrentWidget(form->TabSheetChgFNameReplace1);
        form->ChgFNameCheckBox->click();
        // The source text is full of pattern characters and must come back literally, as a rule
        // equal to one built from these same texts.
        form->ChgFNameReplace1ComboBoxSrc->setEditText(QStringLiteral("(a|b)$\\"));
        form->ChgFNameReplace1ComboBoxDst->setEditText(QStringLiteral("x"));
        form->CheckBoxSubDir->setChecked(true);
        // Unchecking read-only asks for bit 0x01 to be cleared: it appears in AttribClear and not
        // in AttribSet.
        form->GroupBoxAttrib->CheckBoxReadOnly->setCheckState(Qt::Unchecked);
        form->ButtonOk->click();
    });
    QCOMPARE(questions.AskModifyAll(q), mr::Ok);
    QVERIFY(q.ChgFName);
    QVERIFY(q.Rule == SimpleReplaceRule(QStringLiteral("(a|b)$\\"), QStringLiteral("x"), true, 0));
    QVERIFY(q.SubDir);
    QVERIFY(q.AttribChanged);
    QCOMPARE(q.AttribClear & 0x01u, 0x01u);
    QCOMPARE(q.AttribSet & 0x01u, 0u);
    // The date was not touched, so it is not reported as changed.
    QVERIFY(!q.DateChanged);
}

void DialogQuestionsFormsTest::ModifyAllCancelled()
{
    StateFiles files;
    DialogQuestions questions;
    ModifyAllQuestion q;
    OnNextModal([](QDialog* d) { qobject_cast<TFormModifyAll*>(d)->ButtonCancel->click(); });
    QCOMPARE(questions.AskModifyAll(q), mr::Cancel);
    // Cancel leaves the rename switched off.
    QVERIFY(!q.ChgFName);
}

void DialogQuestionsFormsTest::MessageBoxOpensOverTheMainWindow()
{
    DialogQuestions questions;
    // The offset is from the main window's centre to the box's centre; the check below fails if
    // none was measured.
    const std::optional<QPoint> offset = ModalOffsetOverASmallWindow([&] {
        questions.MessageBox(QStringLiteral("本文"), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Information);
    });
    QVERIFY(offset);
    // Up to 4 pixels of combined offset are allowed for rounding and frame differences.
    QVERIFY2(offset->manhattanLength() <= 4,
             qPrintable(QStringLiteral("box centre %1,%2 off the window's").arg(offset->x()).arg(offset->y())));
}

// A worker asks one question after another; once the first closes, the
// desktop may hand the activation back to the main window late or never.
// Each question opens centred over the main window all the same.
void DialogQuestionsFormsTest::QuestionsOfOneOperationOpenAtOnePlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("read-only question") << 0;
    QTest::newRow("message box") << 1;
    QTest::newRow("copy conflict") << 2;
}

void DialogQuestionsFormsTest::QuestionsOfOneOperationOpenAtOnePlace()
{
    // 0 asks the delete read-only question, 1 a message box, anything else a copy conflict with
    // the same name on both sides.
    QFETCH(int, kind);
    DialogQuestions questions;
    const auto ask = [&] {
        switch (kind) {
        case 0:
            questions.AskDeleteReadOnly(QStringLiteral("/data/locked.txt"), nullptr);
            break;
        case 1:
            questions.MessageBox(QStringLiteral("本文"), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Information);
            break;
        default: {
            CopyConflictQuestion q;
            q.Source.Name = QStringLiteral("a.txt");
            q.Dest.Name = QStringLiteral("a.txt");
            q.NewName = QStringLiteral("a.txt");
            questions.AskCopyConflict(q);
        }
        }
    };
    QMainWindow main;
    QVERIFY(ShowActiveInTheCorner(main));
    QList<QPoint> offsets;
    for (int question = 0; question < 2; ++question) {
        // Between questions nothing is active, as when the desktop has not yet handed activation
        // back after the first dialog closed.
        if (question > 0)
            QApplication::setActiveWindow(nullptr); // the first one closed, nothing active yet
        // OnNextModal stops its timer after acting once, so it is armed again for each question.
        OnNextModal([&](QDialog* modal) {
            offsets << modal->frameGeometry().center() - main.frameGeometry().center();
            // done(0) closes the dialog without an answer so that ask returns and the next round
            // can run.
            modal->done(0);
        });
        ask();
    }
    // Both questions must have opened, and each within 4 pixels of the main window's centre.
    QCOMPARE(offsets.size(), 2);
    for (const QPoint& offset : offsets)
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("centre %1,%2 off the window's").arg(offset.x()).arg(offset.y())));
}

// The read-only question of a deletion asks to delete; the one before a
// folder is moved whole asks to move, since nothing is deleted then.
void DialogQuestionsFormsTest::ReadOnlyQuestionSaysWhatTheStepDoes()
{
    DialogQuestions questions;
    for (const bool move : {false, true}) {
        QString shown;
        OnNextModal([&](QDialog* modal) {
            // Every label's text is gathered, separated by '|', so the checks see the whole
            // message.
            for (const QLabel* label : modal->findChildren<QLabel*>())
                shown += label->text() + u'|';
            modal->done(0);
        });
        if (move)
            questions.AskMoveReadOnly(QStringLiteral("/data/locked"), nullptr);
        else
            questions.AskDeleteReadOnly(QStringLiteral("/data/locked"), nullptr);
        QVERIFY2(shown.contains(move ? QStringLiteral("移動しますか？") : QStringLiteral("削除しますか？")),
                 qPrintable(shown));
        // The other verb must be absent, so the move question never mentions deleting and the
        // delete question never mentions moving.
        QVERIFY2(!shown.contains(move ? QStringLiteral("削除") : QStringLiteral("移動")), qPrintable(shown));
        // The entry's path appears in either question.
        QVERIFY(shown.contains(QStringLiteral("/data/locked")));
    }
}

QTEST_MAIN(DialogQuestionsFormsTest)
#include "DialogQuestionsFormsTest.moc"
