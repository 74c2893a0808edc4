#pragma once
// A small model of the main window with the glass overlay the main window
// itself uses, so the glass page's colours and translucency can be seen
// before a restart. Modeless; owned by the settings dialog. GUI thread only.
#include "foundation/widgets/GlassForms.h"

#include <QWidget>

class QLabel;

class TFormGlassPreview : public QWidget {
    Q_OBJECT
public:
    // six: one overlay per part (header, two lists, log, function keys,
    // footer); otherwise one over the whole window. Every overlay starts
    // grey at 127 until the page's values are applied. Deletes itself when
    // closed.
    TFormGlassPreview(QWidget* owner, bool six);

    // The panels stand for the main window's parts, in overlay slot order.
    QLabel* Panel[6];
    GlassFormArray GlassForms{};
};
