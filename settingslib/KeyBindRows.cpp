/*
 * Helpers for the tree rows of the key-binding views. A category row carries a flag under its own
 * data role, so it can be told from a record row, and a stored list of key codes is turned into
 * its display text.
 */
#include "settingslib/KeyBindRows.h"

#include "foundation/DelimitedText.h"
#include "foundation/ShortCut.h"

#include <QTreeWidget>

namespace {
constexpr int kCategoryRole = Qt::UserRole + 1;
}

QTreeWidgetItem* AddCategoryRow(QTreeWidget* list, const QString& category)
{
    auto* item = new QTreeWidgetItem(list, QStringList{QStringLiteral("[%1]").arg(category)});
    // IsCategoryRow tests this flag rather than the bracketed text, so a record whose caption
    // starts with "[" is not mistaken for a category.
    item->setData(0, kCategoryRole, true);
    item->setFirstColumnSpanned(true);
    return item;
}

bool IsCategoryRow(const QTreeWidgetItem* item)
{
    return item && item->data(0, kCategoryRole).toBool();
}

QString DisplayTextOfCodes(const QString& codes)
{
    QStringList texts;
    for (const QString& code : SplitCommaText(codes))
        texts.append(ShortCutToDisplayText(CodeToShortCut(code)));
    return texts.join(u',');
}
