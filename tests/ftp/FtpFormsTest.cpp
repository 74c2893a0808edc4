// The FTP connection and transfer-option dialogs, driven offscreen.
#include "../dialogs/DialogTestUtil.h"
#include "../dialogs/FakeQuestions.h"
#include "controls/LabeledEdit.h"
#include "controls/RadioGroup.h"
#include "foundation/ModalResult.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/forms/UnitFtpConnect.h"
#include "ftp/forms/UnitFtpCopyOption.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeZone>
#include <QtTest>

namespace {

// Builds an FtpSite with only its name, server and user set; every other field keeps the FtpSite
// default, so tests set extra fields on the returned copy afterwards.
FtpSite Site(const QString& name, const QString& server, const QString& user)
{
    FtpSite s;
    s.Name = name;
    s.Server = server;
    s.User = user;
    return s;
}

// The anonymous password given to every dialog; the tests expect it in the password field when no
// user is known and no saved site supplies a password.
const QString kAnon = QStringLiteral("guest@example");

} // namespace

// Each slot builds a dialog offscreen; the callback handed to OnNextModal drives the dialog that
// the following exec or Ask call shows, so it is always set before that call, and anything it
// captures by reference must outlive the call.
class FtpFormsTest : public QObject {
    Q_OBJECT
private slots:
    // With no user and no saved sites the dialog falls back to its defaults, and the caption says
    // "unknown" because no site filled it.
    void emptyAddressGivesDefaultsAndAnonymous()
    {
        // Arguments as the tests use them: server, user, directory, saved sites, anonymous
        // password; later tests add a picked index and an address port.
        TFormFtpConnect f(nullptr, QStringLiteral("ftp.example"), QString(), QStringLiteral("/pub"), {}, kAnon);
        QCOMPARE(f.windowTitle(), QStringLiteral("unknown"));
        QCOMPARE(f.LabeledEditServerName->text(), QStringLiteral("ftp.example"));
        QCOMPARE(f.LabeledEditUserName->text(), QStringLiteral("anonymous"));
        QCOMPARE(f.LabeledEditPassword->text(), kAnon);
        QCOMPARE(f.LabeledEditPassword->Edit->echoMode(), QLineEdit::Password);
        QCOMPARE(f.LabeledEditDir->text(), QStringLiteral("/pub"));
        QCOMPARE(f.LabeledEditPort->text(), QStringLiteral("21"));
        QCOMPARE(f.LabeledEditAsciiTransferExt->text(), QStringLiteral(".txt;.html;.htm;.cgi;.pl"));
        QCOMPARE(f.LabeledEditListOpt->text(), QStringLiteral("-alL"));
        QCOMPARE(f.LabeledEditReadTimeOut->text(), QStringLiteral("30"));
        QCOMPARE(f.ComboBoxServerEncording->currentText(), QString());
        QCOMPARE(f.ComboBoxServerEncording->count(), 4);
        // The time-zone list has 26 entries, and the last one keeps a trailing blank; the
        // typed-zone test parses that exact text as 720 minutes.
        QCOMPARE(f.ComboBoxTimeZone->count(), 26);
        QCOMPARE(f.ComboBoxTimeZone->itemText(25), QStringLiteral("GMT +12:00 "));
        QVERIFY(!f.CheckBoxPassive->isChecked() && !f.CheckBoxUseMLST->isChecked());
        QVERIFY(f.LabeledEditListOpt->isEnabled());
        QCOMPARE(f.PageControl1->count(), 2);
        QCOMPARE(f.ButtonOk->text(), QStringLiteral("接続(&N)"));
    }

    // Matching compares server and user case-sensitively: "Alice" does not match "alice", so lower
    // is loaded even though upper comes first in the list.
    void siteMatchesServerAndUserExactly()
    {
        FtpSite lower = Site(QStringLiteral("lower"), QStringLiteral("host"), QStringLiteral("alice"));
        lower.Pass = QStringLiteral("pw1");
        lower.Port = 2121;
        lower.UseMLST = true;
        lower.TZone = QStringLiteral("GMT +9:00 (JST)");
        lower.ServerEncording = QStringLiteral("SJIS");
        lower.ReadTimeOut = 5;
        lower.Passive = lower.MdtmLocal = lower.ShareSession = true;
        FtpSite upper = Site(QStringLiteral("upper"), QStringLiteral("host"), QStringLiteral("Alice"));
        {
            // upper is listed first, so a match that ignored case would load upper and the caption
            // check would fail.
            TFormFtpConnect f(nullptr, QStringLiteral("host"), QStringLiteral("alice"), QStringLiteral("/x"),
                              {upper, lower}, kAnon);
            QCOMPARE(f.windowTitle(), QStringLiteral("lower"));
            QCOMPARE(f.LabeledEditPassword->text(), QStringLiteral("pw1"));
            QCOMPARE(f.PortValue(), 2121);
            QCOMPARE(f.ReadTimeOutValue(), 5);
            // The directory shown is the one passed to the constructor.
            QCOMPARE(f.LabeledEditDir->text(), QStringLiteral("/x"));
            QVERIFY(f.CheckBoxUseMLST->isChecked());
            // A ticked MLST box disables the list-option field, since the site's MLST setting
            // switches the listing away from that option.
            QVERIFY(!f.LabeledEditListOpt->isEnabled());
            QVERIFY(f.CheckBoxPassive->isChecked() && f.CheckBoxMdtmLocal->isChecked() &&
                    f.CheckBoxShareSession->isChecked());
            QCOMPARE(f.ComboBoxServerEncording->currentText(), QStringLiteral("SJIS"));
            // "GMT +9:00 (JST)" gives 9 × 60 = 540 minutes; the text in parentheses after the
            // offset does not change the result.
            QCOMPARE(f.GetTimeZoneMinutes(), 540);
            // Unticking MLST enables the list option again.
            f.CheckBoxUseMLST->click();
            QVERIFY(f.LabeledEditListOpt->isEnabled());
        }
        // Only the differently-cased site is offered, so nothing matches: the caption falls back
        // to "unknown", and the password stays empty rather than taking kAnon, because a user was
        // given.
        TFormFtpConnect only(nullptr, QStringLiteral("host"), QStringLiteral("alice"), QString(), {upper}, kAnon);
        QCOMPARE(only.windowTitle(), QStringLiteral("unknown"));
        QCOMPARE(only.LabeledEditPassword->text(), QString());
    }

    // The caption names the saved site that filled the dialog; with none,
    // or one saved without a name, it says "unknown".
    void captionNamesTheSiteOrSaysUnknown_data()
    {
        QTest::addColumn<QString>("siteName");
        QTest::addColumn<QString>("siteUser");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a named site") << QStringLiteral("home") << QStringLiteral("alice") << QStringLiteral("home");
        QTest::newRow("a site without a name") << QString() << QStringLiteral("alice") << QStringLiteral("unknown");
        QTest::newRow("no site for the user") << QStringLiteral("home") << QStringLiteral("bob")
                                              << QStringLiteral("unknown");
    }
    void captionNamesTheSiteOrSaysUnknown()
    {
        QFETCH(QString, siteName);
        QFETCH(QString, siteUser);
        QFETCH(QString, caption);
        // The single saved site is on "host"; it matches only in the rows whose siteUser is
        // "alice", and an unnamed match still fills the dialog while the caption says "unknown".
        TFormFtpConnect f(nullptr, QStringLiteral("host"), QStringLiteral("alice"), QString(),
                          {Site(siteName, QStringLiteral("host"), siteUser)}, kAnon);
        QCOMPARE(f.windowTitle(), caption);
    }

    // Sites that share server and user: the one picked fills the dialog;
    // a typed address (no pick), or a pick that is not this address, takes
    // the first with the address's port, else the first. The address's port
    // is the one shown.
    void pickedSiteFillsTheDialog_data()
    {
        // picked is an index into the saved-site list, -1 meaning the address was typed; port is
        // the address's port, 0 meaning it has none.
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");
        QTest::newRow("second picked") << 1 << 0 << QStringLiteral("second");
        QTest::newRow("first picked") << 0 << 0 << QStringLiteral("first");
        QTest::newRow("typed") << -1 << 0 << QStringLiteral("first");
        // Index 2 is the site on "elsewhere", so the pick does not belong to this address and the
        // dialog falls back to the first matching site.
        QTest::newRow("other server picked") << 2 << 0 << QStringLiteral("first");
        // Index 3 lies past the end of the three-site list; the dialog must treat it like no pick
        // rather than reading it.
        QTest::newRow("past the list") << 3 << 0 << QStringLiteral("first");
        // With no pick, port 2121 equals second's port, so second is chosen over first.
        QTest::newRow("typed with the second's port") << -1 << 2121 << QStringLiteral("second");
        QTest::newRow("typed with a port of no site") << -1 << 2200 << QStringLiteral("first");
        // An explicit pick of a matching site wins over matching by port, so first is loaded while
        // 2121 is still the port shown.
        QTest::newRow("first picked, the second's port") << 0 << 2121 << QStringLiteral("first");
    }
    void pickedSiteFillsTheDialog()
    {
        QFETCH(int, picked);
        QFETCH(int, port);
        QFETCH(QString, shown);
        FtpSite first = Site(QStringLiteral("first"), QStringLiteral("host"), QStringLiteral("alice"));
        first.Pass = QStringLiteral("pw1");
        FtpSite second = Site(QStringLiteral("second"), QStringLiteral("host"), QStringLiteral("alice"));
        second.Pass = QStringLiteral("pw2");
        second.Port = 2121;
        second.Passive = second.UseMLST = second.MdtmLocal = second.ShareSession = true;
        second.ServerEncording = QStringLiteral("SJIS");
        second.TZone = QStringLiteral("GMT +9:00 (JST)");
        second.ReadTimeOut = 7;
        second.AsciiTransferExt = QStringLiteral(".txt");
        second.ListOpt = QStringLiteral("-l");
        const FtpSite other = Site(QStringLiteral("other"), QStringLiteral("elsewhere"), QStringLiteral("alice"));
        TFormFtpConnect f(nullptr, QStringLiteral("host"), QStringLiteral("alice"), QStringLiteral("/d"),
                          {first, second, other}, kAnon, picked, port);
        QCOMPARE(f.windowTitle(), shown);
        const bool isSecond = shown == QLatin1String("second");
        // LoadedSite reports the index within the list passed in, so 1 for second and 0 for first.
        QCOMPARE(f.LoadedSite(), isSecond ? 1 : 0);
        QCOMPARE(f.LabeledEditPassword->text(), isSecond ? QStringLiteral("pw2") : QStringLiteral("pw1"));
        // The port shown is the address port when it is above 0, else the loaded site's port, else
        // 21; for example, the row "typed with a port of no site" loads first yet shows 2200.
        QCOMPARE(f.PortValue(), port > 0 ? port : isSecond ? 2121 : 21);
        QCOMPARE(f.ComboBoxServerEncording->currentText(), isSecond ? QStringLiteral("SJIS") : QString());
        QCOMPARE(f.CheckBoxPassive->isChecked(), isSecond);
        QCOMPARE(f.CheckBoxUseMLST->isChecked(), isSecond);
        QCOMPARE(f.LabeledEditListOpt->isEnabled(), !isSecond);
        QCOMPARE(f.CheckBoxMdtmLocal->isChecked(), isSecond);
        QCOMPARE(f.CheckBoxShareSession->isChecked(), isSecond);
        // first has no TZone, so the combo text stays empty instead of keeping a previous site's
        // zone.
        QCOMPARE(f.ComboBoxTimeZone->currentText(), isSecond ? QStringLiteral("GMT +9:00 (JST)") : QString());
        QCOMPARE(f.ReadTimeOutValue(), isSecond ? 7 : 30);
        QCOMPARE(f.LabeledEditAsciiTransferExt->text(), isSecond ? QStringLiteral(".txt") : QStringLiteral(".txt;.html;.htm;.cgi;.pl"));
        QCOMPARE(f.LabeledEditServerName->text(), QStringLiteral("host"));
        QCOMPARE(f.LabeledEditUserName->text(), QStringLiteral("alice"));
        QCOMPARE(f.LabeledEditDir->text(), QStringLiteral("/d"));
    }

    // A site saved with an empty user matches an empty typed user; its list option is used, but
    // the user shown is still "anonymous" and the password is kAnon, since the site has neither.
    void siteWithoutUserTakesTheAnonymousPassword()
    {
        FtpSite anon = Site(QStringLiteral("anon site"), QStringLiteral("host"), QString());
        anon.ListOpt = QStringLiteral("-l");
        TFormFtpConnect f(nullptr, QStringLiteral("host"), QString(), QString(), {anon}, kAnon);
        QCOMPARE(f.windowTitle(), QStringLiteral("anon site"));
        QCOMPARE(f.LabeledEditListOpt->text(), QStringLiteral("-l"));
        QCOMPARE(f.LabeledEditUserName->text(), QStringLiteral("anonymous"));
        QCOMPARE(f.LabeledEditPassword->text(), kAnon);
    }

    void typedTimeZonesAndNumbers_data()
    {
        // Each row pairs typed zone text with the minutes GetTimeZoneMinutes must return.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("gmt") << QStringLiteral("GMT") << qint64(0);
        QTest::newRow("-12") << QStringLiteral("GMT -12:00") << qint64(-720);
        QTest::newRow("+12 blank") << QStringLiteral("GMT +12:00 ") << qint64(720);
        // The sign applies to hours and minutes together: "-0:30" is −(0 × 60 + 30) = −30, not
        // +30.
        QTest::newRow("-0:30") << QStringLiteral("GMT -0:30") << qint64(-30);
        QTest::newRow("empty") << QString()
                               << qint64(QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTime()) / 60);
    }
    void typedTimeZonesAndNumbers()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, minutes);
        TFormFtpConnect f(nullptr, QStringLiteral("h"), QStringLiteral("u"), QString(), {}, kAnon);
        // setEditText overrides whatever the combo would otherwise show, so the parse sees exactly
        // this text.
        f.ComboBoxTimeZone->setEditText(zone);
        QCOMPARE(f.GetTimeZoneMinutes(), minutes);
    }

    // A port or time-out the connection could not use is an error like
    // text that is no number: a time-out of 0 would end every wait at once,
    // a negative one none, and past 2147483 seconds it overflows.
    void badPortOrTimeoutIsAnError_data()
    {
        // isPort selects which field gets the text; ok says whether the value must be accepted.
        QTest::addColumn<bool>("isPort");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("port not a number") << true << QStringLiteral("21x") << false;
        QTest::newRow("port 0") << true << QStringLiteral("0") << false;
        // 65557 is just over the largest port, 65535, which the next row accepts.
        QTest::newRow("port past 65535") << true << QStringLiteral("65557") << false;
        QTest::newRow("port 65535") << true << QStringLiteral("65535") << true;
        QTest::newRow("time-out empty") << false << QString() << false;
        QTest::newRow("time-out 0") << false << QStringLiteral("0") << false;
        QTest::newRow("time-out negative") << false << QStringLiteral("-1") << false;
        // 2147483 × 1000 = 2147483000 still fits in a signed 32-bit int, but 2147484 × 1000 =
        // 2147484000 does not.
        QTest::newRow("time-out past 2147483 s") << false << QStringLiteral("2147484") << false;
        QTest::newRow("time-out 2147483 s") << false << QStringLiteral("2147483") << true;
        QTest::newRow("time-out 1 s") << false << QStringLiteral("1") << true;
    }
    void badPortOrTimeoutIsAnError()
    {
        QFETCH(bool, isPort);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        TFormFtpConnect f(nullptr, QStringLiteral("h"), QStringLiteral("u"), QString(), {}, kAnon);
        (isPort ? f.LabeledEditPort : f.LabeledEditReadTimeOut)->setText(text);
        bool thrown = false;
        try {
            // An accepted value must equal the plain integer of the text; a refused one must throw
            // instead of returning.
            const int value = isPort ? f.PortValue() : f.ReadTimeOutValue();
            QCOMPARE(value, text.toInt());
        } catch (const Exception& e) {
            thrown = true;
            // The refusal message must be exactly the text built by the matching refusal function
            // for the same input.
            QCOMPARE(e.Message(), isPort ? FtpPortRefusal(text) : FtpReadTimeOutRefusal(text));
        }
        // Exactly one outcome per row: a throw for bad input, a value for good input.
        QCOMPARE(thrown, !ok);
    }

    void connectButtonAndEscapeGiveTheResults()
    {
        {
            // Each exec gets its own dialog and its own OnNextModal callback.
            TFormFtpConnect f(nullptr, QStringLiteral("h"), QStringLiteral("u"), QString(), {}, kAnon);
            OnNextModal([](QDialog* d) { static_cast<TFormFtpConnect*>(d)->ButtonOk->click(); });
            // Clicking the connect button ends the modal loop with mr::Ok; Escape below ends it
            // with mr::Cancel.
            QCOMPARE(f.exec(), mr::Ok);
        }
        TFormFtpConnect f(nullptr, QStringLiteral("h"), QStringLiteral("u"), QString(), {}, kAnon);
        OnNextModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(f.exec(), mr::Cancel);
    }

    void askConnectShowsThePortOfTheAddress()
    {
        StateFiles files;
        struct Case {
            int addressPort;
            QString shown;
        };
        // An address port of 2121 is shown as is; 0 means the address has none, so the default 21
        // appears.
        const Case cases[] = {{2121, QStringLiteral("2121")}, {0, QStringLiteral("21")}};
        for (const Case& c : cases) {
            FtpConnectSettings s;
            QString host, port;
            // The fields are read before OK is clicked, while the dialog is still open.
            OnNextModal([&](QDialog* d) {
                auto* f = static_cast<TFormFtpConnect*>(d);
                host = f->LabeledEditServerName->text();
                port = f->LabeledEditPort->text();
                f->ButtonOk->click();
            });
            // AskFtpConnect returns true when the dialog is confirmed and writes the result into
            // s.
            QVERIFY(AskFtpConnect(nullptr, QStringLiteral("127.0.0.2"), c.addressPort, QString(), QStringLiteral("/"), s));
            QCOMPARE(host, QStringLiteral("127.0.0.2"));
            QCOMPARE(port, c.shown);
            QCOMPARE(s.Host, QStringLiteral("127.0.0.2"));
            // The settings take the port as shown in the field, so 0 in the address comes back as
            // 21.
            QCOMPARE(s.Port, c.shown.toInt());
        }
    }

    void askConnectReadsTheDialogBack()
    {
        StateFiles files;
        FtpConnectSettings s;
        OnNextModal([](QDialog* d) {
            auto* f = static_cast<TFormFtpConnect*>(d);
            f->LabeledEditPort->setText(QStringLiteral("2121"));
            f->LabeledEditPassword->setText(QStringLiteral("pw"));
            f->CheckBoxPassive->click();
            f->ComboBoxServerEncording->setEditText(QStringLiteral("UTF-8"));
            f->ComboBoxTimeZone->setEditText(QStringLiteral("GMT -5:00 (EST)"));
            f->ButtonOk->click();
        });
        // A user containing "%40" is returned verbatim in s.User, with no percent-decoding.
        QVERIFY(AskFtpConnect(nullptr, QStringLiteral("h"), 0, QStringLiteral("me%40x"), QStringLiteral("/d"), s));
        QCOMPARE(s.Host, QStringLiteral("h"));
        QCOMPARE(s.User, QStringLiteral("me%40x"));
        QCOMPARE(s.Port, 2121);
        QCOMPARE(s.Password, QStringLiteral("pw"));
        QCOMPARE(s.Dir, QStringLiteral("/d"));
        QVERIFY(s.Passive);
        // Fields the callback left untouched come back with their defaults: 30 seconds and "-alL".
        QCOMPARE(s.ReadTimeoutSeconds, 30);
        QCOMPARE(s.Encoding, QStringLiteral("UTF-8"));
        QCOMPARE(s.ListOpt, QStringLiteral("-alL"));
        // "GMT -5:00 (EST)" gives −(5 × 60) = −300 minutes.
        QCOMPARE(s.TimeZoneMinutes, -300);

        OnNextModal([](QDialog* d) { static_cast<TFormFtpConnect*>(d)->ButtonCancel->click(); });
        // Cancelling makes AskFtpConnect return false.
        QVERIFY(!AskFtpConnect(nullptr, QStringLiteral("h"), 0, QString(), QString(), s));

    }

    // A number the connection cannot use is refused while the dialog is
    // open: the message names what is allowed, the field is shown, and all
    // that was typed stays for the mending.
    void badNumberKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("isPort");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out 0") << false << QStringLiteral("0");
        QTest::newRow("port 70000") << true << QStringLiteral("70000");
        QTest::newRow("port not a number") << true << QStringLiteral("port");
    }
    void badNumberKeepsTheDialogOpen()
    {
        QFETCH(bool, isPort);
        QFETCH(QString, text);
        StateFiles files;
        // FakeQuestions records every message the dialog shows, so the test can count the refusals
        // and read their text.
        FakeQuestions questions;
        FtpConnectSettings s;
        bool stayed = false;
        int page = -1;
        bool focused = false;
        OnNextModal([&](QDialog* d) {
            auto* f = static_cast<TFormFtpConnect*>(d);
            LabeledEdit* field = isPort ? f->LabeledEditPort : f->LabeledEditReadTimeOut;
            f->LabeledEditPassword->setText(QStringLiteral("typed"));
            // Starting on the page that does not hold the bad field lets the test see the dialog
            // switch to it: the port lives on page 0, the time-out on page 1.
            f->PageControl1->setCurrentIndex(isPort ? 1 : 0); // the other page
            field->setText(text);
            f->ButtonOk->click();
            // Read right after the first click, before mending: the dialog must still be visible,
            // and the bad field's page and edit must be active.
            stayed = f->isVisible();
            page = f->PageControl1->currentIndex();
            focused = f->focusWidget() == field->Edit;
            // After the field is mended, the second click closes the dialog with OK, so
            // AskFtpConnect returns true.
            field->setText(isPort ? QStringLiteral("2121") : QStringLiteral("5"));
            f->ButtonOk->click();
        });
        QVERIFY(AskFtpConnect(nullptr, QStringLiteral("h"), 0, QString(), QString(), s));
        QVERIFY(stayed);
        QCOMPARE(page, isPort ? 0 : 1);
        QVERIFY(focused);
        // Two clicks but one message: the mended value passes without another refusal.
        QCOMPARE(questions.Asked.size(), 1);
        QCOMPARE(questions.Asked[0].Text, isPort ? FtpPortRefusal(text) : FtpReadTimeOutRefusal(text));
        QVERIFY(questions.Asked[0].Text.contains(isPort ? QStringLiteral("1～65535") : QStringLiteral("1～2147483")));
        // The password typed before the refusal survives into the result.
        QCOMPARE(s.Password, QStringLiteral("typed"));
        // The field that was not under test keeps its default.
        QCOMPARE(s.Port, isPort ? 2121 : 21);
        QCOMPARE(s.ReadTimeoutSeconds, isPort ? 30 : 5);
    }

    void transferOptionPersistsOnTheConnection()
    {
        // TransferMode lives on the connection; AskFtpTransferMode writes the choice back into the
        // variable passed to it, which is how the choice persists between dialogs.
        TFtpEx conn;
        conn.TransferMode = 0;
        OnNextModal([](QDialog* d) {
            auto* f = static_cast<TFormFtpCopyOption*>(d);
            QCOMPARE(f->windowTitle(), QStringLiteral("転送オプション"));
            QCOMPARE(f->RadioGroupTransferType->ItemIndex(), 0);
            // Clicking the third radio button makes ItemIndex 2, and OK stores that value.
            f->RadioGroupTransferType->Button(2)->click();
            f->ButtonOk->click();
        });
        QVERIFY(AskFtpTransferMode(conn.TransferMode));
        QCOMPARE(conn.TransferMode, 2);

        // The next dialog opens on the last choice; cancelling keeps it.
        int shown = -1;
        OnNextModal([&shown](QDialog* d) {
            auto* f = static_cast<TFormFtpCopyOption*>(d);
            shown = f->RadioGroupTransferType->ItemIndex();
            // A different choice is clicked, but Escape cancels, so AskFtpTransferMode returns
            // false and leaves TransferMode at 2.
            f->RadioGroupTransferType->Button(1)->click();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!AskFtpTransferMode(conn.TransferMode));
        QCOMPARE(shown, 2);
        QCOMPARE(conn.TransferMode, 2);
    }
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot; the moc
// include that follows is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(FtpFormsTest)
#include "FtpFormsTest.moc"
