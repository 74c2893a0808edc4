/*
 * Supplies the window's icons. ToolImage looks an action's name up in a fixed table of freedesktop
 * theme names and uses the theme icon when the desktop has one, else a 16 x 16 pictogram from
 * DrawnImage; names outside the table get no icon. The helpers above DrawnImage each paint one
 * shape on the shared painter and leave pen and brush as they set them, so the order of calls in
 * DrawnImage decides the colours. FunctionKeyIcon, BusyAnimationFrame and ProgramIcon draw their
 * pixmaps directly.
 */
#include "mainwindow/ToolImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Theme names per action; the freedesktop icon naming rules.
const QHash<QString, QString>& ThemeNames()
{
    static const QHash<QString, QString> names = {
        {"ActionChParent", "go-up"},          {"ActionLogDisk", "drive-harddisk"},
        {"ActionNewTab", "tab-new"},          {"ActionDelTab", "window-close"},
        {"ActionUpdate", "view-refresh"},     {"ActionSearchFile", "edit-find"},
        {"ActionMakeFile", "document-new"},   {"ActionMakeDir", "folder-new"},
        {"ActionCopy", "edit-copy"},          {"ActionMove", "go-next"},
        {"ActionConnectNet", "network-wired"}, {"ActionDisconnectNet", "network-offline"},
        {"ActionConfig", "preferences-system"}, {"ActionExit", "application-exit"},
        {"ActionDelete", "edit-delete"},      {"ActionHelp", "help-contents"},
        {"ActionVersion", "help-about"},      {"ActionGroupUser", "system-run"},
    };
    return names;
}

// Drawn stand-ins when the theme has nothing: a small pictogram per action,
// so that no two buttons look alike. Drawn on a 16 x 16 grid.
enum class Mark { None, Plus, Cross };

void Page(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
}

void Folder(QPainter& p)
{
    p.setBrush(QColor(0xE8, 0xC0, 0x50));
    QPainterPath path;
    path.moveTo(1.5, 4.5);
    path.lineTo(6.5, 4.5);
    path.lineTo(7.5, 5.5);
    path.lineTo(14.5, 5.5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
}

// Draws the shaft, then two 4-pixel head strokes from the tip. Each stroke is turned 30 degrees
// either way from the line pointing back to the start.
void Arrow(QPainter& p, const QPointF& from, const QPointF& to)
{
    p.drawLine(from, to);
    const QLineF l(to, from);
    for (const double turn : {30.0, -30.0}) {
        QLineF head = l;
        head.setLength(4);
        head.setAngle(l.angle() + turn);
        p.drawLine(head);
    }
}

// Draws in the lower right quarter with a 2-pixel pen, green for Plus and red for Cross. The pen
// stays set after the call.
void Badge(QPainter& p, Mark mark)
{
    if (mark == Mark::None)
        return;
    p.setPen(QPen(mark == Mark::Plus ? QColor(0x20, 0x90, 0x30) : QColor(0xC0, 0x20, 0x20), 2));
    if (mark == Mark::Plus) {
        p.drawLine(QPointF(12, 8), QPointF(12, 15));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
    } else {
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
    }
}

void Tab(QPainter& p)
{
    p.setBrush(QColor(0xD0, 0xDC, 0xF0));
    p.drawRect(QRectF(1.5, 5.5, 13, 8));
    p.drawRect(QRectF(1.5, 2.5, 6, 3));
}

void Globe(QPainter& p)
{
    p.setBrush(QColor(0x90, 0xC0, 0xF0));
    p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4.5, 1.5, 6, 12));
    p.drawLine(QPointF(1.5, 7.5), QPointF(13.5, 7.5));
}

QIcon DrawnImage(const QString& actionName)
{
    // This pen is the outline for every shape that does not set its own. A branch that changes the
    // pen changes it for everything drawn after it.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(0x30, 0x30, 0x30), 1);
    p.setPen(outline);
    const QString n = actionName;
    if (n == QLatin1String("ActionChParent")) {
        Folder(p);
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 2));
        Arrow(p, QPointF(8, 12), QPointF(8, 1.5));
    } else if (n == QLatin1String("ActionLogDisk")) {
        p.setBrush(QColor(0xB0, 0xB0, 0xB8));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
        p.setBrush(QColor(0x30, 0xC0, 0x40));
        p.drawEllipse(QRectF(11, 8, 2, 2));
    } else if (n == QLatin1String("ActionNewTab") || n == QLatin1String("ActionDelTab")) {
        Tab(p);
        Badge(p, n == QLatin1String("ActionNewTab") ? Mark::Plus : Mark::Cross);
    } else if (n == QLatin1String("ActionUpdate")) {
        p.setPen(QPen(QColor(0x20, 0x80, 0x30), 2));
        // Angles are in sixteenths of a degree. The arc starts at the top and runs 270 degrees
        // counter-clockwise; the arrow head sits at the top, where the arc starts.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
        Arrow(p, QPointF(5, 2.5), QPointF(8.5, 2.5));
    } else if (n == QLatin1String("ActionSearchFile")) {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
        p.setBrush(QColor(0xD8, 0xF0, 0xFF));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
    } else if (n == QLatin1String("ActionMakeFile")) {
        Page(p, QRectF(2.5, 1.5, 9, 12));
        Badge(p, Mark::Plus);
    } else if (n == QLatin1String("ActionMakeDir")) {
        Folder(p);
        Badge(p, Mark::Plus);
    } else if (n == QLatin1String("ActionCopy")) {
        Page(p, QRectF(1.5, 1.5, 8, 10));
        Page(p, QRectF(6.5, 4.5, 8, 10));
    } else if (n == QLatin1String("ActionMove")) {
        Page(p, QRectF(1.5, 1.5, 8, 11));
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 2));
        Arrow(p, QPointF(6, 9), QPointF(15, 9));
    } else if (n == QLatin1String("ActionConnectNet") || n == QLatin1String("ActionDisconnectNet")) {
        Globe(p);
        Badge(p, n == QLatin1String("ActionConnectNet") ? Mark::Plus : Mark::Cross);
    } else if (n == QLatin1String("ActionConfig")) {
        p.setBrush(QColor(0xA0, 0xA0, 0xA8));
        QPainterPath gear;
        // Eight 3 x 3 teeth at 45-degree steps on a radius of 5.5 around (8, 8), joined with a
        // radius-5 disc. simplified() merges them into one outline, so no inner edges are drawn.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            gear.addRect(QRectF(8 + 5.5 * std::cos(a) - 1.5, 8 + 5.5 * std::sin(a) - 1.5, 3, 3));
        }
        gear.addEllipse(QPointF(8, 8), 5, 5);
        p.drawPath(gear.simplified());
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
    } else {
        // Any other action: a tile tinted after its name.
        const int hue = int(qHash(n) % 360);
        // Through ToolImage, this branch is reached only by the table names with no drawing of
        // their own: ActionExit, ActionDelete, ActionHelp, ActionVersion and ActionGroupUser. The
        // same name gets the same tint each time.
        p.setBrush(QColor::fromHsv(hue, 120, 200));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    }
    return QIcon(pm);
}

} // namespace

QIcon ToolImage(const QString& actionName)
{
    const QString theme = ThemeNames().value(actionName);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    if (!theme.isEmpty())
        return DrawnImage(actionName);
    return QIcon();
}

QIcon FunctionKeyIcon(int key)
{
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(QColor(0xE8, 0xE8, 0xE8));
    // A rounded key cap filling the 24 x 16 pixmap, with "F" and the number centred in a 9-pixel
    // bold font; key 12 reads "F12".
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("F%1").arg(key));
    return QIcon(pm);
}

QPixmap BusyAnimationFrame(int n, const QSize& size)
{
    // An empty size falls back to 40 x 22.
    QPixmap pm(size.isEmpty() ? QSize(40, 22) : size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(pm.width() / 2.0, pm.height() / 2.0);
    // Leaves a 3-pixel margin: for 40 x 22, the ring radius is 11 - 3 = 8.
    const double r = std::min(pm.width(), pm.height()) / 2.0 - 3;
    const int dots = 8;
    for (int i = 0; i < dots; ++i) {
        const double a = 2 * M_PI * i / dots;
        // age is the dot's distance past the lead dot, n mod 8. For n = 3, dot 3 gets alpha 255,
        // dot 4 gets 227, and dot 2 (seven past) gets 59. Frame 0 draws every dot at the same
        // faint 60.
        const int age = (i - n % dots + dots) % dots;
        const int alpha = n == 0 ? 60 : 255 - age * 28;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x70, 0xC0, std::max(30, alpha)));
        p.drawEllipse(c + QPointF(r * std::cos(a), r * std::sin(a)), 2.2, 2.2);
    }
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is drawn on its own rather than scaled, with u as one unit of the 16-grid. At 32
    // pixels u = 2, so the left pane is the rect (1, 3, 14, 26).
    for (int s : {16, 32, 48, 64, 128}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = s / 16.0;
        // Two panes side by side.
        p.setPen(QPen(QColor(0x20, 0x30, 0x50), u * 0.8));
        p.setBrush(QColor(0x40, 0x70, 0xB0));
        p.drawRoundedRect(QRectF(u * 0.5, u * 1.5, u * 7, u * 13), u, u);
        p.setBrush(QColor(0x50, 0x90, 0x60));
        p.drawRoundedRect(QRectF(u * 8.5, u * 1.5, u * 7, u * 13), u, u);
        p.setPen(QPen(Qt::white, u * 0.9));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(u * 2, u * (4 + 2.5 * i)), QPointF(u * 6, u * (4 + 2.5 * i)));
            p.drawLine(QPointF(u * 10, u * (4 + 2.5 * i)), QPointF(u * 14, u * (4 + 2.5 * i)));
        }
        icon.addPixmap(pm);
    }
    return icon;
}
