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

// A drawn stand-in when the theme has nothing: a rounded tile with the
// action's initial, in a colour derived from its name.
QIcon DrawnImage(const QString& actionName)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QString key = actionName.startsWith(QLatin1String("Action")) ? actionName.mid(6) : actionName;
    const int hue = int(qHash(key) % 360);
    p.setBrush(QColor::fromHsv(hue, 120, 200));
    p.setPen(QColor::fromHsv(hue, 160, 120));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, key.left(1));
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
    QPixmap pm(size.isEmpty() ? QSize(40, 22) : size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(pm.width() / 2.0, pm.height() / 2.0);
    const double r = std::min(pm.width(), pm.height()) / 2.0 - 3;
    const int dots = 8;
    for (int i = 0; i < dots; ++i) {
        const double a = 2 * M_PI * i / dots;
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
