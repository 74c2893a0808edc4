/*
 * Lets the user reassign the shortcuts of the commands in the command list file and writes the
 * result to the key file. The constructor reads the command list, groups it into category and
 * command rows, and tags each command row with its position in that list. Key codes are kept as
 * comma text in ColKeyCodes, beside a display form in ColKeyText. Double-clicking a command row
 * edits up to four keys in TFormSetKey, rewrites both columns and warns about clashes through
 * TellLostKeys. OK walks the rows, removes or writes each key in TConfigKey, and saves the file
 * once.
 */
#include "settingslib/UnitKeyConfig.h"

#include "controls/ObjectName.h"
#include "foundation/DelimitedText.h"
#include "foundation/ModalResult.h"
#include "foundation/ShortCut.h"
#include "foundation/UserQuestions.h"
#include "settingslib/HandlerGuard.h"
#include "settingslib/HotKeyEdit.h"
#include "settingslib/KeyBindRows.h"
#include "settingslib/UnitSetKey.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where a command row stands in the main program's action list, which
// decides who keeps a key that two commands name.
constexpr int kListIndexRole = Qt::UserRole + 2;

// Splits a row's ColKeyCodes comma text into single codes and converts each one, in order. Empty
// text gives whatever SplitCommaText returns for it.
std::vector<TShortCut> CodesOf(const QTreeWidgetItem* row)
{
    std::vector<TShortCut> codes;
    for (const QString& code : SplitCommaText(row->text(TFormKeyConfig::ColKeyCodes)))
        codes.push_back(CodeToShortCut(code));
    return codes;
}

} // namespace

TFormKeyConfig::TFormKeyConfig(QWidget* owner, const QString& keyFilePath, const QString& commandListPath)
    : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormKeyConfig"));
    setWindowTitle(QStringLiteral("キーバインド設定"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(570, 312);

    ListViewKeyBind = Named(new QTreeWidget(this), "ListViewKeyBind");
    ListViewKeyBind->setHeaderLabels(
        {QStringLiteral("概要"), QStringLiteral("Name"), QStringLiteral("キー"), QStringLiteral("キー(値)"), QStringLiteral("説明")});
    ListViewKeyBind->setRootIsDecorated(false);
    ListViewKeyBind->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewKeyBind->setSortingEnabled(false);
    ListViewKeyBind->header()->setSectionsClickable(false);
    ListViewKeyBind->header()->setStretchLastSection(true);
    ListViewKeyBind->setColumnWidth(ColCaption, 150);
    // The action name column starts almost hidden; the caption, keys and description are what the
    // user reads.
    ListViewKeyBind->setColumnWidth(ColActionName, 20);
    ListViewKeyBind->setColumnWidth(ColKeyText, 100);
    ListViewKeyBind->setColumnWidth(ColKeyCodes, 60);
    Label1 = Named(new QLabel(QStringLiteral("キーが空白の個所は初期設定に戻ります (要再起動)"), this), "Label1");
    CheckBoxAllReset =
        Named(new QCheckBox(QStringLiteral("すべてのキーを初期設定に戻す (要再起動)"), this), "CheckBoxAllReset");
    ButtonOk = Named(new QPushButton(QStringLiteral("&OK"), this), "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = NewCancelButton(this);

    auto* panel = new QHBoxLayout;
    auto* notes = new QVBoxLayout;
    notes->addWidget(Label1);
    notes->addWidget(CheckBoxAllReset);
    panel->addLayout(notes);
    panel->addStretch();
    panel->addWidget(ButtonOk);
    panel->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListViewKeyBind, 1);
    layout->addLayout(panel);

    // The key file is opened before the list is filled, so OK always has an object to write to,
    // even when the command list fails.
    FConfigKey = std::make_unique<TConfigKey>(keyFilePath);
    std::vector<TKeyBind> commands;
    try {
        commands = ReadKeyBindList(commandListPath);
    } catch (const std::exception&) {
        // An unreadable command list lists nothing; OK still writes the key
        // file back unchanged.
    }
    // Maps each action name to its position in commands. If two commands share a name,
    // QHash::insert keeps the later position.
    QHash<QString, int> listIndex;
    for (std::size_t i = 0; i < commands.size(); ++i)
        listIndex.insert(commands[i].ActionName, int(i));
    // Commands with no action name are passed to GroupByCategory through this predicate.
    const auto groups = GroupByCategory(commands, [](const TKeyBind& r) { return r.ActionName.isEmpty(); });
    for (const auto& [category, records] : groups) {
        AddCategoryRow(ListViewKeyBind, category);
        for (const TKeyBind& r : records) {
            auto* row = new QTreeWidgetItem(
                ListViewKeyBind, QStringList{r.Caption, r.ActionName, DisplayTextOfCodes(r.ShortCuts), r.ShortCuts, r.Hint});
            // The stored position is what TellLostKeys sorts by, so clashes are judged in
            // command-list order rather than in the grouped display order.
            row->setData(ColCaption, kListIndexRole, listIndex.value(r.ActionName));
        }
    }

    // The handler ignores the clicked item and uses the current one, which it checks for selection
    // itself.
    connect(ListViewKeyBind, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewKeyBindDblClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ButtonOkClick())
            SetModalResult(mr::Ok);
    });
}

TFormKeyConfig::~TFormKeyConfig() = default;

// Acts only on a selected command row; category rows and clicks with no selection do nothing. The
// row's codes preload the dialog's fields, and on OK both key columns are rebuilt from those
// fields.
void TFormKeyConfig::ListViewKeyBindDblClick()
{
    QTreeWidgetItem* row = ListViewKeyBind->currentItem();
    if (!row || !row->isSelected() || IsCategoryRow(row))
        return;
    const QStringList work = SplitCommaText(row->text(ColKeyCodes));
    TFormSetKey dialog(this);
    dialog.setWindowTitle(QStringLiteral("Key設定: ") + row->text(ColCaption));
    HotKeyEdit* fields[] = {dialog.HotKey1, dialog.HotKey2, dialog.HotKey3, dialog.HotKey4};
    // Only the first four codes fill fields; a row with fewer codes leaves the remaining fields as
    // the dialog made them.
    for (qsizetype i = 0; i < work.size() && i < 4; ++i)
        fields[i]->SetHotKey(CodeToShortCut(work[i]));
    if (!work.isEmpty())
        dialog.HotKey1Change();
    if (dialog.exec() != mr::Ok)
        return;
    QStringList texts;
    QStringList codes;
    // Fields left at 0 are skipped, so clearing every field leaves ColKeyCodes empty.
    // ButtonOkClick then removes the key and marks a restart as needed.
    for (HotKeyEdit* field : fields) {
        if (field->HotKey() == 0)
            continue;
        texts.append(ShortCutToDisplayText(field->HotKey()));
        codes.append(ShortCutToCode(field->HotKey()));
    }
    // The display text is joined with a plain comma, while the codes go through JoinCommaText, the
    // counterpart of the SplitCommaText that CodesOf uses.
    row->setText(ColKeyText, texts.join(u','));
    row->setText(ColKeyCodes, JoinCommaText(codes));
    TellLostKeys(row);
}

void TFormKeyConfig::TellLostKeys(const QTreeWidgetItem* edited)
{
    std::vector<const QTreeWidgetItem*> rows;
    for (int i = 0; i < ListViewKeyBind->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* row = ListViewKeyBind->topLevelItem(i); !IsCategoryRow(row))
            rows.push_back(row);
    // The stable sort puts rows in command-list order and keeps display order for equal positions.
    // Holder and Loser from KeysLostToEarlierCommands index into this sorted vector.
    std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return a->data(ColCaption, kListIndexRole).toInt() < b->data(ColCaption, kListIndexRole).toInt();
    });
    std::vector<std::vector<TShortCut>> codes;
    for (const QTreeWidgetItem* row : rows)
        codes.push_back(CodesOf(row));
    QStringList lines;
    for (const LostKey& k : KeysLostToEarlierCommands(codes)) {
        const QTreeWidgetItem* holder = rows[k.Holder];
        const QTreeWidgetItem* loser = rows[k.Loser];
        // Only clashes that involve the edited row are reported. For example, if the edited row
        // loses a key, other is the holder, and the message names the holder as the command that
        // runs.
        if (holder != edited && loser != edited)
            continue;
        const QTreeWidgetItem* other = holder == edited ? loser : holder;
        lines << QStringLiteral("%1 は「%2」にも割り当てられています。このキーでは「%3」が実行され、「%4」では使えません。")
                     .arg(ShortCutToDisplayText(k.Code), other->text(ColCaption), holder->text(ColCaption),
                          loser->text(ColCaption));
    }
    // All clashes are shown in one warning, one per line; when there are none, nothing is shown.
    if (!lines.isEmpty())
        Questions().MessageBox(lines.join(QStringLiteral("\r\n")), windowTitle(), MsgButtons::Ok, MsgIcon::Warning);
}

// Returns the result of RunShowingErrors. The OK lambda in the constructor closes the dialog only
// on a true result, so after a shown error the dialog stays open.
bool TFormKeyConfig::ButtonOkClick()
{
    return RunShowingErrors(
        [this] {
            const bool resetAll = CheckBoxAllReset->isChecked();
            for (int i = 0; i < ListViewKeyBind->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = ListViewKeyBind->topLevelItem(i);
                if (IsCategoryRow(row))
                    continue;
                // Resetting everything, or an emptied key, removes the entry so the default
                // applies and sets FRequireReboot. Any other row writes its codes under its action
                // name.
                if (resetAll || row->text(ColKeyCodes).isEmpty()) {
                    FConfigKey->RemoveKey(row->text(ColActionName));
                    FRequireReboot = true;
                } else {
                    FConfigKey->WriteKey(row->text(ColActionName), row->text(ColKeyCodes));
                }
            }
            // The file is written once, after every row has been applied.
            FConfigKey->UpdateFile();
        },
        windowTitle());
}
