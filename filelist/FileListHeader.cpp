/*
 * Keeps the header's sections as owned objects in display order and derives each one's Left edge
 * from the widths before it. Add, Move and Delete change the list and call Relayout, which a
 * BeginUpdate/EndUpdate pair defers to one pass at the end. Painting draws each section from its
 * Left and Width, through OnDrawSection when the section is owner-drawn. A left click is mapped to
 * the section whose span holds it.
 */
#include "filelist/FileListHeader.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <QStyle>
#include <QStyleOptionHeader>

namespace kelnor {

THeaderControl::THeaderControl(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle first, so Qt need not clear the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

THeaderControl::~THeaderControl() = default;

int THeaderControl::IndexOf(const THeaderSection* section) const
{
    // Linear search by pointer; a section not owned here gives -1, which Move and Delete then
    // ignore.
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].get() == section) return static_cast<int>(i);
    return -1;
}

THeaderSection* THeaderControl::Add()
{
    sections_.push_back(std::make_unique<THeaderSection>());
    Relayout();
    return sections_.back().get();
}

void THeaderControl::Move(THeaderSection* section, int index)
{
    const int from = IndexOf(section);
    if (from < 0 || from == index) return;
    auto owned = std::move(sections_[static_cast<size_t>(from)]);
    sections_.erase(sections_.begin() + from);
    // After the erase there is one slot fewer, so index is clamped to the shortened list: with 5
    // sections, moving index 0 to 9 puts it last, at 4.
    index = std::clamp(index, 0, static_cast<int>(sections_.size()));
    sections_.insert(sections_.begin() + index, std::move(owned));
    Relayout();
}

void THeaderControl::Delete(THeaderSection* section)
{
    const int at = IndexOf(section);
    if (at < 0) return;
    sections_.erase(sections_.begin() + at);
    Relayout();
}

void THeaderControl::EndUpdate()
{
    // An EndUpdate with no open BeginUpdate does nothing, and only the last of nested pairs lays
    // out.
    if (updating_ > 0 && --updating_ == 0) Relayout();
}

void THeaderControl::Relayout()
{
    if (updating_) return;
    int x = 0;
    // Left edges are running sums of the widths: widths 100, 60 and 80 give Left 0, 100 and 160.
    for (auto& s : sections_) {
        s->Left = x;
        x += s->Width;
    }
    update();
}

void THeaderControl::SetImages(std::vector<QPixmap> images)
{
    images_ = std::move(images);
    update();
}

void THeaderControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    for (auto& s : sections_) {
        const QRect r(s->Left, 0, s->Width, height());
        // Owner drawing happens only when a callback is set, otherwise the styled look is used;
        // save and restore keep the callback's pen and font changes out of later sections.
        if (s->SectionStyle == THeaderSection::hsOwnerDraw && OnDrawSection) {
            p.save();
            OnDrawSection(this, p, s.get(), r, false);
            p.restore();
            continue;
        }
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        // The style draws only the frame; the caption is drawn below, elided to fit.
        opt.text = QString();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        int x = r.left() + 4;
        // An image index outside the image list draws no image rather than failing.
        if (s->ImageIndex >= 0 && s->ImageIndex < static_cast<int>(images_.size())) {
            const QPixmap& img = images_[static_cast<size_t>(s->ImageIndex)];
            p.drawPixmap(r.left() + 4, r.top() + (r.height() - img.height()) / 2, img);
            x += img.width() + 4;
        }
        p.setPen(palette().buttonText().color());
        // The width is held at zero or more for a section narrower than its padding and image.
        const QString text = p.fontMetrics().elidedText(s->Text, Qt::ElideRight, std::max(r.right() - x, 0));
        p.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

void THeaderControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const int x = e->position().toPoint().x();
    for (auto& s : sections_) {
        // Spans are half-open, [Left, Right), so a click on a shared edge goes to the right-hand
        // section.
        if (x >= s->Left && x < s->Right()) {
            if (OnSectionClick) OnSectionClick(this, s.get());
            return;
        }
    }
}

} // namespace kelnor
