#pragma once
// The category-grouped rows shared by the key-binding editor and the key
// list: categories in ascending order of their UTF-16 code units (the empty
// one first), records in their given order inside a category.
#include "foundation/ConfigKey.h"

#include <QString>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Groups records by category; skip decides which records are left out.
template <class Skip>
std::vector<std::pair<QString, std::vector<TKeyBind>>> GroupByCategory(const std::vector<TKeyBind>& records,
                                                                       Skip skip);

// A category row: "[category]" across the whole width, no other cells.
QTreeWidgetItem* AddCategoryRow(QTreeWidget* list, const QString& category);
bool IsCategoryRow(const QTreeWidgetItem* item);

// The display texts of a stored list of codes ("0x4041,0x0070"), joined
// by ","; an entry that is no number reads as 0 and shows nothing.
QString DisplayTextOfCodes(const QString& codes);

#include <map>

template <class Skip>
std::vector<std::pair<QString, std::vector<TKeyBind>>> GroupByCategory(const std::vector<TKeyBind>& records,
                                                                       Skip skip)
{
    // QString's operator< compares UTF-16 code units.
    std::map<QString, std::vector<TKeyBind>> groups;
    for (const TKeyBind& r : records)
        if (!skip(r))
            groups[r.Category].push_back(r);
    return {groups.begin(), groups.end()};
}
