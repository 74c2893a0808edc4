// Qt's own texts in Japanese: the message boxes' standard buttons, button
// boxes and the edit fields' context menu, with the catalogue loaded the way
// the program loads it; and the keys that answer a message box still work.
#include "DialogTestUtil.h"
#include "dialogs/DialogQuestions.h"
#include "foundation/ModalResult.h"
#include "foundation/QtCatalogue.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Registering MsgButtons lets it be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(MsgButtons)

namespace {

// Sorting removes the order in which the box or the style lays out its buttons, so only the set of
// texts is compared.
QStringList SortedButtonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* b : buttons)
        texts << b->text();
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

class QtCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the catalogue is installed: a folder without it leaves
    // Qt's texts alone, and the program goes on.
    void missingCatalogueInstallsNothing()
    {
        QTemporaryDir empty;
        // An empty temporary folder holds no catalogue: the install reports false, and a standard
        // button keeps its untranslated "&Yes".
        QVERIFY(!InstallQtCatalogue(empty.path()));
        QMessageBox box;
        QCOMPARE(box.addButton(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    }

    void catalogueOfTheSystemLoads()
    {
        // The later slots rely on this install, because slots run in the order they are declared
        // and the catalogue stays installed for the rest of the run.
        QVERIFY2(InstallQtCatalogue(), "Qt's Japanese catalogue (qt6-translations-l10n) is not installed");
    }

    void messageBoxButtonsReadJapaneseAndAnswerTheirKeys_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        const QString ok = QStringLiteral("OK");
        const QString cancel = QStringLiteral("キャンセル");
        const QString yes = QStringLiteral("はい(&Y)");
        const QString no = QStringLiteral("いいえ(&N)");
        const QString yesToAll = QStringLiteral("全てはい(&A)");
        // This is the full set offered when a box also has the all-yes button; the mnemonic
        // letters in parentheses are Y, N and A.
        const QStringList yesNoCancelAll{yes, no, cancel, yesToAll};
        // Enter answers the default button, Esc answers Cancel wherever a Cancel button exists,
        // and a mnemonic letter picks its own button.
        QTest::newRow("ok, Enter") << MsgButtons::Ok << QStringList{ok} << int(Qt::Key_Return) << mr::Ok;
        QTest::newRow("ok cancel, Esc") << MsgButtons::OkCancel << QStringList{ok, cancel} << int(Qt::Key_Escape)
                                        << mr::Cancel;
        QTest::newRow("yes no, Y") << MsgButtons::YesNo << QStringList{yes, no} << int(Qt::Key_Y) << mr::Yes;
        QTest::newRow("yes no, N") << MsgButtons::YesNo << QStringList{yes, no} << int(Qt::Key_N) << mr::No;
        QTest::newRow("yes no cancel, Esc")
            << MsgButtons::YesNoCancel << QStringList{yes, no, cancel} << int(Qt::Key_Escape) << mr::Cancel;
        QTest::newRow("yes no cancel, N")
            << MsgButtons::YesNoCancel << QStringList{yes, no, cancel} << int(Qt::Key_N) << mr::No;
        QTest::newRow("yes to all set, A")
            << MsgButtons::YesNoCancelYesToAll << yesNoCancelAll << int(Qt::Key_A) << mr::YesToAll;
        QTest::newRow("yes to all set, Y")
            << MsgButtons::YesNoCancelYesToAll << yesNoCancelAll << int(Qt::Key_Y) << mr::Yes;
        QTest::newRow("yes to all set, Esc")
            << MsgButtons::YesNoCancelYesToAll << yesNoCancelAll << int(Qt::Key_Escape) << mr::Cancel;
    }
    void messageBoxButtonsReadJapaneseAndAnswerTheirKeys()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(QStringList, texts);
        QFETCH(int, key);
        QFETCH(int, result);
        // The expected texts are sorted in the same way as the shown ones, so the rows may list
        // them in any order.
        std::sort(texts.begin(), texts.end());
        QStringList shown;
        // The hook gets the next modal dialog as it opens. It records that dialog's buttons and
        // answers it with the row's key before MessageBox returns.
        OnNextModal([&](QDialog* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = SortedButtonTexts(box->buttons());
            QTest::keyClick(box, Qt::Key(key));
            // A mnemonic key clicks its button with a short animation.
            QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 2000);
        });
        DialogQuestions questions;
        // The answer comes back as the mr code of the button that the key chose.
        QCOMPARE(questions.MessageBox(QStringLiteral("本文"), QStringLiteral("vesk2"), buttons, MsgIcon::Question),
                 result);
        QCOMPARE(shown, texts);
    }

    void buttonBoxAndEditMenuReadJapanese()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(SortedButtonTexts(box.buttons()), (QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")}));

        QLineEdit edit;
        // createStandardContextMenu hands the new menu to the caller, so unique_ptr deletes it at
        // the end of scope.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (const QAction* a : menu->actions())
            items << a->text().section(QLatin1Char('\t'), 0, 0);
        for (const char* text : {"元に戻す(&U)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "すべてを選択"})
            QVERIFY2(items.contains(QString::fromUtf8(text)), text);
    }
};

QTEST_MAIN(QtCatalogueTest)
#include "QtCatalogueTest.moc"
