/*
 * Draws names that may hold line breaks on one line each. OneLineMarks, from Log.h, gives the text
 * to show and the spans of its marks, and each mark is painted in reverse, with the background
 * colour as its text on a box in the text colour. OneLineRows keeps the raw names and gives a view
 * OneLineName of a name for DisplayRole and the raw name for UserRole. OneLineRowDelegate reads
 * UserRole, lets the style draw rows without marks, and for the rest draws the row without text,
 * then the elided text, then DrawLineBreakMarks over it. OneLineNameHtml gives the same marking
 * for rich-text labels.
 */
#include "foundation/widgets/OneLineNames.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QStyle>

#include <algorithm>

// The marks must come in increasing start order, because the loop stops at the first mark that
// starts past visible.
void DrawLineBreakMarks(QPainter& p, const QRect& band, int x, const OneLineText& shown, qsizetype visible,
                        const QColor& fore, const QColor& back)
{
    if (shown.marks.empty())
        return;
    const QFontMetrics fm = p.fontMetrics();
    p.save();
    // Over glass the background is see-through: white or black, whichever
    // stands apart from the text's colour.
    const QColor ink = back.alpha() == 255 ? back : fore.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(ink);
    for (const OneLineText::Mark& m : shown.marks) {
        if (m.start >= visible)
            break;
        // A mark cut by elision keeps only its visible characters: with start 5, length 2 and
        // visible 6, one character is drawn.
        const QString mark = shown.text.mid(m.start, std::min(m.length, visible - m.start));
        // The box starts at the pixel width of the text before the mark, which is where drawText
        // placed the mark when drawing from x.
        const int left = x + fm.horizontalAdvance(shown.text.left(m.start));
        const QRect box(left, band.top(), fm.horizontalAdvance(mark), band.height());
        // Reverse drawing: the box is filled with the text colour, then the mark is written over
        // it in ink.
        p.fillRect(box, fore);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mark);
    }
    p.restore();
}

QString OneLineNameHtml(const QString& name, const QColor& fore, const QColor& back)
{
    const OneLineText shown = OneLineMarks(name);
    // The colours are swapped on purpose: the mark's text takes back and its background takes
    // fore.
    const QString open = QStringLiteral("<span style=\"color:%1; background-color:%2\">").arg(back.name(), fore.name());
    // white-space:pre keeps runs of spaces as they are, so the label shows the name's spacing.
    QString html = QStringLiteral("<span style=\"white-space:pre\">");
    qsizetype at = 0;
    for (const OneLineText::Mark& m : shown.marks) {
        // Each piece is escaped separately, so the mark offsets keep pointing into the unescaped
        // text.
        html += shown.text.mid(at, m.start - at).toHtmlEscaped();
        html += open + shown.text.mid(m.start, m.length).toHtmlEscaped() + QStringLiteral("</span>");
        at = m.start + m.length;
    }
    return html + shown.text.mid(at).toHtmlEscaped() + QStringLiteral("</span>");
}

void OneLineRows::Show(QStringList names, const QString& head)
{
    // A single reset replaces head and names together; views drop their rows and ask rowCount
    // again.
    beginResetModel();
    head_ = head;
    names_ = std::move(names);
    endResetModel();
}

int OneLineRows::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so any valid parent gives 0 rows; a non-empty head adds one row
    // before the names.
    return parent.isValid() ? 0 : static_cast<int>(names_.size()) + (head_.isEmpty() ? 0 : 1);
}

QVariant OneLineRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole))
        return QVariant();
    // With a head, row 0 gives at = -1 (the head) and row 1 gives names_[0]; without a head, row n
    // is names_[n].
    const qsizetype at = index.row() - (head_.isEmpty() ? 0 : 1);
    if (at < 0)
        return role == Qt::UserRole ? QString() : head_;
    if (at >= names_.size())
        return QVariant();
    return role == Qt::UserRole ? names_[at] : OneLineName(names_[at]);
}

void OneLineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The marks come from the raw name in UserRole, not from the display text.
    const OneLineText shown = OneLineMarks(index.data(Qt::UserRole).toString());
    if (shown.marks.empty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // initStyleOption fills in the text, font, palette and state from the index; the text
    // rectangle below is measured from these.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text rectangle is taken while opt.text is still set, because the style lays the item out
    // around its text.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The row without its text, then the text and its marks over it.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The text band is inset on both sides by the style's focus-frame horizontal margin plus one
    // pixel.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect band = textRect.adjusted(margin, 0, -margin, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    // A disabled state wins over active or inactive when choosing the palette group.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const QColor fore = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor back = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    painter->save();
    painter->setFont(opt.font);
    painter->setClipRect(band);
    painter->setPen(fore);
    const QFontMetrics fm(opt.font);
    // Cut at the right as the style cuts a row that does not fit.
    const QString elided = fm.elidedText(shown.text, Qt::ElideRight, band.width());
    // A cut text ends in one ellipsis character, so its length minus one is the count of original
    // characters still drawn: "abcdef" elided to "abc…" gives 3.
    const qsizetype visible = elided == shown.text ? shown.text.size() : std::max<qsizetype>(elided.size() - 1, 0);
    painter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    DrawLineBreakMarks(*painter, band, band.left(), shown, visible, fore, back);
    painter->restore();
}

OneLineRows* ShowOneLineRows(QListView* view)
{
    // The model and the delegate are parented to the view, so the view deletes them.
    auto* rows = new OneLineRows(view);
    view->setModel(rows);
    view->setItemDelegate(new OneLineRowDelegate(view));
    // With uniform sizes the view lays out every row from one row's size, so rows are not measured
    // one by one.
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return rows;
}
