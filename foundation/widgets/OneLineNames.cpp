#include "foundation/widgets/OneLineNames.h"

#include <QListView>

void OneLineRows::Show(QStringList names, const QString& head)
{
    beginResetModel();
    head_ = head;
    names_ = std::move(names);
    endResetModel();
}

int OneLineRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size()) + (head_.isEmpty() ? 0 : 1);
}

QVariant OneLineRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole))
        return QVariant();
    const qsizetype at = index.row() - (head_.isEmpty() ? 0 : 1);
    if (at < 0)
        return role == Qt::UserRole ? QString() : head_;
    if (at >= names_.size())
        return QVariant();
    return role == Qt::UserRole ? names_[at] : OneLineName(names_[at]);
}

OneLineRows* ShowOneLineRows(QListView* view)
{
    auto* rows = new OneLineRows(view);
    view->setModel(rows);
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return rows;
}
