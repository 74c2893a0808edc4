/*
 * Shows the key bindings passed in as a flat, read-only tree list, with a category row ahead of
 * each group of command rows, and saves what is listed to a file. The constructor fills the list,
 * then widens the first two columns to fit their contents within limits. Columns and Rows read the
 * header and rows back out. ButtonSaveClick hands them to the HTML or text writer that matches the
 * filter picked in the save dialog.
 */
#include "settingslib/UnitKeyBind.h"

#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "foundation/ValueText.h"
#include "platform/FileTime.h"
#include "platform/TextFile.h"
#include "settingslib/HandlerGuard.h"
#include "settingslib/KeyBindRows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// These are positions in the save dialog's filter list, so they must follow the order in which
// ButtonSaveClick sets the filters.
enum FilterIndex { kFilterHtml = 0, kFilterText = 1 };
}

TFormKeyBind::TFormKeyBind(QWidget* owner, const std::vector<TKeyBind>& keyBinds) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormKeyBind"));
    setWindowTitle(QStringLiteral("キーバインド一覧"));
    // The window stays above other windows and can be maximized but not minimized.
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint) &
                   ~Qt::WindowMinimizeButtonHint);
    resize(624, 356);

    ListViewKeyBind = Named(new QTreeWidget(this), "ListViewKeyBind");
    ListViewKeyBind->setHeaderLabels({QStringLiteral("概要"), QStringLiteral("キー"), QStringLiteral("説明")});
    ListViewKeyBind->setRootIsDecorated(false);
    ListViewKeyBind->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewKeyBind->header()->setSectionsClickable(false);
    ListViewKeyBind->header()->setStretchLastSection(true);
    ListViewKeyBind->setColumnWidth(0, 150);
    ListViewKeyBind->setColumnWidth(1, 100);
    ButtonSave = Named(new QPushButton(QStringLiteral("一覧をファイルに保存する"), this), "ButtonSave");

    auto* panel = new QHBoxLayout;
    panel->addWidget(ButtonSave);
    panel->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListViewKeyBind, 1);
    layout->addLayout(panel);

    // The predicate picks out the internal category for GroupByCategory. Each resulting group gets
    // a category row followed by its commands in the order given.
    const auto groups = GroupByCategory(
        keyBinds, [](const TKeyBind& r) { return r.Category == QStringView(kInternalCategory); });
    for (const auto& [category, records] : groups) {
        AddCategoryRow(ListViewKeyBind, category);
        for (const TKeyBind& r : records) {
            // The caption as given, accelerator marks and all ("コピー(&C)"),
            // as the saved files carry it.
            auto* item = new QTreeWidgetItem(ListViewKeyBind, QStringList{r.Caption, r.ShortCuts, r.Hint});
            for (int c = 0; c < 3; ++c)
                item->setToolTip(c, item->text(c)); // whole, also where a column cuts it
        }
    }
    // The designed widths are the least; longer captions and key lists are
    // shown whole up to a limit that leaves the description in sight, and
    // the window grows to match.
    const int limits[2] = {320, 220};
    // Example: the caption column is designed at 150 and its contents need 400, so clamp gives 320
    // and added is 170. The key column is designed at 100 and needs 80, so it stays at 100 and
    // adds 0. The window then widens by 170.
    int added = 0;
    for (int column : {0, 1}) {
        const int designed = ListViewKeyBind->columnWidth(column);
        ListViewKeyBind->resizeColumnToContents(column);
        // std::max keeps the upper bound at least as large as the designed width, because
        // std::clamp requires low <= high.
        const int width = std::clamp(ListViewKeyBind->columnWidth(column), designed, std::max(designed, limits[column]));
        ListViewKeyBind->setColumnWidth(column, width);
        added += width - designed;
    }
    resize(width() + added, height());
    connect(ButtonSave, &QPushButton::clicked, this, &TFormKeyBind::ButtonSaveClick);
}

void TFormKeyBind::reject()
{
    // Escape and the close button end the dialog with mr::Cancel instead of QDialog's usual reject
    // result.
    done(mr::Cancel);
}

QStringList TFormKeyBind::Columns() const
{
    QStringList columns;
    const QTreeWidgetItem* header = ListViewKeyBind->headerItem();
    for (int c = 0; c < ListViewKeyBind->columnCount(); ++c)
        columns.append(header->text(c));
    return columns;
}

// Category rows keep only their first-column text with empty SubItems. Command rows add every
// other column, the key and the description.
std::vector<KeyListRow> TFormKeyBind::Rows() const
{
    std::vector<KeyListRow> rows;
    for (int i = 0; i < ListViewKeyBind->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListViewKeyBind->topLevelItem(i);
        KeyListRow row{item->text(0), {}};
        if (!IsCategoryRow(item))
            for (int c = 1; c < ListViewKeyBind->columnCount(); ++c)
                row.SubItems.append(item->text(c));
        rows.push_back(row);
    }
    return rows;
}

void TFormKeyBind::ButtonSaveClick()
{
    FileQuestion q;
    q.FileName = QStringLiteral("key_bind_list.html");
    q.Filters = {QStringLiteral("html形式(*.html)"), QStringLiteral("text形式(*.txt)")};
    q.FilterIndex = kFilterHtml;
    // A cancelled save dialog ends here and writes nothing.
    if (!Questions().AskSaveFile(q))
        return;
    // Anything the body throws is shown by RunShowingErrors under the window title instead of
    // leaving the slot.
    RunShowingErrors(
        [this, &q] {
            const QString now = DateTimeToStr(platform::Now());
            QString text;
            // The chosen filter decides the form, not the name's extension.
            if (q.FilterIndex == kFilterHtml)
                text = KeyBindListHtml(Columns(), Rows(), now);
            else if (q.FilterIndex == kFilterText)
                text = KeyBindListText(Columns(), Rows(), now);
            // The chosen form's text is written as UTF-8 bytes in a single call.
            platform::WriteBinaryFile(q.FileName, text.toUtf8());
        },
        windowTitle());
}
