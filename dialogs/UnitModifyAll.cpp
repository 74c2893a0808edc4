/*
 * Builds the bulk-edit dialog: an optional rename rule on four tab pages (zero fill, zero
 * suppress, simple replace, detailed replace), an attribute group, a time stamp group and the
 * target check boxes. PageRule turns one page into a ModifyAllParams, and both GetChgFNameRule and
 * each page's test button use it. Each page has a ControlChange validator. It enables the page's
 * test button, and through SetOkEnabled it enables OK, but only while renaming is on and that page
 * is showing. Page settings and the two named replace histories load from Config2 in the
 * constructor and are saved on OK and after each history deletion.
 */
#include "dialogs/UnitModifyAll.h"

#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "controls/RadioGroup.h"
#include "controls/TimeStampGroup.h"
#include "controls/WindowPlacement.h"
#include "foundation/Config1.h"
#include "foundation/ExceptionText.h"
#include "foundation/FileNameRules.h"
#include "foundation/ModalResult.h"
#include "foundation/SimpleReplaceRule.h"
#include "foundation/UserQuestions.h"
#include "foundation/ValueText.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The values follow the order in which BuildPages adds the tabs, so they are the tab indexes; the
// simple replace page comes before the detailed one. The stored PageIndex uses the same numbers.
enum Page { kZeroFill = 0, kZeroSuppress = 1, kReplace1 = 2, kReplace = 3 };

// Shown as the result when the rule leaves the sample unchanged.
const QString kNotChange = QStringLiteral("(not change)");

void NoTabStop(QWidget* w)
{
    // Click focus only: the mouse reaches these widgets, but Tab skips them and walks just the
    // main fields of a page.
    w->setFocusPolicy(Qt::ClickFocus);
}

// Part 0 is the whole name, 1 the name only and 2 the extension only (with its period, as the
// tooltip says). It starts on the whole name.
RadioGroup* PartGroup(QWidget* parent, const char* name)
{
    auto* g = Named(new RadioGroup(QStringLiteral("変更対象"),
                                   {QStringLiteral("全体"), QStringLiteral("名前のみ"), QStringLiteral("拡張子のみ")},
                                   parent, 3),
                    name);
    g->SetItemIndex(0);
    g->setToolTip(QStringLiteral("「拡張子のみ」はピリオドを含みます"));
    return g;
}

QPushButton* TestButton(QWidget* parent, const char* name)
{
    auto* b = Named(new QPushButton(QStringLiteral("変更テスト"), parent), name);
    b->setAutoDefault(false);
    NoTabStop(b);
    return b;
}

LabeledEdit* SampleEdit(QWidget* parent, const char* name)
{
    auto* e = Named(new LabeledEdit(QStringLiteral("変更前"), parent), name);
    e->Edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    NoTabStop(e->Edit);
    return e;
}

LabeledEdit* ResultEdit(QWidget* parent, const char* name)
{
    auto* e = Named(new LabeledEdit(QStringLiteral("変更後"), parent), name);
    e->Edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    // Read-only, with the button colour as background, to mark it as output.
    e->Edit->setReadOnly(true);
    QPalette pal = e->Edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    e->Edit->setPalette(pal);
    NoTabStop(e->Edit);
    return e;
}

QComboBox* IndexList(QWidget* parent, const char* name)
{
    auto* c = Named(new QComboBox(parent), name);
    c->setEditable(false);
    return c;
}

QComboBox* EditCombo(QWidget* parent, const char* name)
{
    auto* c = Named(new QComboBox(parent), name);
    c->setEditable(true);
    // NoInsert keeps typed text out of the item list, and with no completer a typed prefix of a
    // history item is not completed.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    return c;
}

QLabel* Label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// The strict integer reading of the number fields.
int FieldToInt(const QString& text)
{
    // Throws with the offending text for anything TryStrToInt refuses, such as "" or "3a".
    // PageRule and SaveChgFNameParam let the throw pass to their callers.
    int value = 0;
    if (!TryStrToInt(text, value))
        throw Exception(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
    return value;
}

// A fill count the zero fill can take: 1 up to what a name can hold.
bool IsFillDigits(const QString& text)
{
    int value = 0;
    // "", "0" and "-1" fail, and so does any count above ChgFileNameMaxFillDigits().
    return TryStrToInt(text, value) && value > 0 && value <= ChgFileNameMaxFillDigits();
}

// A replace page may run only with a source, and with a replacement unless
// just the stem or the extension is changed (those may become empty).
bool ReplaceReady(const QString& src, const QString& dst, int part)
{
    // Source "a" with empty destination fails for part 0 (the whole name) but passes for part 1 or
    // 2. An empty source always fails.
    if (src.isEmpty())
        return false;
    return part != 0 || !dst.isEmpty();
}

} // namespace

TFormModifyAll::TFormModifyAll(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormModifyAll"));
    setWindowTitle(QStringLiteral("一括編集"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    ChgFNameCheckBox = Named(new QCheckBox(QStringLiteral("ファイル名変更"), this), "ChgFNameCheckBox");
    PageControlChgFName = Named(new QTabWidget(this), "PageControlChgFName");
    // BuildPages creates the page widgets and both history boxes, and everything below in this
    // constructor uses them.
    BuildPages();

    GroupBoxAttrib = new AttribGroup(true, this);
    GroupBoxDateTime = new TimeStampGroup(this);
    CheckBoxSubDir = Named(new QCheckBox(QStringLiteral("サブディレクトリを対象にする(&S)"), this), "CheckBoxSubDir");
    CheckBoxExecFile = Named(new QCheckBox(QStringLiteral("ファイルを対象(&F)"), this), "CheckBoxExecFile");
    CheckBoxExecFile->setChecked(true);
    CheckBoxExecDir = Named(new QCheckBox(QStringLiteral("ディレクトリを対象(&D)"), this), "CheckBoxExecDir");
    CheckBoxExecDir->setChecked(true);
    ButtonOk = NewOkButton(this, [this] { ButtonOkClick(); });
    ButtonCancel = NewCancelButton(this);
    // Cancel is not auto-default, so focusing it does not take Enter away from OK.
    ButtonCancel->setAutoDefault(false);

    auto* targets = new QVBoxLayout;
    targets->addWidget(CheckBoxSubDir);
    targets->addWidget(CheckBoxExecFile);
    targets->addWidget(CheckBoxExecDir);
    targets->addStretch();
    auto* middle = new QHBoxLayout;
    auto* attribAndTargets = new QVBoxLayout;
    attribAndTargets->addWidget(GroupBoxAttrib);
    attribAndTargets->addLayout(targets);
    middle->addLayout(attribAndTargets);
    middle->addWidget(GroupBoxDateTime);
    MiddleRow = middle;
    auto* buttons = OkCancelRow(ButtonOk, ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChgFNameCheckBox);
    layout->addWidget(PageControlChgFName);
    layout->addLayout(middle);
    layout->addStretch();
    layout->addLayout(buttons);

    // clicked, not toggled: setChecked from code does not run the handler, so the constructor
    // calls it itself at the end.
    connect(ChgFNameCheckBox, &QCheckBox::clicked, this, &TFormModifyAll::ChgFNameCheckBoxClick);
    // currentChanged also fires when LoadChgFNameParam sets the stored page, and that runs the
    // page's validator then.
    connect(PageControlChgFName, &QTabWidget::currentChanged, this, &TFormModifyAll::PageControlChgFNameChange);

    // The rename rules know five numeric positions.
    for (QComboBox* list : {ChgFNameZeroFillComboBoxIdx, ChgFNameZeroSuppressComboBoxIdx}) {
        // Item i holds the text i+1, so "1" is item 0. LoadChgFNameParam finds a stored index by
        // its text.
        list->clear();
        for (int i = 1; i <= ChgFileNameMaxNumericIndex(); ++i)
            list->addItem(QString::number(i));
        list->setCurrentIndex(0);
    }
    PageControlChgFName->setCurrentIndex(kZeroFill);
    // The full height, with the pages, is set first; the closing ChgFNameCheckBoxClick then takes
    // the page height off it.
    resize(560, sizeHint().height());
    LoadChgFNameParam();
    // When an entry gets selected here, the Select handler copies that entry's other fields into
    // its page.
    if (ReplaceBox->SelectNewestIfAsked())
        ChgFNameReplaceComboBoxSrcSelect();
    if (Replace1Box->SelectNewestIfAsked())
        ChgFNameReplace1ComboBoxSrcSelect();
    // The box starts unchecked, so this call hides the pages, shrinks the form and enables OK.
    ChgFNameCheckBoxClick();
}

void TFormModifyAll::BuildPages()
{
    // Zero fill.
    TabSheetChgFNameZeroFill = Named(new QWidget, "TabSheetChgFNameZeroFill");
    {
        QWidget* p = TabSheetChgFNameZeroFill;
        ChgFNameZeroFillComboBoxIdx = IndexList(p, "ChgFNameZeroFillComboBoxIdx");
        ChgFNameZeroFillComboBoxFillCnt = EditCombo(p, "ChgFNameZeroFillComboBoxFillCnt");
        ChgFNameZeroFillComboBoxFillCnt->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                   QStringLiteral("4"), QStringLiteral("5")});
        // No item is selected and only the edit text shows. The count is always read from
        // currentText, and the stored value later replaces this "3".
        ChgFNameZeroFillComboBoxFillCnt->setCurrentIndex(-1);
        ChgFNameZeroFillComboBoxFillCnt->setEditText(QStringLiteral("3"));
        // Wide enough for every count it takes (up to three digits).
        ChgFNameZeroFillComboBoxFillCnt->setMinimumContentsLength(3);
        ChgFNameZeroFillComboBoxFillCnt->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ChgFNameZeroFillLabelHint = Named(Label(p, QStringLiteral("「ゼロ埋め桁数」は1～%1の整数で指定してください")
                                                       .arg(ChgFileNameMaxFillDigits())),
                                          "ChgFNameZeroFillLabelHint");
        ChgFNameZeroFillLabelHint->setStyleSheet(QStringLiteral("color: #c00000;"));
        // Its room stays, so the page does not jump while typing.
        QSizePolicy keepRoom = ChgFNameZeroFillLabelHint->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        ChgFNameZeroFillLabelHint->setSizePolicy(keepRoom);
        // Stays hidden until ChgFNameZeroFillControlChange finds the count out of range.
        ChgFNameZeroFillLabelHint->hide();
        ChgFNameZeroFillRadioGroupPart = PartGroup(p, "ChgFNameZeroFillRadioGroupPart");
        ChgFNameZeroFillButtonTest = TestButton(p, "ChgFNameZeroFillButtonTest");
        ChgFNameZeroFillEditTestSrc = SampleEdit(p, "ChgFNameZeroFillEditTestSrc");
        ChgFNameZeroFillEditTestDst = ResultEdit(p, "ChgFNameZeroFillEditTestDst");
        auto* g = new QGridLayout(p);
        auto* row = new QHBoxLayout;
        row->addWidget(ChgFNameZeroFillComboBoxIdx);
        row->addWidget(Label(p, QStringLiteral("番目に見つかった数字を")));
        row->addWidget(ChgFNameZeroFillComboBoxFillCnt);
        row->addWidget(Label(p, QStringLiteral("桁ゼロ埋めにする")));
        row->addStretch();
        // The first rows span the three grid columns, which the test row uses for the sample, the
        // button and the result.
        g->addLayout(row, 0, 0, 1, 3);
        g->addWidget(ChgFNameZeroFillLabelHint, 1, 0, 1, 3);
        g->addWidget(ChgFNameZeroFillRadioGroupPart, 2, 0, 1, 3);
        g->addWidget(Label(p, QStringLiteral("「ゼロ埋め桁数」≦「見つかった数字の桁数」の場合は何もしません")), 3, 0, 1, 3);
        g->addWidget(ChgFNameZeroFillEditTestSrc, 4, 0);
        g->addWidget(ChgFNameZeroFillButtonTest, 4, 1, Qt::AlignBottom);
        g->addWidget(ChgFNameZeroFillEditTestDst, 4, 2);
        connect(ChgFNameZeroFillComboBoxIdx, &QComboBox::currentIndexChanged, this,
                &TFormModifyAll::ChgFNameZeroFillControlChange);
        // editTextChanged fires on every keystroke, so the hint and the buttons follow the typing.
        connect(ChgFNameZeroFillComboBoxFillCnt, &QComboBox::editTextChanged, this,
                &TFormModifyAll::ChgFNameZeroFillControlChange);
        connect(ChgFNameZeroFillRadioGroupPart, &RadioGroup::Clicked, this,
                &TFormModifyAll::ChgFNameZeroFillControlChange);
        connect(ChgFNameZeroFillButtonTest, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameZeroFillButtonTestClick);
    }
    PageControlChgFName->addTab(TabSheetChgFNameZeroFill, QStringLiteral("ゼロフィル"));

    // Zero suppress.
    TabSheetChgFNameZeroSuppress = Named(new QWidget, "TabSheetChgFNameZeroSuppress");
    {
        QWidget* p = TabSheetChgFNameZeroSuppress;
        ChgFNameZeroSuppressComboBoxIdx = IndexList(p, "ChgFNameZeroSuppressComboBoxIdx");
        ChgFNameZeroSuppressRadioGroupPart = PartGroup(p, "ChgFNameZeroSuppressRadioGroupPart");
        ChgFNameZeroSuppressButtonTest = TestButton(p, "ChgFNameZeroSuppressButtonTest");
        ChgFNameZeroSuppressEditTestSrc = SampleEdit(p, "ChgFNameZeroSuppressEditTestSrc");
        ChgFNameZeroSuppressEditTestDst = ResultEdit(p, "ChgFNameZeroSuppressEditTestDst");
        auto* g = new QGridLayout(p);
        auto* row = new QHBoxLayout;
        row->addWidget(ChgFNameZeroSuppressComboBoxIdx);
        row->addWidget(Label(p, QStringLiteral("番目に見つかった数字を")));
        row->addWidget(Label(p, QStringLiteral("ゼロサプレスする")));
        row->addStretch();
        g->addLayout(row, 0, 0, 1, 3);
        g->addWidget(ChgFNameZeroSuppressRadioGroupPart, 1, 0, 1, 3);
        g->addWidget(ChgFNameZeroSuppressEditTestSrc, 2, 0);
        g->addWidget(ChgFNameZeroSuppressButtonTest, 2, 1, Qt::AlignBottom);
        g->addWidget(ChgFNameZeroSuppressEditTestDst, 2, 2);
        connect(ChgFNameZeroSuppressComboBoxIdx, &QComboBox::currentIndexChanged, this,
                &TFormModifyAll::ChgFNameZeroSuppressControlChange);
        connect(ChgFNameZeroSuppressRadioGroupPart, &RadioGroup::Clicked, this,
                &TFormModifyAll::ChgFNameZeroSuppressControlChange);
        connect(ChgFNameZeroSuppressButtonTest, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameZeroSuppressButtonTestClick);
    }
    PageControlChgFName->addTab(TabSheetChgFNameZeroSuppress, QStringLiteral("ゼロサプレス"));

    const QString settingHint = QStringLiteral("*が付く設定は初期値");

    // Simple replace.
    TabSheetChgFNameReplace1 = Named(new QWidget, "TabSheetChgFNameReplace1");
    {
        QWidget* p = TabSheetChgFNameReplace1;
        ChgFNameReplace1ComboBoxSrc = EditCombo(p, "ChgFNameReplace1ComboBoxSrc");
        ChgFNameReplace1ComboBoxSrc->setToolTip(QStringLiteral("置換する前の部分文字列"));
        ChgFNameReplace1ComboBoxDst = EditCombo(p, "ChgFNameReplace1ComboBoxDst");
        ChgFNameReplace1ComboBoxDst->setToolTip(QStringLiteral("置換後の部分文字列"));
        NoTabStop(ChgFNameReplace1ComboBoxDst);
        ChgFNameReplace1CheckBoxIgnoreCase =
            Named(new QCheckBox(QStringLiteral("大文字小文字を区別しない"), p), "ChgFNameReplace1CheckBoxIgnoreCase");
        // Ignoring case is on by default; a history entry that gets selected overwrites it.
        ChgFNameReplace1CheckBoxIgnoreCase->setChecked(true);
        NoTabStop(ChgFNameReplace1CheckBoxIgnoreCase);
        ChgFNameReplace1RadioGroupPart = PartGroup(p, "ChgFNameReplace1RadioGroupPart");
        ChgFNameReplace1EditSettingName = Named(new LabeledEdit(QStringLiteral("設定名(&S)"), p),
                                                "ChgFNameReplace1EditSettingName");
        ChgFNameReplace1EditSettingName->setToolTip(settingHint);
        NoTabStop(ChgFNameReplace1EditSettingName->Edit);
        ChgFNameReplace1ButtonClearHistory1 = Named(new QPushButton(QStringLiteral("消去"), p),
                                                    "ChgFNameReplace1ButtonClearHistory1");
        ChgFNameReplace1ButtonClearHistory = Named(new QPushButton(QStringLiteral("履歴全消去"), p),
                                                   "ChgFNameReplace1ButtonClearHistory");
        for (QPushButton* b : {ChgFNameReplace1ButtonClearHistory1, ChgFNameReplace1ButtonClearHistory}) {
            b->setAutoDefault(false);
            NoTabStop(b);
        }
        ChgFNameReplace1ButtonTest = TestButton(p, "ChgFNameReplace1ButtonTest");
        ChgFNameReplace1EditTestSrc = SampleEdit(p, "ChgFNameReplace1EditTestSrc");
        ChgFNameReplace1EditTestDst = ResultEdit(p, "ChgFNameReplace1EditTestDst");
        auto* g = new QGridLayout(p);
        g->addWidget(Label(p, QStringLiteral("置換前")), 0, 0);
        g->addWidget(Label(p, QStringLiteral("置換後")), 0, 1);
        g->addWidget(ChgFNameReplace1ComboBoxSrc, 1, 0);
        g->addWidget(ChgFNameReplace1ComboBoxDst, 1, 1);
        // The setting name spans the label row and the field row in column 2.
        g->addWidget(ChgFNameReplace1EditSettingName, 0, 2, 2, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(ChgFNameReplace1CheckBoxIgnoreCase);
        row->addStretch();
        row->addWidget(ChgFNameReplace1ButtonClearHistory1);
        row->addWidget(ChgFNameReplace1ButtonClearHistory);
        g->addLayout(row, 2, 0, 1, 3);
        g->addWidget(ChgFNameReplace1RadioGroupPart, 3, 0, 1, 3);
        g->addWidget(ChgFNameReplace1EditTestSrc, 4, 0);
        g->addWidget(ChgFNameReplace1ButtonTest, 4, 1, Qt::AlignBottom);
        g->addWidget(ChgFNameReplace1EditTestDst, 4, 2);
        // Equal stretch lets the source, the destination and the setting name share the width
        // evenly.
        for (int c = 0; c < 3; ++c)
            g->setColumnStretch(c, 1);
        // Typing and a change of item both re-validate. Only activated, which is the user choosing
        // an item, loads that entry into the page.
        connect(ChgFNameReplace1ComboBoxSrc, &QComboBox::editTextChanged, this,
                &TFormModifyAll::ChgFNameReplace1ControlChange);
        connect(ChgFNameReplace1ComboBoxSrc, &QComboBox::currentIndexChanged, this,
                &TFormModifyAll::ChgFNameReplace1ControlChange);
        connect(ChgFNameReplace1ComboBoxSrc, &QComboBox::activated, this,
                &TFormModifyAll::ChgFNameReplace1ComboBoxSrcSelect);
        connect(ChgFNameReplace1ComboBoxDst, &QComboBox::editTextChanged, this,
                &TFormModifyAll::ChgFNameReplace1ControlChange);
        connect(ChgFNameReplace1CheckBoxIgnoreCase, &QCheckBox::clicked, this,
                &TFormModifyAll::ChgFNameReplace1ControlChange);
        connect(ChgFNameReplace1RadioGroupPart, &RadioGroup::Clicked, this,
                &TFormModifyAll::ChgFNameReplace1ControlChange);
        connect(ChgFNameReplace1ButtonTest, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplace1ButtonTestClick);
        connect(ChgFNameReplace1ButtonClearHistory1, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplace1ButtonClearHistory1Click);
        connect(ChgFNameReplace1ButtonClearHistory, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplace1ButtonClearHistoryClick);
    }
    PageControlChgFName->addTab(TabSheetChgFNameReplace1, QStringLiteral("置換"));

    // Detailed replace.
    TabSheetChgFNameReplace = Named(new QWidget, "TabSheetChgFNameReplace");
    {
        QWidget* p = TabSheetChgFNameReplace;
        ChgFNameReplaceComboBoxSrc = EditCombo(p, "ChgFNameReplaceComboBoxSrc");
        ChgFNameReplaceComboBoxSrc->setToolTip(QStringLiteral(
            "かっこ()は「置換ファイル名」で$1～指定可能、「正規表現OFF」時はワイルドカード*指定可能"));
        ChgFNameReplaceComboBoxDst = EditCombo(p, "ChgFNameReplaceComboBoxDst");
        ChgFNameReplaceComboBoxDst->setToolTip(QStringLiteral(
            "「対象ファイル名パターン」でかっこ()部分を$1から指定可能、$0はマッチ全体、\\Uで大文字変換(\\U$1など)、"
            "\\Lで小文字字変換(\\L$1など)"));
        NoTabStop(ChgFNameReplaceComboBoxDst);
        ChgFNameReplaceCheckBoxRegex = Named(new QCheckBox(QStringLiteral("正規表現"), p), "ChgFNameReplaceCheckBoxRegex");
        ChgFNameReplaceCheckBoxRegex->setToolTip(QStringLiteral("ON=正規表現で記述する, OFF=ワイルドカード*で記述する"));
        NoTabStop(ChgFNameReplaceCheckBoxRegex);
        ChgFNameReplaceCheckBoxIgnoreCase =
            Named(new QCheckBox(QStringLiteral("大文字小文字を区別しない"), p), "ChgFNameReplaceCheckBoxIgnoreCase");
        ChgFNameReplaceCheckBoxIgnoreCase->setChecked(true);
        NoTabStop(ChgFNameReplaceCheckBoxIgnoreCase);
        ChgFNameReplaceRadioGroupPart = PartGroup(p, "ChgFNameReplaceRadioGroupPart");
        ChgFNameReplaceEditSettingName = Named(new LabeledEdit(QStringLiteral("設定名(&S)"), p),
                                               "ChgFNameReplaceEditSettingName");
        ChgFNameReplaceEditSettingName->setToolTip(settingHint);
        NoTabStop(ChgFNameReplaceEditSettingName->Edit);
        ChgFNameReplaceButtonClearHistory1 = Named(new QPushButton(QStringLiteral("消去"), p),
                                                   "ChgFNameReplaceButtonClearHistory1");
        ChgFNameReplaceButtonClearHistory = Named(new QPushButton(QStringLiteral("履歴全消去"), p),
                                                  "ChgFNameReplaceButtonClearHistory");
        for (QPushButton* b : {ChgFNameReplaceButtonClearHistory1, ChgFNameReplaceButtonClearHistory}) {
            b->setAutoDefault(false);
            NoTabStop(b);
        }
        ChgFNameReplaceButtonTest = TestButton(p, "ChgFNameReplaceButtonTest");
        ChgFNameReplaceEditTestSrc = SampleEdit(p, "ChgFNameReplaceEditTestSrc");
        ChgFNameReplaceEditTestDst = ResultEdit(p, "ChgFNameReplaceEditTestDst");
        auto* g = new QGridLayout(p);
        g->addWidget(Label(p, QStringLiteral("対象ファイル名パターン")), 0, 0);
        g->addWidget(Label(p, QStringLiteral("置換ファイル名")), 0, 1);
        g->addWidget(ChgFNameReplaceComboBoxSrc, 1, 0);
        g->addWidget(ChgFNameReplaceComboBoxDst, 1, 1);
        g->addWidget(ChgFNameReplaceEditSettingName, 0, 2, 2, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(ChgFNameReplaceCheckBoxRegex);
        row->addWidget(ChgFNameReplaceCheckBoxIgnoreCase);
        row->addStretch();
        row->addWidget(ChgFNameReplaceButtonClearHistory1);
        row->addWidget(ChgFNameReplaceButtonClearHistory);
        g->addLayout(row, 2, 0, 1, 3);
        g->addWidget(ChgFNameReplaceRadioGroupPart, 3, 0, 1, 3);
        g->addWidget(ChgFNameReplaceEditTestSrc, 4, 0);
        g->addWidget(ChgFNameReplaceButtonTest, 4, 1, Qt::AlignBottom);
        g->addWidget(ChgFNameReplaceEditTestDst, 4, 2);
        for (int c = 0; c < 3; ++c)
            g->setColumnStretch(c, 1);
        connect(ChgFNameReplaceComboBoxSrc, &QComboBox::editTextChanged, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceComboBoxSrc, &QComboBox::currentIndexChanged, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceComboBoxSrc, &QComboBox::activated, this,
                &TFormModifyAll::ChgFNameReplaceComboBoxSrcSelect);
        connect(ChgFNameReplaceComboBoxDst, &QComboBox::editTextChanged, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceCheckBoxRegex, &QCheckBox::clicked, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceCheckBoxIgnoreCase, &QCheckBox::clicked, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceRadioGroupPart, &RadioGroup::Clicked, this,
                &TFormModifyAll::ChgFNameReplaceControlChange);
        connect(ChgFNameReplaceButtonTest, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplaceButtonTestClick);
        connect(ChgFNameReplaceButtonClearHistory1, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplaceButtonClearHistory1Click);
        connect(ChgFNameReplaceButtonClearHistory, &QPushButton::clicked, this,
                &TFormModifyAll::ChgFNameReplaceButtonClearHistoryClick);
    }
    PageControlChgFName->addTab(TabSheetChgFNameReplace, QStringLiteral("置換(詳細)"));

    // Binds the detailed source combo to its history. The three lambdas read an entry's name and
    // pattern and write the pattern back; Replace1Box does the same with Src.
    ReplaceBox = std::make_unique<NamedHistoryCombo<ChgFNameReplaceEntry>>(
        ChgFNameReplaceComboBoxSrc, [](const ChgFNameReplaceEntry& e) { return e.Name; },
        [](const ChgFNameReplaceEntry& e) { return e.Pattern; },
        [](ChgFNameReplaceEntry& e, const QString& p) { e.Pattern = p; });
    Replace1Box = std::make_unique<NamedHistoryCombo<ChgFNameReplace1Entry>>(
        ChgFNameReplace1ComboBoxSrc, [](const ChgFNameReplace1Entry& e) { return e.Name; },
        [](const ChgFNameReplace1Entry& e) { return e.Src; },
        [](ChgFNameReplace1Entry& e, const QString& p) { e.Src = p; });
}

bool TFormModifyAll::IsDateChanged() const
{
    return GroupBoxDateTime->DateChanged;
}

bool TFormModifyAll::IsAttribChanged() const
{
    return GroupBoxAttrib->AnyNotGrayed();
}

unsigned TFormModifyAll::GetAttribSet() const
{
    return GroupBoxAttrib->CheckedBits();
}

unsigned TFormModifyAll::GetAttribClear() const
{
    return GroupBoxAttrib->UncheckedBits();
}

ModifyAllParams TFormModifyAll::GetChgFNameRule() const
{
    // Can throw through FieldToInt if an index or count is not an integer.
    return PageRule(PageControlChgFName->currentIndex());
}

ModifyAllParams TFormModifyAll::PageRule(int page) const
{
    // An index outside the four pages, such as -1 when there is no tab, returns the default
    // ModifyAllParams.
    ModifyAllParams rule;
    switch (page) {
    case kZeroFill:
        rule.Mode = ChgFNameZeroFill;
        rule.NumericIdx = FieldToInt(ChgFNameZeroFillComboBoxIdx->currentText());
        // The range is not checked here; the page's validator keeps OK and the test button off
        // while the count is out of range.
        rule.FillCnt = FieldToInt(ChgFNameZeroFillComboBoxFillCnt->currentText());
        rule.Part = ChgFNameZeroFillRadioGroupPart->ItemIndex();
        break;
    case kZeroSuppress:
        rule.Mode = ChgFNameZeroSuppress;
        rule.NumericIdx = FieldToInt(ChgFNameZeroSuppressComboBoxIdx->currentText());
        rule.Part = ChgFNameZeroSuppressRadioGroupPart->ItemIndex();
        break;
    case kReplace:
        rule.Mode = ChgFNameReplace;
        rule.Regex = ChgFNameReplaceCheckBoxRegex->isChecked();
        rule.Src = ChgFNameReplaceComboBoxSrc->currentText();
        rule.Dst = ChgFNameReplaceComboBoxDst->currentText();
        rule.IgnoreCase = ChgFNameReplaceCheckBoxIgnoreCase->isChecked();
        rule.Part = ChgFNameReplaceRadioGroupPart->ItemIndex();
        break;
    case kReplace1:
        // SimpleReplaceRule builds the whole params, Mode included, from the page's four values.
        rule = SimpleReplaceRule(ChgFNameReplace1ComboBoxSrc->currentText(), ChgFNameReplace1ComboBoxDst->currentText(),
                                 ChgFNameReplace1CheckBoxIgnoreCase->isChecked(),
                                 ChgFNameReplace1RadioGroupPart->ItemIndex());
        break;
    default:
        break;
    }
    return rule;
}

void TFormModifyAll::LoadChgFNameParam()
{
    const TConfig2* config = Config2();
    // Without Config2 a default ChgFNameParam fills the pages.
    const ChgFNameParam param = config ? config->GetChgFNameParam() : ChgFNameParam{};
    PageControlChgFName->setCurrentIndex(param.PageIndex);

    const int fillIndex = ChgFNameZeroFillComboBoxIdx->findText(QString::number(param.ZeroFillIndex));
    // "> 0" skips both not found (-1) and item "1" (0), which is current already. A stored 3
    // selects item "3" at index 2; a value not in the list leaves "1".
    if (fillIndex > 0)
        ChgFNameZeroFillComboBoxIdx->setCurrentIndex(fillIndex);
    // The count is shown without a range check, so an out-of-range stored count brings up the red
    // hint once the page is validated.
    ChgFNameZeroFillComboBoxFillCnt->setEditText(QString::number(param.ZeroFillDigits));
    // Only parts 0 to 2 are taken; anything else keeps the group's default of 0.
    if (param.ZeroFillPart >= 0 && param.ZeroFillPart <= 2)
        ChgFNameZeroFillRadioGroupPart->SetItemIndex(param.ZeroFillPart);
    ChgFNameZeroFillEditTestSrc->setText(param.ZeroFillSample);
    // The stored sample comes back, but its old result is cleared because it is not recomputed.
    ChgFNameZeroFillEditTestDst->setText(QString());

    const int suppressIndex = ChgFNameZeroSuppressComboBoxIdx->findText(QString::number(param.ZeroSuppressIndex));
    if (suppressIndex > 0)
        ChgFNameZeroSuppressComboBoxIdx->setCurrentIndex(suppressIndex);
    if (param.ZeroSuppressPart >= 0 && param.ZeroSuppressPart <= 2)
        ChgFNameZeroSuppressRadioGroupPart->SetItemIndex(param.ZeroSuppressPart);
    ChgFNameZeroSuppressEditTestSrc->setText(param.ZeroSuppressSample);
    ChgFNameZeroSuppressEditTestDst->setText(QString());

    ReplaceBox->SetLimit(TConfig2::GetChgFNameHistoryMax());
    Replace1Box->SetLimit(TConfig2::GetChgFNameHistoryMax());
    ReplaceBox->Load(param.ReplaceList);
    Replace1Box->Load(param.Replace1List);
}

void TFormModifyAll::SaveChgFNameParam()
{
    TConfig2* config = Config2();
    ChgFNameParam param;
    param.PageIndex = PageControlChgFName->currentIndex();
    // Cannot throw in practice: the index lists hold only numbers.
    param.ZeroFillIndex = FieldToInt(ChgFNameZeroFillComboBoxIdx->currentText());
    // A history entry just recorded or deleted is saved whatever the fill
    // count holds: only a count that is no integer stays as it was stored.
    const QString fillText = ChgFNameZeroFillComboBoxFillCnt->currentText();
    int fillDigits = 0;
    const bool fillIsNumber = TryStrToInt(fillText, fillDigits);
    param.ZeroFillDigits = fillIsNumber ? fillDigits : config ? config->GetChgFNameParam().ZeroFillDigits
                                                               : param.ZeroFillDigits;
    param.ZeroFillPart = ChgFNameZeroFillRadioGroupPart->ItemIndex();
    param.ZeroFillSample = ChgFNameZeroFillEditTestSrc->text();
    param.ZeroSuppressIndex = FieldToInt(ChgFNameZeroSuppressComboBoxIdx->currentText());
    param.ZeroSuppressPart = ChgFNameZeroSuppressRadioGroupPart->ItemIndex();
    param.ZeroSuppressSample = ChgFNameZeroSuppressEditTestSrc->text();
    param.ReplaceList = ReplaceBox->Entries();
    param.Replace1List = Replace1Box->Entries();
    if (config) {
        config->SetChgFNameParam(param);
        // Written to the file at once, so a saved deletion survives a later Cancel.
        config->UpdateFile();
    }
    // Thrown only after everything else has been written, so the rest of the settings are kept.
    // SaveReporting shows the message.
    if (!fillIsNumber)
        throw Exception(
            QStringLiteral("'%1' は有効な整数値ではありません。「ゼロ埋め桁数」は保存しませんでした").arg(fillText));
}

void TFormModifyAll::ChgFNameCheckBoxClick()
{
    const bool on = ChgFNameCheckBox->isChecked();
    // Equal means the visibility must change: checked while hidden, or unchecked while shown. With
    // the form 500 high and pages 180 high, turning on gives 680 and turning off gives 500 back.
    if (on == PageControlChgFName->isHidden()) {
        // The form grows and shrinks by the page control's height.
        const int pageHeight = PageControlChgFName->sizeHint().height();
        const int target = on ? height() + pageHeight : height() - pageHeight;
        PageControlChgFName->setVisible(on);
        // Let the layout take its new minimum before the form is resized.
        layout()->activate();
        resize(width(), target);
        // Grown near the bottom of a small screen, OK and Cancel would be
        // out of reach.
        if (isVisible())
            KeepFormOnScreen(this);
    }
    // With renaming on, the current page decides OK. With it off, OK is always enabled.
    if (on)
        ValidatePage(PageControlChgFName->currentIndex());
    else
        ButtonOk->setEnabled(true);
}

void TFormModifyAll::PageControlChgFNameChange()
{
    // The newly shown page takes over the OK decision, so it is validated at once.
    ValidatePage(PageControlChgFName->currentIndex());
}

void TFormModifyAll::ValidatePage(int index)
{
    switch (index) {
    case kZeroFill: ChgFNameZeroFillControlChange(); break;
    case kZeroSuppress: ChgFNameZeroSuppressControlChange(); break;
    case kReplace1: ChgFNameReplace1ControlChange(); break;
    case kReplace: ChgFNameReplaceControlChange(); break;
    default: break;
    }
}

void TFormModifyAll::SetOkEnabled(QWidget* page, bool enabled)
{
    // Only the rename page in use decides; without renaming OK stays open.
    if (!ChgFNameCheckBox->isChecked() || PageControlChgFName->currentWidget() != page)
        return;
    ButtonOk->setEnabled(enabled);
}

void TFormModifyAll::ChgFNameZeroFillControlChange()
{
    // An empty or bad count shows the hint and disables the test button and OK together.
    const bool ok = IsFillDigits(ChgFNameZeroFillComboBoxFillCnt->currentText());
    ChgFNameZeroFillLabelHint->setVisible(!ok);
    ChgFNameZeroFillButtonTest->setEnabled(ok);
    SetOkEnabled(TabSheetChgFNameZeroFill, ok);
}

void TFormModifyAll::ChgFNameZeroSuppressControlChange()
{
    // Zero suppress has no typed field, so it is always ready.
    ChgFNameZeroSuppressButtonTest->setEnabled(true);
    SetOkEnabled(TabSheetChgFNameZeroSuppress, true);
}

void TFormModifyAll::ChgFNameReplace1ControlChange()
{
    // Deleting one entry needs an entry selected in the history.
    ChgFNameReplace1ButtonClearHistory1->setEnabled(Replace1Box && Replace1Box->SelectedIndex() >= 0);
    const bool ok = ReplaceReady(ChgFNameReplace1ComboBoxSrc->currentText(), ChgFNameReplace1ComboBoxDst->currentText(),
                                 ChgFNameReplace1RadioGroupPart->ItemIndex());
    ChgFNameReplace1ButtonTest->setEnabled(ok);
    SetOkEnabled(TabSheetChgFNameReplace1, ok);
}

void TFormModifyAll::ChgFNameReplaceControlChange()
{
    ChgFNameReplaceButtonClearHistory1->setEnabled(ReplaceBox && ReplaceBox->SelectedIndex() >= 0);
    const bool ok = ReplaceReady(ChgFNameReplaceComboBoxSrc->currentText(), ChgFNameReplaceComboBoxDst->currentText(),
                                 ChgFNameReplaceRadioGroupPart->ItemIndex());
    ChgFNameReplaceButtonTest->setEnabled(ok);
    SetOkEnabled(TabSheetChgFNameReplace, ok);
}

void TFormModifyAll::ChgFNameReplace1ComboBoxSrcSelect()
{
    // Only a selected entry fills the page. With none, for example after deleting all, the fields
    // keep their values, and the validator runs in both cases.
    if (const ChgFNameReplace1Entry* e = Replace1Box->Selected()) {
        const ChgFNameReplace1Entry entry = *e;
        ChgFNameReplace1EditSettingName->setText(entry.Name);
        ChgFNameReplace1CheckBoxIgnoreCase->setChecked(entry.IgnoreCase);
        ChgFNameReplace1RadioGroupPart->SetItemIndex(entry.Part);
        ChgFNameReplace1ComboBoxDst->setEditText(entry.Replace);
        ChgFNameReplace1EditTestSrc->setText(entry.Sample);
        // The old result no longer matches the loaded rule, so it is cleared.
        ChgFNameReplace1EditTestDst->setText(QString());
    }
    ChgFNameReplace1ControlChange();
}

void TFormModifyAll::ChgFNameReplaceComboBoxSrcSelect()
{
    if (const ChgFNameReplaceEntry* e = ReplaceBox->Selected()) {
        const ChgFNameReplaceEntry entry = *e;
        ChgFNameReplaceEditSettingName->setText(entry.Name);
        ChgFNameReplaceCheckBoxRegex->setChecked(entry.Regex);
        ChgFNameReplaceCheckBoxIgnoreCase->setChecked(entry.IgnoreCase);
        ChgFNameReplaceRadioGroupPart->SetItemIndex(entry.Part);
        ChgFNameReplaceComboBoxDst->setEditText(entry.Replace);
        ChgFNameReplaceEditTestSrc->setText(entry.Sample);
        ChgFNameReplaceEditTestDst->setText(QString());
    }
    ChgFNameReplaceControlChange();
}

namespace {

// A rule that cannot run (a bad pattern, a number out of range) answers in a
// message box; nothing leaves a click handler.
template <class Rule>
void RunTest(LabeledEdit* result, Rule rule)
{
    try {
        QString name;
        // The rule writes the new name into name and reports whether it changed anything.
        const bool changed = rule(name);
        result->setText(changed ? name : kNotChange);
    } catch (const Exception& e) {
        // The result is cleared so a stale name is not read as this rule's output. Other exception
        // types are not caught here.
        result->setText(QString());
        Questions().MessageBox(e.Message(), QString(), MsgButtons::Ok, MsgIcon::Error);
    } catch (const std::exception& e) {
        result->setText(QString());
        Questions().MessageBox(ExceptionText(e), QString(), MsgButtons::Ok, MsgIcon::Error);
    }
}

} // namespace

// Each page's test applies the rule the workers get from that page.
void TFormModifyAll::ChgFNameZeroFillButtonTestClick()
{
    RunTest(ChgFNameZeroFillEditTestDst, [this](QString& name) {
        // The page is named explicitly rather than taken from the current index, so each button
        // tests its own page.
        return RenameByRule(PageRule(kZeroFill), ChgFNameZeroFillEditTestSrc->text(), name);
    });
}

void TFormModifyAll::ChgFNameZeroSuppressButtonTestClick()
{
    RunTest(ChgFNameZeroSuppressEditTestDst, [this](QString& name) {
        return RenameByRule(PageRule(kZeroSuppress), ChgFNameZeroSuppressEditTestSrc->text(), name);
    });
}

void TFormModifyAll::ChgFNameReplace1ButtonTestClick()
{
    RunTest(ChgFNameReplace1EditTestDst, [this](QString& name) {
        return RenameByRule(PageRule(kReplace1), ChgFNameReplace1EditTestSrc->text(), name);
    });
}

void TFormModifyAll::ChgFNameReplaceButtonTestClick()
{
    RunTest(ChgFNameReplaceEditTestDst, [this](QString& name) {
        return RenameByRule(PageRule(kReplace), ChgFNameReplaceEditTestSrc->text(), name);
    });
}

namespace {

// The questions use \r\n line breaks.
const QString kAskDeleteOne = QStringLiteral("この履歴を消去します\r\n\r\nよろしいですか？");
const QString kAskDeleteAll = QStringLiteral("履歴を全消去します\r\n\r\nよろしいですか？");

// Saving after a history button or OK: what could not be stored (the file, a
// fill count that is no integer) is reported.
template <class Save>
void SaveReporting(Save save)
{
    // Only Exception is caught; its message is shown and the dialog stays open.
    try {
        save();
    } catch (const Exception& e) {
        Questions().MessageBox(e.Message(), QString(), MsgButtons::Ok, MsgIcon::Error);
    }
}

} // namespace

void TFormModifyAll::ChgFNameReplace1ButtonClearHistory1Click()
{
    DeleteReplace1History(kAskDeleteOne, false);
}

void TFormModifyAll::ChgFNameReplace1ButtonClearHistoryClick()
{
    DeleteReplace1History(kAskDeleteAll, true);
}

void TFormModifyAll::DeleteReplace1History(const QString& question, bool all)
{
    // Nothing changes unless DeleteAsked reports a deletion.
    if (!Replace1Box->DeleteAsked(question, all))
        return;
    ChgFNameReplace1EditSettingName->setText(QString());
    // Reloads the page from whatever entry is now selected, or keeps the fields when none is.
    ChgFNameReplace1ComboBoxSrcSelect();
    ChgFNameReplace1ComboBoxSrc->setFocus();
    // Saved at once, so the deletion holds even if the dialog is then cancelled.
    SaveReporting([this] { SaveChgFNameParam(); });
}

void TFormModifyAll::ChgFNameReplaceButtonClearHistory1Click()
{
    DeleteReplaceHistory(kAskDeleteOne, false);
}

void TFormModifyAll::ChgFNameReplaceButtonClearHistoryClick()
{
    DeleteReplaceHistory(kAskDeleteAll, true);
}

void TFormModifyAll::DeleteReplaceHistory(const QString& question, bool all)
{
    if (!ReplaceBox->DeleteAsked(question, all))
        return;
    ChgFNameReplaceEditSettingName->setText(QString());
    ChgFNameReplaceComboBoxSrcSelect();
    ChgFNameReplaceComboBoxSrc->setFocus();
    SaveReporting([this] { SaveChgFNameParam(); });
}

void TFormModifyAll::ButtonOkClick()
{
    // With renaming off, page is -1 and no entry is recorded, unless RecordsRuleWithoutRename is
    // set.
    const int page = (ChgFNameCheckBox->isChecked() || RecordsRuleWithoutRename) ? PageControlChgFName->currentIndex()
                                                                                  : -1;
    if (page == kReplace1) {
        const QString name = ChgFNameReplace1EditSettingName->text();
        const QString src = ChgFNameReplace1ComboBoxSrc->currentText();
        // Recorded when either the name or the source is filled: name "x" with an empty source is
        // recorded, but both empty are not.
        if (!name.isEmpty() || !src.isEmpty()) {
            ChgFNameReplace1Entry entry;
            entry.Name = name;
            entry.Src = src;
            entry.IgnoreCase = ChgFNameReplace1CheckBoxIgnoreCase->isChecked();
            entry.Part = ChgFNameReplace1RadioGroupPart->ItemIndex();
            entry.Replace = ChgFNameReplace1ComboBoxDst->currentText();
            entry.Sample = ChgFNameReplace1EditTestSrc->text();
            Replace1Box->Record(entry);
            // Refreshes the page from the entry that is selected after Record.
            ChgFNameReplace1ComboBoxSrcSelect();
        }
    } else if (page == kReplace) {
        const QString name = ChgFNameReplaceEditSettingName->text();
        const QString src = ChgFNameReplaceComboBoxSrc->currentText();
        if (!name.isEmpty() || !src.isEmpty()) {
            ChgFNameReplaceEntry entry;
            entry.Name = name;
            entry.Pattern = src;
            entry.Regex = ChgFNameReplaceCheckBoxRegex->isChecked();
            entry.IgnoreCase = ChgFNameReplaceCheckBoxIgnoreCase->isChecked();
            entry.Part = ChgFNameReplaceRadioGroupPart->ItemIndex();
            entry.Replace = ChgFNameReplaceComboBoxDst->currentText();
            entry.Sample = ChgFNameReplaceEditTestSrc->text();
            ReplaceBox->Record(entry);
            ChgFNameReplaceComboBoxSrcSelect();
        }
    }
    // The dialog still closes with OK when the settings cannot be stored.
    SaveReporting([this] { SaveChgFNameParam(); });
}
