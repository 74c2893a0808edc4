/*
 * Builds and runs the detailed copy, move and delete options dialog. SetMode chooses which group
 * boxes show and fits the window height to them. Execute refreshes control states, loads the
 * shared history into HistoryBox and runs the dialog modally. HistoryBox moves settings between
 * saved entries and the controls through the Set and Get methods, raising Filling while an entry
 * is applied so the collision check boxes don't move focus. ControlChange keeps enabled states and
 * the delete warning in step with the filters, and ActionOkExecute records the settings to the
 * history before closing with Ok or YesToAll.
 */
#include "dialogs/UnitPreOptionDlg.h"

#include "dialogs/CriteriaImport.h"
#include "dialogs/FilterGroupBoxes.h"
#include "controls/ObjectName.h"
#include "controls/RadioGroup.h"
#include "dialogs/UnitTestRegExp.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Put in front of the caption in the window title when SetMode runs in import mode.
const QString kImportPrefix = QStringLiteral("ＯＫでこの設定を取り込む / ");

// The action is parented to the given object, so it is freed together with the dialog.
QAction* MakeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A button that shows, runs and follows an action, as a VCL button bound to it.
QPushButton* BoundButton(QWidget* parent, const char* name, QAction* action, bool tabStop)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so a focused button does not become the default for Return; Return is left
    // to ActionOk's window shortcut.
    button->setAutoDefault(false);
    // Buttons built with tabStop false take focus only by click, so they stay out of the Tab
    // order.
    if (!tabStop)
        button->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Only the text is copied at creation; enabled and visible follow the action from its next
    // change on, as when SetMode hides the import and history actions.
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    return button;
}

// Collision choices shared by the copy and move groups; the chosen item index is what the copy and
// move options store as ConfrictMode.
QStringList ConflictItems()
{
    return {QStringLiteral("なにもしない(&N)"), QStringLiteral("上書き(&O)"),
            QStringLiteral("新しければ上書き(&U)"), QStringLiteral("名前を変更して上書き(&R)")};
}

} // namespace

TFormPreOptionDlg::TFormPreOptionDlg(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormPreOptionDlg"));
    setWindowTitle(QStringLiteral("詳細処理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    ActionOk = MakeAction(this, "ActionOk", QStringLiteral("OK"));
    // Return and Enter both run ActionOk from anywhere in the window, because the action is added
    // to the dialog itself with a window-wide context.
    ActionOk->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    ActionOk->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionOk);
    ActionClearHistory1 = MakeAction(this, "ActionClearHistory1", QStringLiteral("消去(&D)"));
    ActionClearAllHistory = MakeAction(this, "ActionClearAllHistory", QStringLiteral("履歴全消去(&H)"));
    // Both import actions are connected to ActionImportOtherDataExecute, which tells them apart by
    // sender.
    ActionImpFindDlgSelect = MakeAction(this, "ActionImpFindDlgSelect", QStringLiteral("選択/解除"));
    ActionImpFindDlgFind = MakeAction(this, "ActionImpFindDlgFind", QStringLiteral("ファイル検索"));

    auto* content = new QWidget;
    GroupBoxDelete = Named(new QGroupBox(content), "GroupBoxDelete");
    GroupBoxDelete->setMinimumHeight(81);
    RadioGroupDelete = Named(new RadioGroup(QString(), {QStringLiteral("削除(&D)"), QStringLiteral("ゴミ箱移動(&B)")},
                                            GroupBoxDelete, 2),
                             "RadioGroupDelete");
    (new QVBoxLayout(GroupBoxDelete))->addWidget(RadioGroupDelete);

    Filters = new FilterGroupBoxes(content);
    // The dialog's filter fields alias widgets that FilterGroupBoxes creates; only the two group
    // boxes are given this dialog's object names.
    GroupBoxFilePattern = Named(Filters->GroupBoxFile, "GroupBoxFilePattern");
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
    GroupBoxDirPattern = Named(Filters->GroupBoxDir, "GroupBoxDirPattern");
    LabelDirPtattern = Filters->LabelDirPtattern;
    EditDirPattern = Filters->EditDirPattern;
    LabelExcDirPtattern = Filters->LabelExcDirPtattern;
    EditExcDirPattern = Filters->EditExcDirPattern;
    CheckBoxDirRegexp = Filters->CheckBoxDirRegexp;
    CheckBoxDirIgnoreCase = Filters->CheckBoxDirIgnoreCase;
    FrameTestRegExp2 = Filters->FrameTestRegExp2;
    // The import buttons and the per-entry clear button go into the file group's button row and
    // are left out of the Tab order.
    ButtonRefFindDlgSelect = BoundButton(GroupBoxFilePattern, "ButtonRefFindDlgSelect", ActionImpFindDlgSelect, false);
    ButtonRefFindDlgSearch = BoundButton(GroupBoxFilePattern, "ButtonRefFindDlgSearch", ActionImpFindDlgFind, false);
    ButtonClearHistory1 = BoundButton(GroupBoxFilePattern, "ButtonClearHistory1", ActionClearHistory1, false);
    Filters->ButtonRow->addWidget(ButtonRefFindDlgSelect);
    Filters->ButtonRow->addWidget(ButtonRefFindDlgSearch);
    Filters->ButtonRow->addSpacing(16);
    Filters->ButtonRow->addWidget(ButtonClearHistory1);

    GroupBoxCopyOption = Named(new QGroupBox(content), "GroupBoxCopyOption");
    GroupBoxCopyOption->setMinimumHeight(160);
    CheckBoxCopyNoMakeEmptyDir = Named(new QCheckBox(QStringLiteral("空ディレクトリはコピーしない(&E)"), GroupBoxCopyOption),
                                       "CheckBoxCopyNoMakeEmptyDir");
    CheckBoxCopyConfrictAuto =
        Named(new QCheckBox(QStringLiteral("同名ファイルが存在した場合、全て以下の処理をする(&C)"), GroupBoxCopyOption),
              "CheckBoxCopyConfrictAuto");
    RadioGroupCopyConfrictMode =
        Named(new RadioGroup(QString(), ConflictItems(), GroupBoxCopyOption, 2), "RadioGroupCopyConfrictMode");
    // Each collision radio group starts disabled; the toggled handler enables it once its check
    // box is ticked.
    RadioGroupCopyConfrictMode->setEnabled(false);
    auto* copyLayout = new QVBoxLayout(GroupBoxCopyOption);
    copyLayout->addWidget(CheckBoxCopyNoMakeEmptyDir);
    copyLayout->addWidget(CheckBoxCopyConfrictAuto);
    copyLayout->addWidget(RadioGroupCopyConfrictMode);

    GroupBoxMoveOption = Named(new QGroupBox(content), "GroupBoxMoveOption");
    GroupBoxMoveOption->setMinimumHeight(160);
    CheckBoxMoveNoMoveEmptyDir = Named(new QCheckBox(QStringLiteral("空ディレクトリは移動しない(&E)"), GroupBoxMoveOption),
                                       "CheckBoxMoveNoMoveEmptyDir");
    CheckBoxMoveConfrictAuto =
        Named(new QCheckBox(QStringLiteral("同名ファイルが存在した場合、全て以下の処理をする(&C)"), GroupBoxMoveOption),
              "CheckBoxMoveConfrictAuto");
    RadioGroupMoveConfrictMode =
        Named(new RadioGroup(QString(), ConflictItems(), GroupBoxMoveOption, 2), "RadioGroupMoveConfrictMode");
    RadioGroupMoveConfrictMode->setEnabled(false);
    auto* moveLayout = new QVBoxLayout(GroupBoxMoveOption);
    moveLayout->addWidget(CheckBoxMoveNoMoveEmptyDir);
    moveLayout->addWidget(CheckBoxMoveConfrictAuto);
    moveLayout->addWidget(RadioGroupMoveConfrictMode);

    GroupBoxDeleteOption = Named(new QGroupBox(content), "GroupBoxDeleteOption");
    GroupBoxDeleteOption->setMinimumHeight(155);
    LabelCautionDeleteDirAll =
        Named(new QLabel(QStringLiteral("注意! 対象ファイル以外に全ての空ディレクトリが削除されます！"), GroupBoxDeleteOption),
              "LabelCautionDeleteDirAll");
    LabelCautionDeleteDirAll->setStyleSheet(QStringLiteral("color: red;"));
    // Stays hidden until ControlChange finds a filter active while empty directories may still be
    // deleted.
    LabelCautionDeleteDirAll->hide();
    CheckBoxDelNoDelEmptyDir = Named(new QCheckBox(QStringLiteral("空ディレクトリは削除しない(&E)"), GroupBoxDeleteOption),
                                     "CheckBoxDelNoDelEmptyDir");
    CheckBoxDelConfrictAuto =
        Named(new QCheckBox(QStringLiteral("読取専用の場合、全て以下の処理をする(&C)"), GroupBoxDeleteOption),
              "CheckBoxDelConfrictAuto");
    RadioGroupDelConfrictMode =
        Named(new RadioGroup(QString(), {QStringLiteral("なにもしない(&N)"), QStringLiteral("強制削除(&F)")},
                             GroupBoxDeleteOption, 2),
              "RadioGroupDelConfrictMode");
    RadioGroupDelConfrictMode->setEnabled(false);
    auto* delLayout = new QVBoxLayout(GroupBoxDeleteOption);
    delLayout->addWidget(LabelCautionDeleteDirAll);
    delLayout->addWidget(CheckBoxDelNoDelEmptyDir);
    delLayout->addWidget(CheckBoxDelConfrictAuto);
    delLayout->addWidget(RadioGroupDelConfrictMode);

    PanelFooter = Named(new QWidget(this), "PanelFooter");
    PanelFooter->setFixedHeight(41);
    // Unlike the filter row's buttons, the footer buttons are Tab stops.
    ButtonOk = BoundButton(PanelFooter, "ButtonOk", ActionOk, true);
    ButtonCancel = NewCancelButton(PanelFooter);
    ButtonCancel->setAutoDefault(false);
    ButtonClearHistory = BoundButton(PanelFooter, "ButtonClearHistory", ActionClearAllHistory, true);
    auto* footer = new QHBoxLayout(PanelFooter);
    footer->setContentsMargins(8, 4, 8, 4);
    footer->addWidget(ButtonClearHistory);
    footer->addStretch();
    footer->addWidget(ButtonOk);
    footer->addWidget(ButtonCancel);

    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(4, 4, 4, 0);
    // The boxes stack in this fixed order; SetMode only hides or shows them, and FitHeight walks
    // the same list.
    for (QWidget* box : {static_cast<QWidget*>(GroupBoxDelete), static_cast<QWidget*>(GroupBoxFilePattern),
                         static_cast<QWidget*>(GroupBoxDirPattern), static_cast<QWidget*>(GroupBoxCopyOption),
                         static_cast<QWidget*>(GroupBoxMoveOption), static_cast<QWidget*>(GroupBoxDeleteOption)})
        stack->addWidget(box);
    stack->addStretch();
    SetScrolledBody(content, PanelFooter);

    // Ties the pattern combo and the setting-name edit to history entries; an entry is named by
    // SetName and shows its file pattern in the combo.
    HistoryBox = std::make_unique<NamedHistoryFlow<PreOptionHistoryEntry>>(
        ComboBoxFilePattern, EditSettingName, [](const PreOptionHistoryEntry& e) { return e.SetName; },
        [](const PreOptionHistoryEntry& e) { return e.Criteria.FilePattern; },
        [](PreOptionHistoryEntry& e, const QString& p) { e.Criteria.FilePattern = p; },
        NamedHistoryFlow<PreOptionHistoryEntry>::Steps{
            [this](const PreOptionHistoryEntry& e) {
                // Filling stays raised while the options are set, so the toggled signals from the
                // option setters enable the radio groups without OptionEnabled moving focus.
                Filling = true;
                SetPatternParam(e.Criteria);
                SetCopyOption(e.CopyOpt);
                SetMoveOption(e.MoveOpt);
                SetDeleteOption(e.DeleteOpt);
            },
            [this] {
                // Captures the whole dialog as one entry, named from EditSettingName.
                PreOptionHistoryEntry entry;
                entry.SetName = EditSettingName->text();
                entry.Criteria = GetPatternParam();
                entry.CopyOpt = GetCopyOption();
                entry.MoveOpt = GetMoveOption();
                entry.DeleteOpt = GetDeleteOption();
                return entry;
            },
            [this] {
                // Drops Filling and refreshes the enabled states once the entry is in place.
                Filling = false;
                ControlChange();
            },
            [this](const std::vector<PreOptionHistoryEntry>& list) {
                // The list is written to the config only outside import mode, and not at all when
                // there is no config.
                if (TConfig2* config = Config2(); config && !ImportMode)
                    config->SetPreOptionHistory(list);
            }});

    connect(ActionOk, &QAction::triggered, this, &TFormPreOptionDlg::ActionOkExecute);
    connect(ActionClearHistory1, &QAction::triggered, this, [this] {
        // false clears only the selected entry; the all-history action passes true.
        HistoryBox->DeleteAsking(
            QStringLiteral("この履歴を消去します\r\n(履歴はコピー/移動/削除 共通です)\r\n\r\nよろしいですか？"), false);
    });
    connect(ActionClearAllHistory, &QAction::triggered, this, [this] {
        HistoryBox->DeleteAsking(
            QStringLiteral("履歴を全消去します\r\n(履歴はコピー/移動/削除 共通です)\r\n\r\nよろしいですか？"), true);
    });
    connect(ActionImpFindDlgSelect, &QAction::triggered, this, &TFormPreOptionDlg::ActionImportOtherDataExecute);
    connect(ActionImpFindDlgFind, &QAction::triggered, this, &TFormPreOptionDlg::ActionImportOtherDataExecute);
    // Any filter edit refreshes the enabled states and the delete warning.
    connect(Filters, &FilterGroupBoxes::Changed, this, &TFormPreOptionDlg::ControlChange);
    connect(Filters, &FilterGroupBoxes::HistorySelected, this, [this] { HistoryBox->ShowSelected(); });
    // clicked fires only for the user; programmatic changes are picked up by the ControlChange
    // calls in Execute and after a history entry is applied.
    connect(CheckBoxDelNoDelEmptyDir, &QCheckBox::clicked, this, &TFormPreOptionDlg::ControlChange);
    // toggled also fires for changes made by program, so each radio group
    // always follows its box.
    for (QCheckBox* box : {CheckBoxCopyConfrictAuto, CheckBoxMoveConfrictAuto, CheckBoxDelConfrictAuto})
        connect(box, &QCheckBox::toggled, this, &TFormPreOptionDlg::CheckBoxXXXOptionEnabledClick);

    // A tall starting size; SetMode's FitHeight then shrinks the height to the visible boxes and
    // keeps the width.
    resize(500, 1010);
}

void TFormPreOptionDlg::SetMode(int mode, bool importMode)
{
    Mode = mode;
    ImportMode = importMode;
    // Painting is paused so the hide-everything-then-show pass doesn't repaint in between.
    setUpdatesEnabled(false);
    for (QWidget* box : {static_cast<QWidget*>(GroupBoxDelete), static_cast<QWidget*>(GroupBoxFilePattern),
                         static_cast<QWidget*>(GroupBoxDirPattern), static_cast<QWidget*>(GroupBoxCopyOption),
                         static_cast<QWidget*>(GroupBoxMoveOption), static_cast<QWidget*>(GroupBoxDeleteOption)})
        box->hide();
    QString caption;
    // Option boxes show only outside import mode, so an import offers just the filters;
    // PreOptionDelete shows only the delete-or-recycle choice, and an unknown mode leaves every
    // box hidden and the title empty.
    switch (mode) {
    case PreOptionCopy:
        caption = QStringLiteral("詳細 コピー");
        GroupBoxFilePattern->show();
        GroupBoxDirPattern->show();
        if (!importMode)
            GroupBoxCopyOption->show();
        break;
    case PreOptionMove:
        caption = QStringLiteral("詳細 移動");
        GroupBoxFilePattern->show();
        GroupBoxDirPattern->show();
        if (!importMode)
            GroupBoxMoveOption->show();
        break;
    case PreOptionDelete:
        caption = QStringLiteral("削除");
        GroupBoxDelete->show();
        break;
    case PreOptionDeleteDetailed:
        caption = QStringLiteral("詳細 削除");
        GroupBoxDelete->show();
        GroupBoxFilePattern->show();
        GroupBoxDirPattern->show();
        if (!importMode)
            GroupBoxDeleteOption->show();
        break;
    default:
        break;
    }
    setWindowTitle(caption);
    // Import mode prefixes the title and hides the import and history-clearing actions;
    // BoundButton's link hides their buttons with them.
    if (importMode) {
        setWindowTitle(kImportPrefix + caption);
        ActionImpFindDlgSelect->setVisible(false);
        ActionImpFindDlgFind->setVisible(false);
        ActionClearHistory1->setVisible(false);
        ActionClearAllHistory->setVisible(false);
        Filters->SetImportMode();
    }
    // Runs after the visibility pass, so only the boxes just shown are counted.
    FitHeight();
    setUpdatesEnabled(true);
}

void TFormPreOptionDlg::FitHeight()
{
    // Example: in PreOptionDelete only GroupBoxDelete shows, and with a size hint under its 81
    // minimum the height is 41 + 81 + 6 + 8 = 136, where 41 is the footer's fixed height.
    int height = PanelFooter->height();
    // isHidden is used rather than isVisible, so boxes that SetMode shows are counted even before
    // the dialog itself is on screen.
    for (QWidget* box : {static_cast<QWidget*>(GroupBoxDelete), static_cast<QWidget*>(GroupBoxFilePattern),
                         static_cast<QWidget*>(GroupBoxDirPattern), static_cast<QWidget*>(GroupBoxCopyOption),
                         static_cast<QWidget*>(GroupBoxMoveOption), static_cast<QWidget*>(GroupBoxDeleteOption)})
        if (!box->isHidden())
            height += std::max(box->minimumHeight(), box->sizeHint().height()) + 6;
    resize(width(), height + 8);
}

void TFormPreOptionDlg::SetPatternParam(const FindCriteria& criteria)
{
    Filters->SetCriteria(criteria);
}

FindCriteria TFormPreOptionDlg::GetPatternParam() const
{
    return Filters->GetCriteria();
}

void TFormPreOptionDlg::SetCopyOption(const CopyOptions& o)
{
    CheckBoxCopyNoMakeEmptyDir->setChecked(o.NoMakeEmptyDir);
    // Setting the box emits toggled, so the radio group's enabled state follows the stored
    // ConfrictAuto.
    CheckBoxCopyConfrictAuto->setChecked(o.ConfrictAuto);
    RadioGroupCopyConfrictMode->SetItemIndex(o.ConfrictMode);
}

CopyOptions TFormPreOptionDlg::GetCopyOption() const
{
    CopyOptions o;
    o.NoMakeEmptyDir = CheckBoxCopyNoMakeEmptyDir->isChecked();
    o.ConfrictAuto = CheckBoxCopyConfrictAuto->isChecked();
    // ConfrictMode is read from the radio group even while the group is disabled.
    o.ConfrictMode = RadioGroupCopyConfrictMode->ItemIndex();
    return o;
}

void TFormPreOptionDlg::SetMoveOption(const MoveOptions& o)
{
    CheckBoxMoveNoMoveEmptyDir->setChecked(o.NoMoveEmptyDir);
    CheckBoxMoveConfrictAuto->setChecked(o.ConfrictAuto);
    RadioGroupMoveConfrictMode->SetItemIndex(o.ConfrictMode);
}

MoveOptions TFormPreOptionDlg::GetMoveOption() const
{
    MoveOptions o;
    o.NoMoveEmptyDir = CheckBoxMoveNoMoveEmptyDir->isChecked();
    o.ConfrictAuto = CheckBoxMoveConfrictAuto->isChecked();
    o.ConfrictMode = RadioGroupMoveConfrictMode->ItemIndex();
    return o;
}

void TFormPreOptionDlg::SetDeleteOption(const DeleteOptions& o)
{
    CheckBoxDelNoDelEmptyDir->setChecked(o.NoDelEmptyDir);
    CheckBoxDelConfrictAuto->setChecked(o.ConfrictAuto);
    RadioGroupDelConfrictMode->SetItemIndex(o.ConfrictMode);
}

DeleteOptions TFormPreOptionDlg::GetDeleteOption() const
{
    DeleteOptions o;
    o.NoDelEmptyDir = CheckBoxDelNoDelEmptyDir->isChecked();
    o.ConfrictAuto = CheckBoxDelConfrictAuto->isChecked();
    o.ConfrictMode = RadioGroupDelConfrictMode->ItemIndex();
    return o;
}

int TFormPreOptionDlg::Execute()
{
    // From here on Filling is down, so ticking a collision box moves focus into its group.
    Filling = false;
    ControlChange();
    const TConfig2* config = Config2();
    // Without a config, the history opens empty.
    HistoryBox->Open(TConfig2::GetPreOptionHistoryMax(),
                     config ? config->GetPreOptionHistory() : std::vector<PreOptionHistoryEntry>{});
    return exec();
}

void TFormPreOptionDlg::ControlChange()
{
    // Clearing a single entry is possible only while a history entry is selected.
    ActionClearHistory1->setEnabled(HistoryBox->SelectedIndex() >= 0);
    Filters->UpdateEnabled();
    // Skipping empty directories on a move is enabled only when a file or directory filter is
    // active; the warning shows when a filter is active and empty directories are not kept.
    const bool anyActive = Filters->FileFilterActive() || Filters->DirFilterActive();
    CheckBoxMoveNoMoveEmptyDir->setEnabled(anyActive);
    LabelCautionDeleteDirAll->setVisible(anyActive && !CheckBoxDelNoDelEmptyDir->isChecked());
}

void TFormPreOptionDlg::CheckBoxXXXOptionEnabledClick()
{
    // The sender is one of the three collision check boxes connected in the constructor.
    OptionEnabled(qobject_cast<QCheckBox*>(sender()));
}

void TFormPreOptionDlg::OptionEnabled(QCheckBox* box)
{
    // Any box other than the copy and move boxes is handled as the delete box.
    RadioGroup* group = RadioGroupDelConfrictMode;
    if (box == CheckBoxCopyConfrictAuto)
        group = RadioGroupCopyConfrictMode;
    else if (box == CheckBoxMoveConfrictAuto)
        group = RadioGroupMoveConfrictMode;
    else
        box = CheckBoxDelConfrictAuto;
    // The state before the change is kept, so focus moves only when the group goes from disabled
    // to enabled.
    const bool wasEnabled = group->isEnabled();
    group->setEnabled(box->isChecked());
    // Focus stays where it is while Filling, when the group was already enabled, or when the box
    // was unticked.
    if (Filling || wasEnabled || !group->isEnabled())
        return;
    // Posted like the original's next-control message: the focus moves on
    // into the group that just opened.
    QMetaObject::invokeMethod(
        this,
        [group] {
            // With no button chosen (index below 0), focus goes to the first button; a target that
            // is not visible in the current mode gets no focus.
            const int i = group->ItemIndex();
            QWidget* target = group->Button(i >= 0 ? i : 0);
            if (target->isVisible())
                target->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

void TFormPreOptionDlg::ActionOkExecute()
{
    // Ok unless a choice applies to every case: copy and move return YesToAll when their box is
    // ticked and the mode is not ConfrictRename, and the detailed delete does so when its box is
    // ticked; PreOptionDelete always gives Ok.
    int result = mr::Ok;
    switch (Mode) {
    case PreOptionCopy:
        if (CheckBoxCopyConfrictAuto->isChecked() && RadioGroupCopyConfrictMode->ItemIndex() != ConfrictRename)
            result = mr::YesToAll;
        break;
    case PreOptionMove:
        if (CheckBoxMoveConfrictAuto->isChecked() && RadioGroupMoveConfrictMode->ItemIndex() != ConfrictRename)
            result = mr::YesToAll;
        break;
    case PreOptionDeleteDetailed:
        if (CheckBoxDelConfrictAuto->isChecked())
            result = mr::YesToAll;
        break;
    default:
        break;
    }

    // The current settings go into the history before the modal result closes the dialog.
    HistoryBox->RecordDialog();
    SetModalResult(result);
}

void TFormPreOptionDlg::ActionImportOtherDataExecute()
{
    // Only the two import actions go on; a call without one of them as sender does nothing.
    QObject* from = sender();
    if (from != ActionImpFindDlgSelect && from != ActionImpFindDlgFind)
        return;
    // An unset importer counts the same as an import that gives no criteria, and either way the
    // pattern is left as it was.
    const auto& import = CriteriaImporters().FromFindDlg;
    const int mode = from == ActionImpFindDlgSelect ? FindDlgSelect : FindDlgSearch;
    if (const auto criteria = import ? import(mode) : std::nullopt)
        SetPatternParam(*criteria);
    // Runs whether or not criteria arrived, followed by a refresh of the enabled states.
    HistoryBox->ChooseNoneUnlessShown();
    ControlChange();
}
