/*
 * Builds translucent glass panes that sit behind a window's controls. Each TGlassForm is a
 * disabled, mouse-transparent child of its host, filled with one colour at its own alpha. A
 * GlassFollower, parented to the pane, watches the owner (or the host when there is no separate
 * owner) for move, resize, show and hide events and calls Place. Place copies the owner's
 * rectangle, in host coordinates, and its visibility, then lowers the pane behind its siblings.
 * CreateGlassForms makes one or six panes from parallel arrays, and SetGlassBackground clears the
 * backgrounds of widgets painted in the key colour so the panes show through.
 */
#include "foundation/widgets/GlassForms.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

QColor GlassKeyColor() { return QColor(0x32, 0x54, 0x76); }

namespace {

// Follows an owner's geometry and visibility.
class GlassFollower : public QObject {
public:
    // The pane is the follower's QObject parent, so the filter object is destroyed with the pane.
    GlassFollower(TGlassForm* glass) : QObject(glass), glass_(glass) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            glass_->Place();
            break;
        default:
            break;
        }
        // Returning false lets the watched widget still handle every event itself; the filter only
        // watches.
        return false;
    }

private:
    TGlassForm* glass_;
};

} // namespace

// Only the low byte of alpha is kept: 300 becomes 44 and -1 becomes 255.
TGlassForm::TGlassForm(QWidget* host, QWidget* owner, const QColor& color, int alpha)
    : QWidget(host), owner_(owner), color_(color), alpha_(alpha & 0xFF)
{
    // Never takes mouse or keyboard input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    // With no owner, or with the host as owner, the pane follows the host itself, so it still
    // tracks the host's resizes.
    if (owner_ && owner_ != host)
        owner_->installEventFilter(new GlassFollower(this));
    else if (host)
        host->installEventFilter(new GlassFollower(this));
    Place();
    show();
    // Lowered after show so the controls already in the host stay drawn above the pane.
    lower();
}

void TGlassForm::Place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A pane with no separate owner fills the host's whole rect, which starts at 0,0 in the host's
    // own coordinates.
    if (!owner_ || owner_ == host) {
        setGeometry(host->rect());
    } else {
        // mapTo requires host to be an ancestor of owner; it gives the owner's origin even when
        // the owner sits several levels below the host.
        const QPoint topLeft = owner_->mapTo(host, QPoint(0, 0));
        setGeometry(QRect(topLeft, owner_->size()));
        setVisible(owner_->isVisible());
    }
    // Lowered on every placement, so children raised or added since then stay above the pane.
    lower();
}

void TGlassForm::SetColor(const QColor& color, int alpha)
{
    color_ = color;
    alpha_ = alpha & 0xFF;
    update();
}

void TGlassForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = color_;
    // The alpha is applied only when painting, so color_ keeps the colour exactly as it was given.
    c.setAlpha(alpha_);
    p.fillRect(rect(), c);
}

void CreateGlassForms(bool boost, GlassFormArray& forms, QWidget* host, const std::array<QWidget*, 6>& owners,
                      const std::array<QColor, 6>& colours, const std::array<int, 6>& alphas)
{
    const int count = boost ? 6 : 1;
    for (int i = 0; i < count; ++i) {
        auto* glass = new TGlassForm(host, owners[i], colours[i], alphas[i]);
        glass->setObjectName(QStringLiteral("Glass%1").arg(i));
        forms[i] = glass;
    }
}

void PlaceGlassForms(const GlassFormArray& forms)
{
    // Null entries are skipped, so the slots that CreateGlassForms leaves unset without boost must
    // hold null.
    for (TGlassForm* g : forms)
        if (g)
            g->Place();
}

void SetGlassWindowBackground(QWidget* window)
{
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

void SetGlassBackground(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette pal = widget->palette();
    // Only an exact match with the key colour turns the background off; any other colour fills it.
    if (color == GlassKeyColor()) {
        widget->setAutoFillBackground(false);
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Window, Qt::transparent);
    } else {
        widget->setAutoFillBackground(true);
        pal.setColor(QPalette::Base, color);
        pal.setColor(QPalette::Window, color);
    }
    widget->setPalette(pal);
    // A scroll area paints through its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        SetGlassBackground(area->viewport(), color);
}
