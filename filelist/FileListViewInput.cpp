// Keyboard, mouse, cursor, scrolling and selection. Two rules hold after every
// operation here: the cursor row is on the page whenever the cursor moved, and
// the selection totals equal the sums over the selected entries.
#include "filelist/FileListView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace kelnor {

// ---- Cursor and scrolling ----

int TFileListView::GetCursorRow()
{
    // This is the cursor's index less the top visible index: cursor 12 with nPos 10 is row 2. A
    // cursor off the page gives a negative row or one of nPage or more.
    return cursor_ - GetVScrollInfo(SIF_POS).nPos;
}

void TFileListView::SetCursor(int index)
{
    const int n = GetCount();
    if (n == 0) return;
    // The unsigned compare sends both negative and too-large indexes to the last entry; e.g. with
    // 5 entries, -1 and 9 both become 4.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(n)) index = n - 1;
    if (index == cursor_) return;
    SCROLLINFO si = GetVScrollInfo(SIF_ALL);
    int pos = si.nPos;
    int page = static_cast<int>(si.nPage);
    // E.g. with nPos 10 and a page of 20 (rows 10 to 29), index 9 scrolls one line up, index 30
    // scrolls one line down, and index 3 or 50 jumps the thumb to that index.
    if (pos - index == 1) {
        WMVScroll(SB_LINEUP);
    } else if (index == pos + page) {
        WMVScroll(SB_LINEDOWN);
    } else if (index < pos || index >= pos + page) {
        thumbTarget_ = index;
        thumbJump_ = true;
        WMVScroll(SB_THUMBPOSITION);
    }
    si = GetVScrollInfo(SIF_ALL);
    pos = si.nPos;
    page = static_cast<int>(si.nPage);
    // Scrolling may already have pulled the cursor onto the page through scrollContentsBy. The
    // cursor moves to index only if index is on the page now, so a page of 0 rows leaves the
    // cursor where it is.
    if (index < pos || index >= pos + page) return;
    RepaintRow(cursor_);
    cursor_ = index;
    RepaintRow(cursor_);
    UpdateOverlapHint(GetRowRect(cursor_));
}

void TFileListView::SetCursorByName(const QString& name, unsigned fallbackIndex, unsigned rowsAbove)
{
    // The first entry in display order with this name wins. An empty or unmatched name falls back
    // to fallbackIndex, which SetCursor clamps.
    unsigned index = fallbackIndex;
    if (!name.isEmpty()) {
        for (size_t i = 0; i < order_.size(); ++i) {
            if (order_[i]->GetName() == name) {
                index = static_cast<unsigned>(i);
                break;
            }
        }
    }
    // Going first to the entry rowsAbove rows higher scrolls it to the top when a jump is needed;
    // e.g. index 40 with rowsAbove 5 jumps to 35, then moves down to 40 on row 5. The test keeps
    // the unsigned subtraction from wrapping.
    SetCursor(static_cast<int>(rowsAbove > index ? 0u : index - rowsAbove));
    SetCursor(static_cast<int>(index));
}

void TFileListView::WMVScroll(int code)
{
    const SCROLLINFO si = GetVScrollInfo(SIF_ALL);
    const int old = si.nPos;
    int requested = old;
    switch (code) {
    case SB_LINEUP: requested = old - 1; break;
    case SB_LINEDOWN: requested = old + 1; break;
    case SB_PAGEUP: requested = old - static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: requested = old + static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // thumbJump_ marks a jump the code asked for, with its target in thumbTarget_. It is
        // cleared on use, so a later thumb message takes nTrackPos from the bar.
        if (thumbJump_) {
            requested = thumbTarget_;
            thumbJump_ = false;
        } else {
            requested = si.nTrackPos;
        }
        break;
    default: break;
    }
    SCROLLINFO next = si;
    next.fMask = SIF_POS | SIF_DISABLENOSCROLL;
    next.nPos = requested;
    inVScroll_ = true;
    SetVScrollInfo(next, true); // scrollContentsBy moves the rows and the cursor
    inVScroll_ = false;
}

void TFileListView::scrollContentsBy(int, int)
{
    // The shift is worked out from lastScrollPos_, not from dy; e.g. going from 10 to 13 with
    // 18-pixel rows moves the area below the header up by 54 pixels.
    const int now = verticalScrollBar()->value();
    const int old = lastScrollPos_;
    lastScrollPos_ = now;
    if (now == old) return;
    const int hh = HeaderHeight();
    const QRect area(0, hh, viewport()->width(), std::max(viewport()->height() - hh, 0));
    viewport()->scroll(0, (old - now) * RowHeight(), area);
    if (!pullCursorOnScroll_) return;
    const int n = GetCount();
    if (n == 0) return;
    const int page = static_cast<int>(scroll_.nPage);
    // A cursor scrolled off the page is pulled to the nearest edge: from above to row now, from
    // below to now + page - 1.
    int target = cursor_;
    if (cursor_ < now) target = now;
    else if (cursor_ >= now + page) target = now + page - 1;
    target = std::clamp(target, 0, n - 1);
    if (target == cursor_) return;
    RepaintRow(cursor_);
    cursor_ = target;
    RepaintRow(cursor_);
    UpdateOverlapHint(GetRowRect(cursor_));
}

// ---- Keys ----

void TFileListView::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    // Only these six keys are handled here and accepted. The rest are ignored, so they also reach
    // the parent widgets.
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        KeyDown(key, e->modifiers());
        e->accept();
        return;
    default:
        // Everything else goes to the frame and the main window's bindings.
        if (OnKeyDown) OnKeyDown(this, key, e->modifiers());
        e->ignore();
        return;
    }
}

void TFileListView::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The handler runs first and may set key to 0, which falls to the default case and does
    // nothing.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    const int n = GetCount();
    const bool withShift = shift & Qt::ShiftModifier;
    const bool withCtrl = shift & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Space: {
        if (n == 0) return;
        SetSelected(cursor_, !IsSelected(cursor_));
        int down = Qt::Key_Down;
        // Space toggles the cursor's entry and then moves down as a plain Down, so the handler
        // fires a second time for that Down.
        KeyDown(down, Qt::NoModifier);
        return;
    }
    case Qt::Key_PageUp: {
        // The first Page Up puts the cursor on the page's top row. Only from there does it scroll
        // a page and move to the new top.
        const int pos = GetVScrollInfo(SIF_POS).nPos;
        if (cursor_ > pos) {
            SetCursor(pos);
            return;
        }
        WMVScroll(SB_PAGEUP);
        SetCursor(GetVScrollInfo(SIF_POS).nPos);
        return;
    }
    case Qt::Key_PageDown: {
        const SCROLLINFO si = GetVScrollInfo(SIF_ALL);
        if (si.nPage == 0) {
            SetCursor(0);
            return;
        }
        const int last = si.nPos + static_cast<int>(si.nPage) - 1;
        // As with Page Up, the first press reaches the bottom row. The next press scrolls a page
        // and takes the new bottom row, which SetCursor clamps to the last entry.
        if (cursor_ < last) {
            SetCursor(last);
            return;
        }
        WMVScroll(SB_PAGEDOWN);
        const SCROLLINFO after = GetVScrollInfo(SIF_ALL);
        SetCursor(after.nPos + static_cast<int>(after.nPage) - 1);
        return;
    }
    case Qt::Key_Home:
        if (withShift) SelectAll(false);
        else if (withCtrl) InvertSelectionAll();
        else InvertSelection();
        return;
    case Qt::Key_Up:
        if (withCtrl) SetCursor(0);
        else if (cursor_ > 0) SetCursor(cursor_ - 1);
        return;
    case Qt::Key_Down:
        if (withCtrl) SetCursor(n - 1);
        else SetCursor(cursor_ + 1);
        return;
    default:
        return;
    }
}

// ---- Mouse ----

void TFileListView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
}

void TFileListView::mouseReleaseEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseReleaseEvent(e);
    // The base handler runs first. OnClick fires only for the left button, and the view takes
    // focus on any release.
    if (e->button() == Qt::LeftButton && OnClick) OnClick(this);
    setFocus(Qt::MouseFocusReason);
}

void TFileListView::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click changes neither cursor nor selection.
    if (OnDblClick) OnDblClick(this);
}

void TFileListView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // A click outside the rows changes neither the selection nor the cursor.
    const int row = RowFromY(x, y);
    if (row < 0 || row >= GetCount()) return;
    if (button == Qt::LeftButton) {
        if (shift & Qt::ShiftModifier) {
            // Shift selects every row from the cursor to the clicked row, both ends included, and
            // deselects nothing.
            for (int i = std::min(cursor_, row); i <= std::max(cursor_, row); ++i) SetSelected(i, true);
        } else if (shift & Qt::ControlModifier) {
            SetSelected(row, !IsSelected(row));
        } else {
            SelectAll(false);
            SetSelected(row, true);
        }
    } else if (button == Qt::RightButton) {
        // A right click on a selected row keeps the whole selection; on any other row it selects
        // that row alone. The cursor then moves to the row in every case.
        if (!IsSelected(row)) {
            SelectAll(false);
            SetSelected(row, true);
        }
    }
    SetCursor(row);
}

void TFileListView::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // Each wheel event scrolls one line, whatever the size of its delta.
    if (delta > 0) WMVScroll(SB_LINEUP);
    else if (delta < 0) WMVScroll(SB_LINEDOWN);
    e->accept();
}

bool TFileListView::viewportEvent(QEvent* e)
{
    // The base class would scroll on its own for wheel events.
    if (e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// ---- Selection ----

void TFileListView::AddToTotals(const FileData& e, bool add)
{
    if (e.IsDirectory()) {
        selDirCount_ += add ? 1 : -1;
        // The sums are unsigned, so each subtraction must match an earlier addition of the same
        // entry's CountedSize.
        selDirBytes_ = add ? selDirBytes_ + e.CountedSize() : selDirBytes_ - e.CountedSize();
    } else {
        selFileCount_ += add ? 1 : -1;
        selFileBytes_ = add ? selFileBytes_ + e.CountedSize() : selFileBytes_ - e.CountedSize();
    }
}

bool TFileListView::IsSelected(int index) const
{
    return order_.at(static_cast<size_t>(index))->selected;
}

void TFileListView::SetSelected(int index, bool value)
{
    FileData* e = order_.at(static_cast<size_t>(index));
    // The ".." row is never selected. Setting the value an entry already has returns before the
    // totals change or OnSelect fires.
    if (e->selected == value || e->IsUpEntry()) return;
    e->selected = value;
    AddToTotals(*e, value);
    if (OnSelect) OnSelect(this, e);
    RepaintRow(index);
}

template <class Next>
void TFileListView::ReselectAll(bool filesOnly, Next next)
{
    // In files-only mode, folders, their selection and the folder totals are left as they are; the
    // other totals restart at zero and are summed again from the new selection.
    selFileCount_ = 0;
    selFileBytes_ = 0;
    if (!filesOnly) {
        selDirCount_ = 0;
        selDirBytes_ = 0;
    }
    FileData* last = nullptr;
    for (FileData* e : order_) {
        if (filesOnly ? e->IsDirectory() : e->IsUpEntry()) continue;
        e->selected = next(e->selected);
        if (e->selected) AddToTotals(*e, true);
        last = e;
    }
    // OnSelect fires once, with the last entry visited, not once per entry.
    if (last && OnSelect) OnSelect(this, last);
    viewport()->update();
}

void TFileListView::SelectAll(bool value)
{
    ReselectAll(false, [value](bool) { return value; });
}

void TFileListView::InvertSelectionAll()
{
    ReselectAll(false, [](bool old) { return !old; });
}

void TFileListView::InvertSelection()
{
    ReselectAll(true, [](bool old) { return !old; });
}

bool TFileListView::SelectByPrefix(const QString& text, bool filesOnly, bool ignoreCase)
{
    if (text.isEmpty() || order_.empty()) return false;
    // Both sides are upper-cased for a case-blind compare. The first match in display order gets
    // the cursor, and nothing is selected.
    const QString prefix = ignoreCase ? text.toUpper() : text;
    for (size_t i = 0; i < order_.size(); ++i) {
        const FileData* e = order_[i];
        if (filesOnly && e->IsDirectory()) continue;
        const QString name = ignoreCase ? e->GetName().toUpper() : e->GetName();
        if (name.startsWith(prefix)) {
            SetCursor(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

} // namespace kelnor
