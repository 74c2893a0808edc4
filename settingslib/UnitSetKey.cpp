/*
 * Builds the shortcut capture dialog and keeps the primary hot-key field and the raw-code edit box
 * in step. A pressed shortcut is written into the box as code text, and a typed number is put back
 * into the field. A text that is not a number is reported only when editing ends, through the
 * shared question service.
 */
#include "settingslib/UnitSetKey.h"

#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "foundation/UserQuestions.h"
#include "foundation/ValueText.h"
#include "settingslib/HotKeyEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormSetKey::TFormSetKey(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormSetKey"));
    setWindowTitle(QStringLiteral("SetKey"));

    Label1 = Named(new QLabel(QStringLiteral("フォーカスを当ててキーを押下してください 無効にするには[スペース]を押下してください "
                                             "Primaryのみ仮想キーコードでの指定が出来ます(0x005dなど)"),
                              this),
                   "Label1");
    Label1->setWordWrap(true);
    Label2 = Named(new QLabel(QStringLiteral("Primary"), this), "Label2");
    Label3 = Named(new QLabel(QStringLiteral("Secondary"), this), "Label3");
    HotKey1 = Named(new HotKeyEdit(this), "HotKey1");
    LabeledEdit1 = Named(new LabeledEdit(QStringLiteral("仮想キーコード入力用"), this), "LabeledEdit1");
    HotKey2 = Named(new HotKeyEdit(this), "HotKey2");
    HotKey3 = Named(new HotKeyEdit(this), "HotKey3");
    HotKey4 = Named(new HotKeyEdit(this), "HotKey4");
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);

    auto* grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(HotKey1, 0, 1);
    grid->addWidget(LabeledEdit1, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(HotKey2, 2, 1);
    grid->addWidget(HotKey3, 3, 1);
    grid->addWidget(HotKey4, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));

    // The inner line edit of LabeledEdit1 joins the tab chain, not its wrapper, so Tab moves from
    // the primary field straight into the text.
    setTabOrder(HotKey1, LabeledEdit1->Edit);
    setTabOrder(LabeledEdit1->Edit, HotKey2);
    setTabOrder(HotKey2, HotKey3);
    setTabOrder(HotKey3, HotKey4);
    setTabOrder(HotKey4, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);

    connect(HotKey1, &HotKeyEdit::HotKeyChanged, this, &TFormSetKey::HotKey1Change);
    connect(LabeledEdit1->Edit, &QLineEdit::textEdited, this, &TFormSetKey::LabeledEdit1Change);
    // editingFinished fires on Enter or loss of focus, so a partly typed code is not reported
    // while the user is still typing.
    connect(LabeledEdit1->Edit, &QLineEdit::editingFinished, this, &TFormSetKey::ReportInvalidCode);
    // Focus starts on the primary field, so the first key pressed is captured there.
    HotKey1->setFocus();
}

void TFormSetKey::HotKey1Change()
{
    // setText, not an edit: the edit box's handler does not run again.
    LabeledEdit1->setText(ShortCutToCode(HotKey1->HotKey()));
}

void TFormSetKey::LabeledEdit1Change()
{
    int value = 0;
    // For example, typing 65629 (65536 + 93) sets the primary field to code 93.
    if (TryStrToInt(LabeledEdit1->text(), value))
        HotKey1->SetHotKey(static_cast<TShortCut>(value & 0xFFFF));
}

void TFormSetKey::ReportInvalidCode()
{
    int value = 0;
    const QString text = LabeledEdit1->text();
    if (TryStrToInt(text, value))
        return;
    // The message names the rejected text and uses the dialog title as caption; the box is not
    // cleared, so the user can correct it.
    Questions().MessageBox(QStringLiteral("'%1' は有効な整数値ではありません").arg(text), windowTitle(),
                           MsgButtons::Ok, MsgIcon::Error);
}
