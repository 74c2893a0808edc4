#include "settingslib/UnitGlassPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormGlassPreview::TFormGlassPreview(QWidget* owner, bool six) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormGlassPreview"));
    setWindowTitle(QStringLiteral("Glassモード Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(527, 336);
    SetGlassWindowBackground(this);

    // The two "List" captions stand for the two side-by-side lists: Panel[1] stretches, while
    // Panel[2] keeps a fixed width.
    const char* captions[] = {"Header", "List", "List", "Log", "Function", "Footer"};
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(QString::fromLatin1(captions[i]), this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        // The panels leave their background to the glass, as the main
        // window's parts do.
        QPalette pal = panel->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        panel->setPalette(pal);
        Panel[i] = panel;
    }
    // The fixed heights keep the header, log, function and footer bars at set sizes, so only the
    // list row grows with the window.
    Panel[0]->setFixedHeight(67);
    Panel[2]->setFixedWidth(263);
    Panel[3]->setFixedHeight(65);
    Panel[4]->setFixedHeight(24);
    Panel[5]->setFixedHeight(23);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel[0]);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    lists->addWidget(Panel[1], 1);
    lists->addWidget(Panel[2]);
    layout->addLayout(lists, 1);
    for (int i = 3; i < 6; ++i)
        layout->addWidget(Panel[i]);

    const QColor grey(0x80, 0x80, 0x80);
    // With six, each panel gets its own grey overlay. Otherwise only slot 0 is used, covering the
    // window itself, and the other five slots stay null with zero values.
    if (six)
        CreateGlassForms(true, GlassForms, this, {Panel[0], Panel[1], Panel[2], Panel[3], Panel[4], Panel[5]},
                         {grey, grey, grey, grey, grey, grey}, {127, 127, 127, 127, 127, 127});
    else
        CreateGlassForms(false, GlassForms, this, {this, nullptr, nullptr, nullptr, nullptr, nullptr},
                         {grey, {}, {}, {}, {}, {}}, {127, 0, 0, 0, 0, 0});
}
