// Row drawing: rows of the area to repaint, the cursor line, the overlap hint,
// arriving icons and metadata, column widths and row geometry.
#include "filelist/FileListView.h"

#include "filelist/core/FormatFileSize.h"
#include "filelist/core/IconList.h"
#include "filelist/core/ViewsLock.h"
#include "foundation/Log.h"
#include "foundation/widgets/OneLineNames.h"
#include "platform/FileTime.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace kelnor {

namespace {

// The pixmap of (id, size) from cache, made by make(id, size) the first
// time (also when it comes out empty). GUI thread only.
template <class Make>
QPixmap CachedPixmap(QHash<qint64, QPixmap>& cache, int id, int size, Make make)
{
    // The id goes in the high bits and the size in the low 16, so one hash holds every size of
    // every id; for example, id 3 at size 20 gives (3 << 16) | 20 = 196628.
    const qint64 key = (static_cast<qint64>(id) << 16) | size;
    auto it = cache.constFind(key);
    if (it != cache.cend()) return it.value();
    const QPixmap pm = make(id, size);
    cache.insert(key, pm);
    return pm;
}

// Pixmaps of the shared icon list.
QPixmap IconPixmap(int index, int size)
{
    // Each function keeps its own static cache, so icon-list indexes and overlay numbers never
    // share keys.
    static QHash<qint64, QPixmap> cache;
    return CachedPixmap(cache, index, size, [](int index, int size) {
        QString name;
        QString generic;
        QPixmap pm;
        // If the index has no names, pm stays null and is cached as null, so DrawIcon shows only
        // the filled square for it.
        if (IconList::Instance().NamesOf(index, name, generic)) {
            QIcon icon = QIcon::fromTheme(name);
            // The exact theme name is tried first, then the generic one, and only then the
            // platform's stock icons.
            if (icon.isNull()) icon = QIcon::fromTheme(generic);
            if (icon.isNull()) {
                static QFileIconProvider provider;
                // Only the exact name "folder" gets the stock folder icon; every other name falls
                // back to the stock file icon.
                icon = provider.icon(name == QLatin1String("folder") ? QAbstractFileIconProvider::Folder
                                                                      : QAbstractFileIconProvider::File);
            }
            pm = icon.pixmap(size, size);
        }
        return pm;
    });
}

QPixmap OverlayPixmap(int overlay, int size)
{
    static QHash<qint64, QPixmap> cache;
    return CachedPixmap(cache, overlay, size, [](int overlay, int size) {
        QPixmap pm;
        // Only the link overlay has a picture; any other overlay number is cached as a null pixmap
        // and is not drawn.
        if (overlay == IconList::kOverlayLink) {
            const QIcon icon = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
            if (!icon.isNull()) pm = icon.pixmap(size, size);
        }
        return pm;
    });
}

QString DateText(FILETIME64 ft)
{
    // An invalid time shows dashes of the same 17 characters as a real date (a space, then
    // 4+1+2+1+2 for the date, a space and 2+1+2 for the time), which matches the 17 digit widths
    // Resize gives the date column.
    const QDateTime local = platform::DateTimeFromFileTime(ft).toLocalTime();
    if (!local.isValid()) return QStringLiteral(" ----/--/-- --:--");
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf(" %04d/%02d/%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute());
}

// The start of text made of the whole letters that fit in width: a letter
// cut at the dots would show half of itself where no fill covers it (glass).
QString WholeLettersIn(const QFontMetrics& fm, const QString& text, int width)
{
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> ends;
    // toNextBoundary returns -1 past the end, so ends holds each grapheme end from the first up to
    // text.size(); for "ab" it is {1, 2}.
    for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary())
        ends.push_back(at);
    // Widths grow with the letters: the last end that fits, by halving.
    const auto first = std::partition_point(ends.begin(), ends.end(), [&](qsizetype at) {
        return fm.horizontalAdvance(text.left(at)) <= width;
    });
    // If even the first letter is wider than width, nothing is drawn rather than a cut letter.
    return first == ends.begin() ? QString() : text.left(*(first - 1));
}

// Fills the row cell r with the brush and draws text from x, clipped to r,
// in the row's text band: one pixel down, clear of the cursor line's band.
void TextRect(QPainter& p, const QRect& r, int x, const QString& text, const QColor& back)
{
    // A cell of zero or negative width draws nothing, not even its fill.
    if (r.width() <= 0) return;
    p.fillRect(r, back);
    p.save();
    p.setClipRect(r);
    // The text band starts one pixel below the row top and stops short of the cursor line's band,
    // but it is never less than one pixel high.
    const int band = std::max(r.height() - 1 - TFileListView::kCursorBand, 1);
    // The rectangle is made 4096 pixels wider so drawText never elides or wraps. The clip
    // rectangle alone cuts the text, which also covers a start x left of r, as in the size column.
    p.drawText(QRect(x, r.top() + 1, std::max(r.right() - x + 1, 0) + 4096, band),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

// TextRect for a piece of a name: the first visible characters of shown,
// its marks drawn apart from its letters.
void NameRect(QPainter& p, const QRect& r, int x, const OneLineText& shown, qsizetype visible, const QColor& back)
{
    TextRect(p, r, x, shown.text.left(visible), back);
    // Marks are drawn only when the name has some and the cell is visible. They are drawn after
    // the letters, inside the same clip and band.
    if (shown.marks.empty() || r.width() <= 0) return;
    p.save();
    p.setClipRect(r);
    const int band = std::max(r.height() - 1 - TFileListView::kCursorBand, 1);
    DrawLineBreakMarks(p, QRect(x, r.top() + 1, std::max(r.right() - x + 1, 0), band), x, shown, visible,
                       p.pen().color(), back);
    p.restore();
}

// shown with text put before it and after it, its marks moved along.
OneLineText Padded(OneLineText shown, const QString& before, const QString& after)
{
    shown.text = before + shown.text + after;
    // Only text put before moves the marks; with before = " ", a mark starting at 3 moves to 4.
    for (OneLineText::Mark& m : shown.marks) m.start += before.size();
    return shown;
}

// The entry fields the job threads write, read as one piece under the lock.
struct ThreadFields {
    int iconIndex;
    std::uint32_t iconStyle;
    QString machine;
    QString characteristics;
    bool metaDone;
    // Kept with the executable texts, which the metadata thread may be setting.
    QString mode;
    QString owner;
    QString group;
};

ThreadFields ReadThreadFields(const FileData& e)
{
    // A single lock covers the whole copy, so icon and metadata fields come from the same moment
    // even while a job thread is writing them.
    std::lock_guard lock(ViewsLock());
    return {e.iconIndex, e.iconStyle, e.PeMachine(), e.PeCharacteristics(), e.metaDone, e.Mode(), e.Owner(), e.Group()};
}

} // namespace

void TFileListView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    QRect r = e->rect();
    // DrawItem moves the rectangle's top, but here it works on a local copy that is then dropped.
    DrawItem(p, r);
}

void TFileListView::DrawItem(QPainter& p, QRect& rect)
{
    p.setFont(font());
    const int dots = p.fontMetrics().horizontalAdvance(QStringLiteral("..."));
    const int rh = RowHeight();
    const int hh = HeaderHeight();
    const int pos = verticalScrollBar()->value();
    const int bottom = rect.top() + rect.height();
    int top = rect.top();
    // This snaps top up to the start of the row it falls in. With header 20, rows 18 and top 50,
    // (50 - 20) % 18 = 12, so top becomes 38. A top inside the header gives a negative remainder,
    // and the next line clamps the result to the header's bottom.
    top -= (top - hh) % rh;
    if (top < hh) top = hh;
    // This is the row's offset on screen plus the scroll position; with the numbers above, (38 -
    // 20) / 18 = 1 row past the first visible one.
    int index = (top - hh) / rh + pos;
    const int count = GetCount();
    while (index < count && top < bottom) {
        DrawRow(p, *order_[static_cast<size_t>(index)], index, top, rh, dots);
        top += rh;
        ++index;
    }
    rect.setTop(top);
    // Space below the last entry, as in a short folder, gets the plain background, never a
    // selection colour.
    if (top < bottom) p.fillRect(QRect(rect.left(), top, rect.width(), bottom - top), cur_.back);
}

void TFileListView::DrawIcon(QPainter& p, const QRect& square, int icon, std::uint32_t style, const QColor& back)
{
    p.fillRect(square, back);
    if (icon < 0) return;
    // The icon is two pixels smaller than the square and centred in it, which leaves a one-pixel
    // margin.
    const int size = std::max(square.height() - 2, 1);
    const QPixmap pm = IconPixmap(icon, size);
    if (pm.isNull()) return;
    const QPoint at(square.left() + (square.width() - size) / 2, square.top() + (square.height() - size) / 2);
    p.save();
    // Hidden entries are drawn faded.
    if (style & kIconBlend50) p.setOpacity(0.5);
    p.drawPixmap(at, pm);
    // Bits from 8 up carry the overlay number and the low bits carry flags such as kIconBlend50.
    // The overlay is drawn at half size in the bottom-left corner, under the same opacity as the
    // icon.
    if (const int overlay = static_cast<int>(style >> 8)) {
        const QPixmap ov = OverlayPixmap(overlay, size / 2);
        if (!ov.isNull()) p.drawPixmap(at.x(), at.y() + size - ov.height(), ov);
    }
    p.restore();
}

void TFileListView::DrawRow(QPainter& p, const FileData& e, int index, int top, int rh, int dots)
{
    const ThreadFields tf = ReadThreadFields(e);
    // One space is added before the stem and one after the extension, so the name never touches
    // its cell edges.
    const OneLineText stem = Padded(OneLineMarks(e.Stem().toString()), QStringLiteral(" "), QString());
    const OneLineText ext = Padded(OneLineMarks(e.Extension().toString()), QString(), QStringLiteral(" "));
    const QString& stemText = stem.text;
    const QString& extText = ext.text;
    // Folders show <DIR>, files of known size show the formatted size between spaces, and any
    // other entry shows an empty size cell.
    const QString sizeText = e.IsDirectory() ? QStringLiteral(" <DIR> ")
                             : e.SizeKnown() ? QLatin1Char(' ') + FormatFileSize(e.size) + QLatin1Char(' ')
                                             : QString();

    QColor back;
    QColor fore;
    // Selection colours override the attribute colours. Among the attributes, system wins over
    // hidden, and hidden wins over read-only.
    if (e.selected) {
        back = cur_.selectedBack;
        fore = cur_.selectedFont;
    } else {
        back = cur_.back;
        if (e.attributes & FILE_ATTRIBUTE_SYSTEM) fore = cur_.systemFont;
        else if (e.attributes & FILE_ATTRIBUTE_HIDDEN) fore = cur_.hiddenFont;
        else if (e.attributes & FILE_ATTRIBUTE_READONLY) fore = cur_.readOnlyFont;
        else fore = cur_.font;
    }
    p.setPen(fore);
    const QFontMetrics fm = p.fontMetrics();
    const int b = top + rh;
    const int width = viewport()->width();

    // Beyond the last column the row shows the background.
    int lastRight = 0;
    // The rightmost section edge is taken over all sections, whatever their order.
    for (int i = 0; i < header_->Count(); ++i) lastRight = std::max(lastRight, header_->Section(i)->Right());
    if (lastRight < width) p.fillRect(QRect(lastRight, top, width - lastRight, rh), cur_.back);

    if (secName_) {
        const int L = secName_->Left;
        const int R = secName_->Right();
        int left = L;
        if (drawImage_) {
            int icon = tf.iconIndex;
            std::uint32_t style = tf.iconStyle;
            // Until the icon thread has delivered an index, folders get the folder icon and, in
            // draft mode, files get their extension's icon. Otherwise the icon stays negative and
            // the square is left blank. The style is then taken from the entry's own hidden flag.
            if (icon < 0) {
                if (e.IsDirectory()) {
                    icon = IconList::Instance().FolderIconIndex();
                } else if (iconDraft_) {
                    std::lock_guard lock(ViewsLock());
                    icon = IconList::Instance().ExtensionIconIndex(e.Extension());
                }
                style = e.IsHidden() ? kIconBlend50 : 0;
            }
            DrawIcon(p, QRect(L, top, rh, rh), icon, style, back);
            left = L + rh;
        }
        // A is the width left for the name after the icon square. The three branches are: stem and
        // extension both fit, only the extension fits, or neither fits.
        const int A = R - left;
        const int S = fm.horizontalAdvance(stemText);
        const int E = fm.horizontalAdvance(extText);
        if (S + E <= A) {
            NameRect(p, QRect(left, top, S, rh), left, stem, stemText.size(), back);
            // The gap between the stem and the right-aligned extension is filled so that no older
            // pixels show through.
            p.fillRect(QRect(left + S, top, std::max(R - E - left - S, 0), rh), back);
            NameRect(p, QRect(R - E, top, E, rh), R - E, ext, extText.size(), back);
        } else if (E <= A) {
            // The stem ends where the dots begin: over a see-through back
            // (glass) a cell's fill erases nothing, so no cell may overlap.
            const int x = std::max(R - E, left);
            // For example, with R = 200, left = 20, an extension 30 wide and dots 12 wide, the
            // extension starts at x = 170, the dots at 158, and the stem gets 138 pixels.
            const int d = std::max(x - dots, left);
            NameRect(p, QRect(left, top, d - left, rh), left, stem, WholeLettersIn(fm, stemText, d - left).size(), back);
            TextRect(p, QRect(d, top, x - d, rh), d, QStringLiteral("..."), back);
            NameRect(p, QRect(x, top, R - x, rh), x, ext, extText.size(), back);
        } else {
            const int d = std::max(R - dots, left);
            OneLineText whole = stem;
            // The extension's marks are shifted by the stem's length so that they stay on their
            // letters in the joined text.
            for (OneLineText::Mark m : ext.marks) whole.marks.push_back({m.start + stemText.size(), m.length});
            whole.text += extText;
            NameRect(p, QRect(left, top, d - left, rh), left, whole, WholeLettersIn(fm, whole.text, d - left).size(),
                     back);
            TextRect(p, QRect(d, top, R - d, rh), d, QStringLiteral("..."), back);
        }
    }
    auto cell = [&](THeaderSection* s, const QString& text) {
        // A column that is not shown is skipped.
        if (s) TextRect(p, QRect(s->Left, top, s->Width, rh), s->Left, text, back);
    };
    cell(secMachine_, tf.machine);
    cell(secChar_, tf.characteristics);
    if (secSize_) {
        // Right-aligned, so that a size too wide for its column keeps its unit.
        const QRect r(secSize_->Left, top, secSize_->Width, rh);
        // A size wider than its cell starts left of the cell's edge, and the clip then cuts its
        // leading digits.
        TextRect(p, r, secSize_->Right() - fm.horizontalAdvance(sizeText), sizeText, back);
    }
    if (secDate_) cell(secDate_, DateText(e.lastWrite));
    cell(secMode_, tf.mode);
    cell(secOwner_, tf.owner);
    cell(secGroup_, tf.group);

    // The cursor line and the overlap hint are redrawn only when the cursor row itself is painted.
    if (index == cursor_) {
        const QRect row(0, top, width, b - top);
        DrawCursorLine(p, row);
        UpdateOverlapHint(row);
    }
}

void TFileListView::DrawCursorLine(QPainter& p, const QRect& row)
{
    if (!isEnabled()) return;
    p.save();
    p.setPen(QPen(cur_.line, 2));
    // The two-pixel line lies along the last two pixels of the row, inside the band that TextRect
    // keeps free of text.
    const int y = row.top() + row.height() - 2;
    p.drawLine(row.left(), y, row.left() + row.width(), y);
    p.restore();
}

void TFileListView::UpdateOverlapHint(const QRect& row)
{
    // A disabled, unfocused or hintless pane never shows the hint.
    if (!isEnabled() || !hint_ || !hasFocus()) return;
    try {
        // Only y matters here; row.left() is passed but RowFromY ignores it.
        const int index = RowFromY(row.left(), row.top());
        const QString fileName = GetFileName(index);
        const OneLineText shown = OneLineMarks(fileName);
        const QString& name = shown.text;
        const int iconWidth = drawImage_ ? RowHeight() : 0;
        // The width is measured with the same padding spaces that DrawRow adds, against the name
        // column minus its icon square.
        if (secName_ && fontMetrics().horizontalAdvance(QLatin1Char(' ') + name + QLatin1Char(' '))
                            > secName_->Width - iconWidth) {
            // The marks of a name that breaks the line in reverse, as the
            // row draws them; its letters escaped.
            hint_->setTextFormat(shown.marks.empty() ? Qt::PlainText : Qt::RichText);
            hint_->setText(shown.marks.empty() ? name
                                               : OneLineNameHtml(fileName, hint_->palette().color(QPalette::WindowText),
                                                                 hint_->palette().color(QPalette::Window)));
            // The hint may be as wide as the pane minus the icon square, and it is placed in
            // screen coordinates over the start of the name text.
            hint_->setMaximumWidth(std::max(width() - iconWidth, 1));
            hint_->adjustSize();
            hint_->move(viewport()->mapToGlobal(QPoint(row.left() + iconWidth, row.top())));
            hint_->show();
        } else {
            hint_->hide();
        }
    } catch (...) {
        // Any failure while looking up or measuring the name hides the hint instead of leaving a
        // stale one on screen.
        hint_->hide();
    }
}

void TFileListView::WMInfoArrived(int wParam)
{
    // Only the icon squares or the executable cells of the visible rows are
    // repainted, never whole rows.
    const int hh = HeaderHeight();
    const int h = viewport()->height() - hh;
    if (h <= 0) return;
    // The values 1 and 2 are the numbers HandOutJobs gives the icon thread and the metadata
    // thread. Each repaints the strip below the header in its own columns.
    if (wParam == 1) {
        if (!drawImage_ || !secName_) return;
        viewport()->update(QRect(secName_->Left, hh, RowHeight(), h));
    } else if (wParam == 2) {
        if (!HasMetaColumns()) return;
        for (THeaderSection* s : {secMachine_, secChar_})
            if (s) viewport()->update(QRect(s->Left, hh, s->Width, h));
    }
}

int TFileListView::RowFromY(int, int y)
{
    // Integer division gives the row under y; with header 20, rows 18, y = 56 and scroll position
    // 10, the result is 10 + 36 / 18 = 12.
    return verticalScrollBar()->value() + (y - HeaderHeight()) / RowHeight();
}

QRect TFileListView::GetRowRectFrom(int topIndex, int index) const
{
    // Rows above topIndex get tops above the header, including negative ones. Updating such a
    // rectangle is clipped by the viewport.
    const int top = HeaderHeight() + RowHeight() * (index - topIndex);
    return QRect(0, top, viewport()->width(), RowHeight());
}

QRect TFileListView::GetRowRect(int index)
{
    return GetRowRectFrom(verticalScrollBar()->value(), index);
}

QRect TFileListView::GetCursorRect()
{
    return GetRowRect(cursor_);
}

void TFileListView::RepaintRow(int index)
{
    viewport()->update(GetRowRect(index));
}

void TFileListView::resizeEvent(QResizeEvent* e)
{
    // The base class lays out the viewport first, so Resize sees its new width.
    QAbstractScrollArea::resizeEvent(e);
    Resize();
}

void TFileListView::Resize()
{
    header_->setGeometry(0, 0, viewport()->width(), header_->height());
    // Column widths are counted in widths of the digit 8; with w = 7, the date column gets 17 × 7
    // = 119 pixels.
    const int w = fontMetrics().horizontalAdvance(QLatin1Char('8'));
    const std::pair<THeaderSection*, int> columns[] = {{secGroup_, 9 * w}, {secOwner_, 9 * w}, {secMode_, 11 * w},
                                                       {secDate_, 17 * w}, {secSize_, 12 * w}, {secMachine_, 4 * w},
                                                       {secChar_, 4 * w}};
    // The other columns keep their widths; the name takes the rest down to
    // its minimum, and in a narrower pane the columns run off its right edge.
    int others = 0;
    header_->BeginUpdate();
    for (auto [s, width] : columns) {
        if (!s) continue;
        s->Width = width;
        others += width;
    }
    // With a 600-pixel header, w = 7 and all seven columns shown, the others take 66 × 7 = 462,
    // which leaves the name 138, above its minimum of 14 × 7 = 98.
    if (secName_) secName_->Width = std::max(header_->width() - others, 14 * w);
    header_->EndUpdate();
    SCROLLINFO si;
    // Only the page size changes; the range set by SetPath stays.
    si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    si.nPage = PageRows();
    SetVScrollInfo(si, true);
    viewport()->update();
}

void TFileListView::BuildSortImages()
{
    // The triangles are drawn in a square two pixels shorter than the header, and never smaller
    // than 6 pixels.
    const int s = std::max(HeaderHeight() - 2, 6);
    const int w = s;
    const int h = s;
    const QColor light = palette().light().color();
    const QColor shadow = palette().dark().color();
    const QPolygon up({QPoint(w / 2, 4), QPoint(w - 4, h - 4), QPoint(4, h - 4)});
    const QPolygon down({QPoint(4, 4), QPoint(w - 4, 4), QPoint(w / 2, h - 4)});
    auto image = [&](const QPolygon* tri, bool isUp, bool filled) {
        QPixmap pm(w, h);
        pm.fill(Qt::transparent);
        if (!tri) return pm;
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        if (filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette().windowText().color());
            p.drawPolygon(*tri);
        }
        const QPoint a = tri->point(0), b = tri->point(1), c = tri->point(2);
        // The edges are shaded light on one side and dark on the other: b to c is always light, c
        // to a always dark, and a to b depends on whether the triangle points up.
        p.setPen(isUp ? light : shadow);
        p.drawLine(a, b);
        p.setPen(light);
        p.drawLine(b, c);
        p.setPen(shadow);
        p.drawLine(c, a);
        return pm;
    };
    std::vector<QPixmap> images;
    // The images are, in order: 0 blank, 1 up outline, 2 down outline, 3 up filled, 4 down filled.
    images.push_back(image(nullptr, false, false));
    images.push_back(image(&up, true, false));
    images.push_back(image(&down, false, false));
    images.push_back(image(&up, true, true));
    images.push_back(image(&down, false, true));
    header_->SetImages(std::move(images));
    // Sortable columns without an image get the blank one, so their titles are indented like those
    // showing an arrow.
    for (THeaderSection* sec : {secName_, secSize_, secDate_})
        if (sec && sec->ImageIndex < 0) sec->ImageIndex = 0;
    header_->update();
}

void TFileListView::DrawGlassSection(THeaderControl* header, QPainter& p, THeaderSection* section, const QRect& rect,
                                     bool)
{
    p.setFont(header->font());
    const QFontMetrics fm = p.fontMetrics();
    // An image is drawn only when its index lies inside the header's image list.
    const bool image = header->HasImages() && section->ImageIndex >= 0
                       && section->ImageIndex < static_cast<int>(header->Images().size());
    // With an image, the title starts after the header height plus 8 pixels; the image itself sits
    // 4 pixels in from the left.
    const int x = image ? rect.left() + header->height() + 8 : rect.left() + 4;
    p.fillRect(rect, glassBackColor_);
    p.setPen(glassFontColor_);
    p.save();
    p.setClipRect(rect);
    p.drawText(QRect(x, rect.top() + (rect.height() - fm.height()) / 2, rect.right() - x + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, section->Text);
    p.restore();
    if (image) p.drawPixmap(rect.left() + 4, rect.top(), header->Images()[static_cast<size_t>(section->ImageIndex)]);
    p.setPen(palette().mid().color());
    // A mid-tone line along the left and bottom edges separates the sections.
    p.drawLine(rect.left(), rect.top() + 2, rect.left(), rect.bottom());
    p.drawLine(rect.left(), rect.bottom(), rect.right() - 1, rect.bottom());
}

} // namespace kelnor
