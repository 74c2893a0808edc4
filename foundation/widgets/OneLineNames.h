#pragma once
// Names and paths drawn on one line each, as the lists show them: every
// character that breaks a line is drawn as its mark (OneLineMarks, in the
// log's notation) in reverse, the text's colour behind the background's, so
// a line break never looks like a name that holds "\" and "n": no letter of
// a name is drawn that way. GUI thread only.
#include "foundation/Log.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>

class QColor;
class QListView;
class QPainter;
class QRect;

// Draws the marks of shown over its text, drawn from x in band as
// drawText(band, Qt::AlignLeft | Qt::AlignVCenter) draws it; visible: how
// much of the text was drawn (a cut name), marks past it are left out.
void DrawLineBreakMarks(QPainter& p, const QRect& band, int x, const OneLineText& shown, qsizetype visible,
                        const QColor& fore, const QColor& back);

// The name as rich text for a label: escaped, each mark in reverse.
QString OneLineNameHtml(const QString& name, const QColor& fore, const QColor& back);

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

// Draws a row that holds marks with them; the rest as the style draws it.
class OneLineRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives view a OneLineRows (owned by the view) drawn by the delegate, rows
// of one height laid out without measuring each, and nothing to edit.
OneLineRows* ShowOneLineRows(QListView* view);
