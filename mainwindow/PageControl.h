#pragma once
// The bottom page control (log, thread and result pages) with owner-drawn
// tabs below the pages: the active tab and the others in their own colours
// (the key colour paints nothing, so the glass shows through).
#include <QColor>
#include <QTabWidget>

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent);
    void SetTabColours(const QColor& active, const QColor& inactive);
    QColor ActiveTabColour() const { return active_; }
    QColor InactiveTabColour() const { return inactive_; }

private:
    QColor active_;
    QColor inactive_;
};
