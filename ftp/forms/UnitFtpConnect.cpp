/*
 * Connection dialog for an FTP server: a basic tab and an options tab, filled from the address the
 * caller gives and from the saved site that best matches it. Build must run before Fill, because
 * Fill writes into the widgets that Build creates. done intercepts OK and runs NumbersFit, which
 * keeps the dialog open on a port or timeout that does not parse or fit. AskFtpConnect then reads
 * every field into FtpConnectSettings, relying on that check so its own PortValue and
 * ReadTimeOutValue calls succeed.
 */
#include "ftp/forms/UnitFtpConnect.h"

#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/FtpSiteRules.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

QList<FtpSite> SavedSites()
{
    // An empty list when Config1 gives no configuration, so the dialog then loads no site.
    QList<FtpSite> sites;
    if (const TConfig1* c = Config1())
        for (int i = 0; i < c->GetFtpCount(); ++i) sites.append(c->GetFtpSite(i));
    return sites;
}

QString AnonymousPass()
{
    const TConfig1* c = Config1();
    // An empty password when there is no configuration.
    return c ? c->GetFtpAnonymousPass() : QString();
}

LabeledEdit* NewEdit(const QString& label, QWidget* parent, const char* name)
{
    return Named(new LabeledEdit(label, parent), name);
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = Named(new QComboBox(parent), name);
    // Editable, so a value missing from the list can be typed. Index 0 is the empty item, which
    // the labels describe as no conversion or the client's own zone.
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

// The field as a decimal integer that fits: a number the connection could
// not use is refused like no number, with the refusal's text.
int DecimalField(const LabeledEdit* edit, bool (*fits)(int), QString (*refusal)(const QString&))
{
    bool ok = false;
    // Trimmed and read in base 10: " 21 " gives 21, while "0x15" or "" fail. The refusal text gets
    // the field as typed, untrimmed.
    const QString text = edit->text().trimmed();
    const int value = text.toInt(&ok, 10);
    if (!ok || !fits(value)) throw Exception(refusal(edit->text()));
    return value;
}

} // namespace

// Reads the saved sites and the anonymous password from the configuration, then defers to the
// constructor that takes them as arguments.
TFormFtpConnect::TFormFtpConnect(QWidget* owner, const QString& server, const QString& user, const QString& folder,
                                 int pickedSite, int port)
    : TFormFtpConnect(owner, server, user, folder, SavedSites(), AnonymousPass(), pickedSite, port)
{
}

TFormFtpConnect::TFormFtpConnect(QWidget* owner, const QString& server, const QString& user, const QString& folder,
                                 const QList<FtpSite>& sites, const QString& anonymousPass, int pickedSite, int port)
    : DialogForm(owner)
{
    Build();
    Fill(server, user, folder, sites, anonymousPass, pickedSite, port);
}

void TFormFtpConnect::Build()
{
    setObjectName(QStringLiteral("FormFtpConnect"));
    setWindowTitle(QStringLiteral("ConnectFTP"));
    resize(338, 357);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");

    auto* basic = new QWidget(PageControl1);
    LabeledEditServerName = NewEdit(QStringLiteral("サーバ(Host)名(&S)"), basic, "LabeledEditServerName");
    LabeledEditPort = NewEdit(QStringLiteral("ポート(&P)"), basic, "LabeledEditPort");
    LabeledEditUserName = NewEdit(QStringLiteral("ユーザ名(&U)"), basic, "LabeledEditUserName");
    LabeledEditUserName->setToolTip(QStringLiteral("@は%40 その他特殊文字はURLエンコードしてください"));
    LabeledEditPassword = NewEdit(QStringLiteral("パスワード(&P)"), basic, "LabeledEditPassword");
    LabeledEditPassword->Edit->setEchoMode(QLineEdit::Password);
    LabeledEditDir = NewEdit(QStringLiteral("初期ディレクトリ(&D) (空白の場合はサーバに任せる)"), basic, "LabeledEditDir");
    CheckBoxPassive = Named(new QCheckBox(QStringLiteral("Passiveモード(&P)"), basic), "CheckBoxPassive");
    auto* basicLayout = new QVBoxLayout(basic);
    auto* serverRow = new QHBoxLayout;
    // Stretch 3 to 1: the server field takes three quarters of the row, the port one quarter.
    serverRow->addWidget(LabeledEditServerName, 3);
    serverRow->addWidget(LabeledEditPort, 1);
    basicLayout->addLayout(serverRow);
    basicLayout->addWidget(LabeledEditUserName);
    basicLayout->addWidget(LabeledEditPassword);
    basicLayout->addWidget(LabeledEditDir);
    basicLayout->addWidget(CheckBoxPassive);
    basicLayout->addStretch(1);
    PageControl1->addTab(basic, QStringLiteral("基本(&B)"));

    auto* options = new QWidget(PageControl1);
    LabeledEditAsciiTransferExt =
        NewEdit(QStringLiteral("「拡張子判別転送」時のASCII転送拡張子(&A)"), options, "LabeledEditAsciiTransferExt");
    CheckBoxUseMLST = Named(new QCheckBox(QStringLiteral("MLSTを使用する(使用可能な場合)"), options), "CheckBoxUseMLST");
    LabeledEditListOpt = NewEdit(QStringLiteral("LISTオプション(&L)"), options, "LabeledEditListOpt");
    ComboBoxServerEncording = NewCombo(options, "ComboBoxServerEncording",
                                       {QString(), QStringLiteral("SJIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")});
    ComboBoxTimeZone = NewCombo(
        options, "ComboBoxTimeZone",
        {QString(), QStringLiteral("GMT -12:00"), QStringLiteral("GMT -11:00"), QStringLiteral("GMT -10:00"),
         QStringLiteral("GMT -9:00"), QStringLiteral("GMT -8:00 (PST)"), QStringLiteral("GMT -7:00 (MST)"),
         QStringLiteral("GMT -6:00 (CST)"), QStringLiteral("GMT -5:00 (EST)"), QStringLiteral("GMT -4:00"),
         QStringLiteral("GMT -3:00"), QStringLiteral("GMT -2:00"), QStringLiteral("GMT -1:00"), QStringLiteral("GMT"),
         QStringLiteral("GMT +1:00"), QStringLiteral("GMT +2:00"), QStringLiteral("GMT +3:00"),
         QStringLiteral("GMT +4:00"), QStringLiteral("GMT +5:00"), QStringLiteral("GMT +6:00"),
         QStringLiteral("GMT +7:00"), QStringLiteral("GMT +8:00"), QStringLiteral("GMT +9:00 (JST)"),
         QStringLiteral("GMT +10:00"), QStringLiteral("GMT +11:00"), QStringLiteral("GMT +12:00 ")});
    LabeledEditReadTimeOut = NewEdit(QStringLiteral("受信タイムアウト(sec)(&R)"), options, "LabeledEditReadTimeOut");
    CheckBoxMdtmLocal =
        Named(new QCheckBox(QStringLiteral("MDTMはlocaltimeを返す(ProFTPD1.2.0pre9未満等)"), options), "CheckBoxMdtmLocal");
    CheckBoxShareSession = Named(
        new QCheckBox(QStringLiteral("セッションを共有する(処理中は他の処理不可)(&S)"), options), "CheckBoxShareSession");
    auto* encodingLabel = new QLabel(QStringLiteral("文字コード変換(空白は変換なし)(&E)"), options);
    encodingLabel->setBuddy(ComboBoxServerEncording);
    auto* zoneLabel = new QLabel(QStringLiteral("タイムゾーン(空白はクライアントと同じ)(&T)"), options);
    zoneLabel->setBuddy(ComboBoxTimeZone);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(LabeledEditAsciiTransferExt);
    optionsLayout->addWidget(CheckBoxUseMLST);
    optionsLayout->addWidget(LabeledEditListOpt);
    optionsLayout->addWidget(encodingLabel);
    optionsLayout->addWidget(ComboBoxServerEncording);
    optionsLayout->addWidget(zoneLabel);
    optionsLayout->addWidget(ComboBoxTimeZone);
    optionsLayout->addWidget(LabeledEditReadTimeOut);
    optionsLayout->addWidget(CheckBoxMdtmLocal);
    optionsLayout->addWidget(CheckBoxShareSession);
    optionsLayout->addStretch(1);
    PageControl1->addTab(options, QStringLiteral("オプション(&O)"));

    ButtonOk = NewOkButton(this);
    ButtonOk->setText(QStringLiteral("接続(&N)"));
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
    // clicked fires only on the user's click, not on setChecked. For that reason LoadSite calls
    // the handler itself after setting the box.
    connect(CheckBoxUseMLST, &QCheckBox::clicked, this, &TFormFtpConnect::CheckBoxUseMLSTClick);
}

void TFormFtpConnect::Fill(const QString& server, const QString& user, const QString& folder,
                           const QList<FtpSite>& sites, const QString& anonymousPass, int pickedSite, int port)
{
    // "unknown" until a saved site with a name of its own fills it.
    setWindowTitle(QStringLiteral("unknown"));
    // Every field is reset to its default first, so one that no site sets shows the default rather
    // than an earlier value.
    LabeledEditServerName->setText(server);
    LabeledEditUserName->setText(user);
    LabeledEditDir->setText(folder);
    LabeledEditPassword->setText(QString());
    LabeledEditPort->setText(QStringLiteral("21"));
    CheckBoxPassive->setChecked(false);
    LabeledEditAsciiTransferExt->setText(QStringLiteral(".txt;.html;.htm;.cgi;.pl"));
    LabeledEditListOpt->setText(QStringLiteral("-alL"));
    ComboBoxTimeZone->setEditText(QString());
    LabeledEditReadTimeOut->setText(QStringLiteral("30"));
    CheckBoxMdtmLocal->setChecked(false);
    CheckBoxShareSession->setChecked(false);
    ComboBoxServerEncording->setEditText(QString());

    // Exact, case-sensitive comparison of both server and user.
    const auto matches = [&](const FtpSite& site) { return site.Server == server && site.User == user; };
    // Sites may share server and user (with other ports, folders or
    // options): the one picked is the one meant. A typed address takes the
    // first with the port it names, else the first: never another port's
    // password when that port has a site of its own.
    loadedSite_ = -1;
    // The picked index counts only if it is in range and that site matches. A picked site for
    // another server is ignored, and the search below runs instead.
    if (pickedSite >= 0 && pickedSite < sites.size() && matches(sites[pickedSite])) loadedSite_ = pickedSite;
    // Runs only when no site was picked and the address names a port (port > 0). The first
    // matching site on that port wins.
    for (qsizetype i = 0; loadedSite_ < 0 && port > 0 && i < sites.size(); ++i)
        if (matches(sites[i]) && sites[i].Port == port) loadedSite_ = static_cast<int>(i);
    // Falls back to the first site that matches server and user, whatever its port.
    if (loadedSite_ < 0) {
        const auto first = std::find_if(sites.begin(), sites.end(), matches);
        if (first != sites.end()) loadedSite_ = static_cast<int>(first - sites.begin());
    }
    // LoadSite is given the caller's server, user and folder, so those fields keep what was passed
    // in. The password, port and options come from the site.
    if (loadedSite_ >= 0) LoadSite(sites[loadedSite_], server, user, folder);
    // The address's own port comes before a site's.
    if (port > 0) LabeledEditPort->setText(QString::number(port));
    // Runs after any site has loaded, so a site's user name and saved password take precedence.
    // The configured anonymous password fills only an empty password for "anonymous".
    if (LabeledEditUserName->text().isEmpty()) LabeledEditUserName->setText(QStringLiteral("anonymous"));
    if (LabeledEditUserName->text() == QLatin1String("anonymous") && LabeledEditPassword->text().isEmpty())
        LabeledEditPassword->setText(anonymousPass);
}

void TFormFtpConnect::LoadSite(const FtpSite& site, const QString& server, const QString& user,
                               const QString& folder)
{
    // A site without a name leaves the title "unknown" that Fill set.
    if (!site.Name.isEmpty()) setWindowTitle(site.Name);
    LabeledEditServerName->setText(server);
    LabeledEditUserName->setText(user);
    LabeledEditPassword->setText(site.Pass);
    LabeledEditPort->setText(QString::number(site.Port));
    LabeledEditDir->setText(folder);
    CheckBoxPassive->setChecked(site.Passive);
    LabeledEditAsciiTransferExt->setText(site.AsciiTransferExt);
    CheckBoxUseMLST->setChecked(site.UseMLST);
    // setChecked emits no clicked, so the LIST option field is enabled or disabled here to match
    // the site's MLST setting.
    CheckBoxUseMLSTClick();
    LabeledEditListOpt->setText(site.ListOpt);
    ComboBoxTimeZone->setEditText(site.TZone);
    LabeledEditReadTimeOut->setText(QString::number(site.ReadTimeOut));
    CheckBoxMdtmLocal->setChecked(site.MdtmLocal);
    CheckBoxShareSession->setChecked(site.ShareSession);
    ComboBoxServerEncording->setEditText(site.ServerEncording);
}

void TFormFtpConnect::CheckBoxUseMLSTClick()
{
    // The LIST option field can be edited only while MLST is off.
    LabeledEditListOpt->setEnabled(!CheckBoxUseMLST->isChecked());
}

std::int64_t TFormFtpConnect::GetTimeZoneMinutes() const
{
    // Passes the combo's current text, typed or picked, to TimeZoneTextToMinutes.
    return TimeZoneTextToMinutes(ComboBoxTimeZone->currentText());
}

int TFormFtpConnect::PortValue() const { return DecimalField(LabeledEditPort, IsFtpPort, FtpPortRefusal); }

int TFormFtpConnect::ReadTimeOutValue() const
{
    return DecimalField(LabeledEditReadTimeOut, IsFtpReadTimeOut, FtpReadTimeOutRefusal);
}

void TFormFtpConnect::done(int result)
{
    // Only OK is checked. Cancel, or any other result, closes the dialog whatever the fields hold.
    if (result == mr::Ok && !NumbersFit()) return;
    DialogForm::done(result);
}

bool TFormFtpConnect::NumbersFit()
{
    // Checked while the dialog is still open: what was typed stays, and the
    // field to mend is shown.
    const std::pair<LabeledEdit*, int (TFormFtpConnect::*)() const> numbers[] = {
        {LabeledEditPort, &TFormFtpConnect::PortValue}, {LabeledEditReadTimeOut, &TFormFtpConnect::ReadTimeOutValue}};
    for (const auto& [edit, value] : numbers) {
        try {
            (this->*value)();
        } catch (const Exception& e) {
            // Brings up the tab that holds the bad field, for example the options tab for the
            // timeout, so the focus and selection below are visible.
            for (int page = 0; page < PageControl1->count(); ++page)
                if (PageControl1->widget(page)->isAncestorOf(edit)) PageControl1->setCurrentIndex(page);
            // The message is the refusal text built from what was typed.
            Questions().MessageBox(e.Message(), windowTitle(), MsgButtons::Ok, MsgIcon::Error);
            edit->Edit->setFocus();
            edit->Edit->selectAll();
            return false;
        }
    }
    return true;
}

bool AskFtpConnect(QWidget* owner, const QString& host, int port, const QString& user, const QString& path,
                   FtpConnectSettings& out, int pickedSite)
{
    // Built with the constructor that reads the saved sites from the configuration.
    auto dialog = std::make_unique<TFormFtpConnect>(owner, host, user, path, pickedSite, port);
    const bool ok = dialog->exec() == mr::Ok;
    if (ok) {
        out.Host = dialog->LabeledEditServerName->text();
        // done accepted OK only after PortValue and ReadTimeOutValue parsed these same texts, and
        // the closed dialog can no longer change them, so both succeed here.
        out.Port = dialog->PortValue();
        out.User = dialog->LabeledEditUserName->text();
        out.Password = dialog->LabeledEditPassword->text();
        out.Dir = dialog->LabeledEditDir->text();
        out.Passive = dialog->CheckBoxPassive->isChecked();
        out.ReadTimeoutSeconds = dialog->ReadTimeOutValue();
        // For an editable combo, currentText is what the user typed or picked.
        out.Encoding = dialog->ComboBoxServerEncording->currentText();
        out.UseMLST = dialog->CheckBoxUseMLST->isChecked();
        out.ListOpt = dialog->LabeledEditListOpt->text();
        out.AsciiExt = dialog->LabeledEditAsciiTransferExt->text();
        out.TimeZoneMinutes = dialog->GetTimeZoneMinutes();
        out.MdtmLocal = dialog->CheckBoxMdtmLocal->isChecked();
        out.ShareSession = dialog->CheckBoxShareSession->isChecked();
        out.Site = dialog->LoadedSite();
    }
    // The dialog is destroyed before pending events are processed and the caller gets the answer.
    dialog.reset();
    QCoreApplication::processEvents();
    return ok;
}
