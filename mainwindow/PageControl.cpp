/*
 * Paints the bottom page control's tab bar itself: each tab is filled in the control's active or
 * inactive colour and framed in the palette's mid colour.
 */
#include "mainwindow/PageControl.h"

#include "foundation/widgets/OwnerDraw.h"
#include "foundation/widgets/GlassForms.h"

#include <QPainter>
#include <QTabBar>

namespace {

class TPageTabBar : public QTabBar {
public:
    explicit TPageTabBar(TPageControl* pages) : QTabBar(pages), pages_(pages) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The glass key colour becomes transparent, so that a tab in that colour paints nothing
        // over the glass.
        auto paintable = [](const QColor& c) { return c == GlassKeyColor() ? QColor(Qt::transparent) : c; };
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i);
            const bool active = i == currentIndex();
            p.setPen(palette().color(QPalette::WindowText));
            DrawPageControlTab(p, pages_, i, r.adjusted(1, 1, -1, -1), active,
                               paintable(pages_->ActiveTabColour()), paintable(pages_->InactiveTabColour()));
            p.setPen(palette().color(QPalette::Mid));
            // The fill was inset one pixel, so this frame stays visible; it is one pixel smaller
            // at the right and bottom because a one-pixel pen draws past the rectangle's width and
            // height.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    TPageControl* pages_;
};

} // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new TPageTabBar(this));
    active_ = palette().color(QPalette::Base);
    inactive_ = palette().color(QPalette::Button);
}

void TPageControl::SetTabColours(const QColor& active, const QColor& inactive)
{
    active_ = active;
    inactive_ = inactive;
    tabBar()->update();
}
