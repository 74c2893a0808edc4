#pragma once
// Names and paths shown on one line each, as the lists show them
// (OneLineName). GUI thread only.
#include "foundation/Log.h"

#include <QAbstractListModel>
#include <QStringList>

class QListView;

// A list model over names or paths kept as they are: a row's text is made
// only when a view asks for it, and Qt::UserRole gives the name itself. Shown
// in one model reset, so the window's cost does not grow with the rows.
class OneLineRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // names in their order; a head row, when given, comes first with that
    // text and stands for "" (the picker's "..").
    void Show(QStringList names, const QString& head = QString());

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString head_;
    QStringList names_;
};

// Gives view a OneLineRows (owned by the view), rows of one height laid out
// without measuring each, and nothing to edit.
OneLineRows* ShowOneLineRows(QListView* view);
