#pragma once
// A button of the function-key bar: its key picture at the left and the
// bound action's caption (without its accelerator) drawn beside it.
#include <QToolButton>

class TFuncKeyButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override;
};
