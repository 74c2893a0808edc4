/*
 * Builds the dialog that both selects entries by pattern and searches for files, on one
 * FilterGroupBoxes and one NamedHistoryFlow of FindHistoryEntry. SetupMode must run before
 * ShowModalFor: it fixes which group boxes show, which history the import button points to, and
 * whether this is an import copy. ShowModalFor then loads the mode's history from Config2 and runs
 * the dialog. The history flow fills the controls through SetCriteria and SetSelectMode, and
 * builds entries back from GetCriteria and the radio choice. Outside import mode it stores the
 * list to Config2. An import button opens a nested instance in import mode and copies its criteria
 * back on OK.
 */
#include "dialogs/UnitFindDlg.h"

#include "dialogs/FilterGroupBoxes.h"
#include "controls/RadioGroup.h"
#include "dialogs/CriteriaImport.h"
#include "dialogs/UnitTestRegExp.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kImportPrefix = QStringLiteral("ＯＫでこの設定を取り込む / ");
const QString kSelectCaption = QStringLiteral("選択/解除");
const QString kSearchCaption = QStringLiteral("ファイル検索");

// These buttons take focus only by click and never act as default, so tabbing skips them and Enter
// still reaches OK.
QPushButton* SideButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::ClickFocus); // no tab stop
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormFindDlg::TFormFindDlg(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormFindDlg"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* content = new QWidget;
    Filters = new FilterGroupBoxes(content);
    // These members point into Filters, which creates the widgets; the rest of the dialog uses
    // them under these names.
    GroupBoxFile = Filters->GroupBoxFile;
    LabelFilePattern = Filters->LabelFilePattern;
    ComboBoxFilePattern = Filters->ComboBoxFilePattern;
    LabelSettingName = Filters->LabelSettingName;
    EditSettingName = Filters->EditSettingName;
    LabelImport = Filters->LabelImport;
    LabelExcFilePattern = Filters->LabelExcFilePattern;
    EditExcFilePattern = Filters->EditExcFilePattern;
    CheckBoxFileRegexp = Filters->CheckBoxFileRegexp;
    CheckBoxFileIgnoreCase = Filters->CheckBoxFileIgnoreCase;
    FrameTestRegExp1 = Filters->FrameTestRegExp1;
    GroupBoxDir = Filters->GroupBoxDir;
    LabelDirPtattern = Filters->LabelDirPtattern;
    EditDirPattern = Filters->EditDirPattern;
    LabelExcDirPtattern = Filters->LabelExcDirPtattern;
    EditExcDirPattern = Filters->EditExcDirPattern;
    CheckBoxDirRegexp = Filters->CheckBoxDirRegexp;
    CheckBoxDirIgnoreCase = Filters->CheckBoxDirIgnoreCase;
    FrameTestRegExp2 = Filters->FrameTestRegExp2;

    ButtonImpPreOpeDlg = SideButton(GroupBoxFile, "ButtonImpPreOpeDlg", QStringLiteral("詳細コピー"));
    ButtonImpFindDlg = SideButton(GroupBoxFile, "ButtonImpFindDlg", kSearchCaption);
    ButtonClearHistory1 = SideButton(GroupBoxFile, "ButtonClearHistory1", QStringLiteral("消去(&D)"));
    Filters->ButtonRow->addWidget(ButtonImpPreOpeDlg);
    Filters->ButtonRow->addWidget(ButtonImpFindDlg);
    Filters->ButtonRow->addSpacing(16);
    Filters->ButtonRow->addWidget(ButtonClearHistory1);

    GroupBoxSelectOption = new QGroupBox(content);
    GroupBoxSelectOption->setObjectName(QStringLiteral("GroupBoxSelectOption"));
    GroupBoxSelectOption->setMinimumHeight(123);
    RadioGroupSelectMode = new RadioGroup(QStringLiteral("マッチしたファイル名,ディレクトリ名を"),
                                          {QStringLiteral("トグル選択する(選択済みなら解除、解除済みなら選択)"),
                                           QStringLiteral("選択する"), QStringLiteral("選択解除する"),
                                           QStringLiteral("選択しなおす")},
                                          GroupBoxSelectOption, 2);
    RadioGroupSelectMode->setObjectName(QStringLiteral("RadioGroupSelectMode"));
    auto* selectLayout = new QVBoxLayout(GroupBoxSelectOption);
    selectLayout->addWidget(RadioGroupSelectMode);

    PanelFooter = new QWidget(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    // FitHeight counts the footer's fixed height.
    PanelFooter->setFixedHeight(41);
    // OK first records the current settings into the history through ButtonOkClick.
    ButtonOk = NewOkButton(PanelFooter, [this] { ButtonOkClick(); });
    ButtonCancel = NewCancelButton(PanelFooter);
    ButtonClearAllHistory = new QPushButton(QStringLiteral("履歴全消去(&H)"), PanelFooter);
    ButtonClearAllHistory->setObjectName(QStringLiteral("ButtonClearAllHistory"));
    ButtonClearAllHistory->setAutoDefault(false);
    auto* footer = new QHBoxLayout(PanelFooter);
    footer->setContentsMargins(8, 4, 8, 4);
    footer->addWidget(ButtonClearAllHistory);
    footer->addStretch();
    footer->addWidget(ButtonOk);
    footer->addWidget(ButtonCancel);

    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(4, 4, 4, 0);
    stack->addWidget(GroupBoxFile);
    stack->addWidget(GroupBoxDir);
    stack->addWidget(GroupBoxSelectOption);
    stack->addStretch();
    SetScrolledBody(content, PanelFooter);

    // The flow is bound to the pattern combo and the setting-name edit, with the entry's name and
    // pattern accessors. Its steps apply an entry, build one from the controls, refresh enabled
    // states, and store the list.
    HistoryBox = std::make_unique<NamedHistoryFlow<FindHistoryEntry>>(
        ComboBoxFilePattern, EditSettingName, [](const FindHistoryEntry& e) { return e.SetName; },
        [](const FindHistoryEntry& e) { return e.Criteria.FilePattern; },
        [](FindHistoryEntry& e, const QString& p) { e.Criteria.FilePattern = p; },
        NamedHistoryFlow<FindHistoryEntry>::Steps{
            [this](const FindHistoryEntry& e) {
                SetCriteria(e.Criteria);
                SetSelectMode(e.SelMode);
            },
            [this] {
                FindHistoryEntry entry;
                entry.SetName = EditSettingName->text();
                entry.Criteria = GetCriteria();
                entry.SelMode = RadioGroupSelectMode->ItemIndex();
                return entry;
            },
            [this] { ControlChange(); },
            [this](const std::vector<FindHistoryEntry>& list) {
                TConfig2* config = Config2();
                // The import copy never writes history, and without a config nothing is stored;
                // Mode picks the select or the find list.
                if (ImportMode || !config)
                    return;
                if (Mode == FindDlgSelect)
                    config->SetSelectFileHistory(list);
                else
                    config->SetFindFileHistory(list);
            }});

    connect(Filters, &FilterGroupBoxes::Changed, this, &TFormFindDlg::ControlChange);
    connect(Filters, &FilterGroupBoxes::HistorySelected, this, [this] { HistoryBox->ShowSelected(); });
    connect(ButtonClearHistory1, &QPushButton::clicked, this, [this] {
        HistoryBox->DeleteAsking(QStringLiteral("この履歴を消去します\r\n\r\nよろしいですか？"), false);
    });
    connect(ButtonClearAllHistory, &QPushButton::clicked, this, [this] {
        HistoryBox->DeleteAsking(QStringLiteral("履歴を全消去します\r\n\r\nよろしいですか？"), true);
    });
    connect(ButtonImpPreOpeDlg, &QPushButton::clicked, this, &TFormFindDlg::ButtonImportOtherDataClick);
    connect(ButtonImpFindDlg, &QPushButton::clicked, this, &TFormFindDlg::ButtonImportOtherDataClick);

    resize(500, 580);
}

void TFormFindDlg::SetupMode(int mode, bool importMode)
{
    Mode = mode;
    ImportMode = importMode;
    // Updates stay off while boxes hide and show, so the dialog repaints once, after FitHeight.
    setUpdatesEnabled(false);
    GroupBoxFile->hide();
    GroupBoxDir->hide();
    GroupBoxSelectOption->hide();
    QString caption;
    if (mode == FindDlgSelect) {
        caption = kSelectCaption;
        GroupBoxFile->show();
        GroupBoxDir->show();
        if (!importMode)
            GroupBoxSelectOption->show();
        // ButtonImportOtherDataClick reads this Tag to choose the nested dialog's mode.
        ButtonImpFindDlg->setProperty("Tag", FindDlgSearch);
        ButtonImpFindDlg->setText(kSearchCaption);
    } else if (mode == FindDlgSearch) {
        caption = kSearchCaption;
        GroupBoxFile->show();
        GroupBoxDir->show();
        // The button always names the other history.
        ButtonImpFindDlg->setProperty("Tag", FindDlgSelect);
        ButtonImpFindDlg->setText(kSelectCaption);
    }
    // A mode other than these two leaves every box hidden and the title empty.
    setWindowTitle(caption);
    if (importMode) {
        setWindowTitle(kImportPrefix + caption);
        LabelImport->hide();
        ButtonImpPreOpeDlg->hide();
        ButtonImpFindDlg->hide();
        ButtonClearHistory1->hide();
        ButtonClearAllHistory->hide();
        Filters->SetImportMode();
    }
    FitHeight();
    setUpdatesEnabled(true);
}

void TFormFindDlg::FitHeight()
{
    // For example, a 41 px footer with two visible boxes of 150 and 120 gives 41 + 156 + 126 + 8 =
    // 331 px; the width is kept.
    int height = PanelFooter->height();
    for (QWidget* box : {static_cast<QWidget*>(GroupBoxFile), static_cast<QWidget*>(GroupBoxDir),
                         static_cast<QWidget*>(GroupBoxSelectOption)})
        if (!box->isHidden())
            height += std::max(box->minimumHeight(), box->sizeHint().height()) + 6;
    resize(width(), height + 8);
}

void TFormFindDlg::SetCriteria(const FindCriteria& criteria)
{
    Filters->SetCriteria(criteria);
}

FindCriteria TFormFindDlg::GetCriteria() const
{
    return Filters->GetCriteria();
}

void TFormFindDlg::SetSelectMode(int index)
{
    RadioGroupSelectMode->SetItemIndex(index);
}

int TFormFindDlg::GetSelectMode() const
{
    return RadioGroupSelectMode->ItemIndex();
}

int TFormFindDlg::ShowModalFor()
{
    // Enabled states are set before the history is loaded.
    ControlChange();
    const TConfig2* config = Config2();
    // Mode picks which history list and maximum are loaded; without Config2 the list starts empty.
    if (Mode == FindDlgSelect)
        HistoryBox->Open(TConfig2::GetSelectFileHistoryMax(),
                         config ? config->GetSelectFileHistory() : std::vector<FindHistoryEntry>{});
    else
        HistoryBox->Open(TConfig2::GetFindFileHistoryMax(),
                         config ? config->GetFindFileHistory() : std::vector<FindHistoryEntry>{});
    return exec();
}

void TFormFindDlg::ControlChange()
{
    // Deleting one entry needs a selected history entry.
    ButtonClearHistory1->setEnabled(HistoryBox->SelectedIndex() >= 0);
    Filters->UpdateEnabled();
}

void TFormFindDlg::ButtonOkClick() { HistoryBox->RecordDialog(); }

void TFormFindDlg::ButtonImportOtherDataClick()
{
    // Both import buttons share this slot, so sender() tells them apart.
    QObject* from = sender();
    if (from == ButtonImpPreOpeDlg) {
        const auto& import = CriteriaImporters().FromPreOptionDlg;
        // With no importer registered, or when it yields nothing, the criteria stay as they are.
        if (const auto criteria = import ? import() : std::nullopt)
            SetCriteria(*criteria);
    } else if (from == ButtonImpFindDlg) {
        // The nested dialog takes its mode from this button's Tag, starts from that mode's default
        // criteria, and being in import mode stores no history.
        TFormFindDlg dlg;
        dlg.setObjectName(QStringLiteral("FormFindDlg2"));
        if (ButtonImpFindDlg->property("Tag").toInt() == FindDlgSearch) {
            dlg.SetupMode(FindDlgSearch, true);
            dlg.SetCriteria(DefaultSearchCriteria);
        } else {
            dlg.SetupMode(FindDlgSelect, true);
            dlg.SetCriteria(DefaultSelectCriteria);
        }
        // Only OK copies the criteria back; Cancel leaves this dialog's fields unchanged.
        if (dlg.ShowModalFor() == mr::Ok)
            SetCriteria(dlg.GetCriteria());
    }
    // Either import path may have changed the criteria, so the history selection goes through
    // ChooseNoneUnlessShown before the enabled states are refreshed.
    HistoryBox->ChooseNoneUnlessShown();
    ControlChange();
}
