/*
 * Builds the FTP site dialog's two tab pages and the user command dialog, and moves an FtpSite in
 * and out of the site dialog's controls. The constructor stacks each control into its page's
 * column through Add or Combo, wires OK, the anonymous button and the MLST box, then loads a fresh
 * FtpSite with an empty name. Load fills the controls and Site reads them back field by field.
 * FormCloseQuery sits between the two, so OK sets the Ok result only after the name, server, port
 * and read timeout pass. The user command dialog is only laid out here: two labeled edits over an
 * OK and Cancel row.
 */
#include "settingslib/UnitFtpConfig.h"

#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "foundation/ValueText.h"
#include "settingslib/UnitConfigPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// Appends control to the page's column, which Column creates on first use. It then passes the
// control through Named and returns it as the same type, so each builder line places the control
// and yields a typed member in one step.
template <class T>
T* Add(QWidget* page, T* control, const char* name)
{
    Column(page)->addWidget(control);
    return Named(control, name);
}

// Puts a caption label above an editable combo box and makes the label the box's buddy, so the
// caption's & mnemonic moves focus to the box. Because the box is editable, text outside items can
// be typed, and Load and Site move the value through currentText.
QComboBox* Combo(QWidget* page, const char* name, const QString& label, const QStringList& items)
{
    auto* caption = new QLabel(label, page);
    Column(page)->addWidget(caption);
    auto* box = Add(page, new QComboBox(page), name);
    box->setEditable(true);
    box->addItems(items);
    caption->setBuddy(box);
    return box;
}

} // namespace

TFormFtpConfig::TFormFtpConfig(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormFtpConfig"));
    setWindowTitle(QStringLiteral("FTP設定"));
    resize(338, 357);
    auto* pages = new QTabWidget(this);
    auto* basic = new QWidget(pages);
    auto* option = new QWidget(pages);
    pages->addTab(basic, QStringLiteral("基本(&B)"));
    pages->addTab(option, QStringLiteral("オプション(&O)"));

    LabeledEditName = Add(basic, new LabeledEdit(QStringLiteral("設定名(&N)"), basic), "LabeledEditName");
    LabeledEditServer = Add(basic, new LabeledEdit(QStringLiteral("サーバ(Host)名(&S)"), basic), "LabeledEditServer");
    LabeledEditPort = Add(basic, new LabeledEdit(QStringLiteral("ポート(&P)"), basic), "LabeledEditPort");
    LabeledEditUser = Add(basic, new LabeledEdit(QStringLiteral("ユーザ名(&U)"), basic), "LabeledEditUser");
    LabeledEditUser->setToolTip(QStringLiteral("@は%40 その他特殊文字はURLエンコードしてください"));
    // The button only fills fields, through ButtonAnonymousClick; the password entered by the user
    // is cleared rather than kept.
    ButtonAnonymous = Add(basic, new QPushButton(QStringLiteral("&anonymous"), basic), "ButtonAnonymous");
    ButtonAnonymous->setToolTip(
        QStringLiteral("ユーザ名=anonymous、パスワード=(空)の場合のパスワードはメールアドレス(Anonymous用)になります"));
    LabeledEditPass = Add(basic, new LabeledEdit(QStringLiteral("パスワード(&P)"), basic), "LabeledEditPass");
    LabeledEditPass->Edit->setEchoMode(QLineEdit::Password);
    LabeledEditInitDir = Add(basic, new LabeledEdit(QStringLiteral("初期ディレクトリ(&D)(空の場合はサーバに任せる)"), basic),
                             "LabeledEditInitDir");
    CheckBoxPassive = Add(basic, new QCheckBox(QStringLiteral("Passiveモード(&P)"), basic), "CheckBoxPassive");
    // The stretch keeps the basic page's controls packed at the top when the dialog is taller than
    // they need.
    Column(basic)->addStretch();

    LabeledEditAsciiTransferExt =
        Add(option, new LabeledEdit(QStringLiteral("「拡張子判別転送」時のASCII転送拡張子(&A)"), option),
            "LabeledEditAsciiTransferExt");
    CheckBoxUseMLST =
        Add(option, new QCheckBox(QStringLiteral("MLSTを使用する(使用可能な場合)"), option), "CheckBoxUseMLST");
    LabeledEditListOpt = Add(option, new LabeledEdit(QStringLiteral("LISTオプション(&L)"), option), "LabeledEditListOpt");
    // The leading empty item lets the blank choice named in the caption be picked from the list,
    // not only typed.
    ComboBoxServerEncording = Combo(option, "ComboBoxServerEncording",
                                    QStringLiteral("文字コード変換(空白は変換なし)(&E)"),
                                    {QString(), QStringLiteral("SJIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")});
    // Starts with an empty entry, then adds one entry per whole hour from -12 to +12, making 26
    // items. For example, h=0 gives "GMT", h=-5 gives "GMT -5:00 (EST)" and h=9 gives "GMT +9:00
    // (JST)".
    QStringList zones{QString()};
    for (int h = -12; h <= 12; ++h) {
        // The sign is written separately and the hour through std::abs, so -5 becomes "-5" rather
        // than a doubled minus.
        QString zone = h == 0 ? QStringLiteral("GMT") : QStringLiteral("GMT %1%2:00").arg(h > 0 ? "+" : "-").arg(std::abs(h));
        if (h == -8) zone += QStringLiteral(" (PST)");
        if (h == -7) zone += QStringLiteral(" (MST)");
        if (h == -6) zone += QStringLiteral(" (CST)");
        if (h == -5) zone += QStringLiteral(" (EST)");
        if (h == 9) zone += QStringLiteral(" (JST)");
        zones.append(zone);
    }
    ComboBoxTimeZone =
        Combo(option, "ComboBoxTimeZone", QStringLiteral("タイムゾーン(空白はクライアントと同じ)(&T)"), zones);
    LabeledEditReadTimeOut =
        Add(option, new LabeledEdit(QStringLiteral("受信タイムアウト(sec)(&R)"), option), "LabeledEditReadTimeOut");
    CheckBoxMdtmLocal = Add(option, new QCheckBox(QStringLiteral("MDTMはlocaltimeを返す(ProFTPD1.2.0pre9未満等)"), option),
                            "CheckBoxMdtmLocal");
    CheckBoxShareSession = Add(option, new QCheckBox(QStringLiteral("セッションを共有する(処理中は他の処理不可)(&S)"), option),
                               "CheckBoxShareSession");
    Column(option)->addStretch();

    ButtonOk = Named(new QPushButton(QStringLiteral("&OK"), this), "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));

    // OK sets mr::Ok only when FormCloseQuery accepts. Otherwise its message has already been
    // shown, and the dialog stays open with the entries as typed.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (FormCloseQuery())
            SetModalResult(mr::Ok);
    });
    connect(ButtonAnonymous, &QPushButton::clicked, this, &TFormFtpConfig::ButtonAnonymousClick);
    // The MLST box's toggled signal keeps the LIST option's enabled state in step on every change.
    connect(CheckBoxUseMLST, &QCheckBox::toggled, this, &TFormFtpConfig::CheckBoxUseMLSTClick);

    // A new site's values.
    FtpSite fresh;
    // Load sets every control from FtpSite's defaults, with the name emptied, so OK refuses until
    // a name is typed. The connections above are already in place when this runs.
    fresh.Name.clear();
    Load(fresh);
}

// Sets each control from site, showing port and read timeout as decimal text. The combo boxes are
// editable, so a stored encoding or zone that matches no item still shows as typed text.
void TFormFtpConfig::Load(const FtpSite& s)
{
    LabeledEditName->setText(s.Name);
    LabeledEditServer->setText(s.Server);
    LabeledEditPort->setText(QString::number(s.Port));
    LabeledEditUser->setText(s.User);
    LabeledEditPass->setText(s.Pass);
    LabeledEditInitDir->setText(s.InitDir);
    CheckBoxPassive->setChecked(s.Passive);
    LabeledEditAsciiTransferExt->setText(s.AsciiTransferExt);
    CheckBoxUseMLST->setChecked(s.UseMLST);
    LabeledEditListOpt->setText(s.ListOpt);
    ComboBoxServerEncording->setCurrentText(s.ServerEncording);
    ComboBoxTimeZone->setCurrentText(s.TZone);
    LabeledEditReadTimeOut->setText(QString::number(s.ReadTimeOut));
    CheckBoxMdtmLocal->setChecked(s.MdtmLocal);
    CheckBoxShareSession->setChecked(s.ShareSession);
    // Sets the LIST option's enabled state directly, since toggled fires only when setChecked
    // actually changes the box.
    CheckBoxUseMLSTClick();
}

// Reads every control back into a new FtpSite. Port or read-timeout text that is not a number
// becomes 0 through StrToIntDef.
FtpSite TFormFtpConfig::Site() const
{
    FtpSite s;
    s.Name = LabeledEditName->text();
    s.Server = LabeledEditServer->text();
    s.Port = StrToIntDef(LabeledEditPort->text(), 0);
    s.User = LabeledEditUser->text();
    s.Pass = LabeledEditPass->text();
    s.InitDir = LabeledEditInitDir->text();
    s.Passive = CheckBoxPassive->isChecked();
    s.AsciiTransferExt = LabeledEditAsciiTransferExt->text();
    s.UseMLST = CheckBoxUseMLST->isChecked();
    s.ListOpt = LabeledEditListOpt->text();
    s.ServerEncording = ComboBoxServerEncording->currentText();
    s.TZone = ComboBoxTimeZone->currentText();
    s.ReadTimeOut = StrToIntDef(LabeledEditReadTimeOut->text(), 0);
    s.MdtmLocal = CheckBoxMdtmLocal->isChecked();
    s.ShareSession = CheckBoxShareSession->isChecked();
    return s;
}

// Checks in a fixed order and stops at the first failure, so each OK shows at most one message: an
// empty name or server first, then the port, then the read timeout.
bool TFormFtpConfig::FormCloseQuery()
{
    if (LabeledEditName->text().isEmpty() || LabeledEditServer->text().isEmpty()) {
        Questions().MessageBox(QStringLiteral("設定内容が足りません"), windowTitle(), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // Checked before anything is taken over; a number a connection could
    // not use is no better than no number.
    struct Number {
        const LabeledEdit* Edit;
        bool (*Fits)(int);
        QString (*Refusal)(const QString&);
    };
    const Number numbers[] = {{LabeledEditPort, IsFtpPort, FtpPortRefusal},
                              {LabeledEditReadTimeOut, IsFtpReadTimeOut, FtpReadTimeOutRefusal}};
    for (const Number& number : numbers) {
        int value = 0;
        // A text that is not a whole number (such as "21a") and a number the range test rejects
        // both lead to the same refusal, which quotes the raw text.
        if (!TryStrToInt(number.Edit->text(), value) || !number.Fits(value)) {
            Questions().MessageBox(number.Refusal(number.Edit->text()), windowTitle(), MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
    }
    return true;
}

void TFormFtpConfig::ButtonAnonymousClick()
{
    LabeledEditUser->setText(QStringLiteral("anonymous"));
    LabeledEditPass->setText(QString());
}

// The LIST options edit is enabled only while MLST is unticked. This runs on every toggle and at
// the end of Load.
void TFormFtpConfig::CheckBoxUseMLSTClick()
{
    LabeledEditListOpt->setEnabled(!CheckBoxUseMLST->isChecked());
}

// Only builds the layout. The results of the OK and Cancel buttons are left to NewOkButton and
// NewCancelButton.
TFormUserConfig::TFormUserConfig(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormUserConfig"));
    setWindowTitle(QStringLiteral("ユーザ定義設定"));
    resize(464, 134);
    LabeledEditTitle = Named(new LabeledEdit(QStringLiteral("タイトル(&T)"), this), "LabeledEditTitle");
    LabeledEditParam = Named(new LabeledEdit(QStringLiteral("マクロパラメータ(&P)"), this), "LabeledEditParam");
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabeledEditTitle);
    layout->addWidget(LabeledEditParam);
    layout->addStretch();
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
}
