/*
 * Paints the owner-draw helpers into white QImage buffers and checks which pixels changed. Inked
 * returns the bounding box of pixels that differ from a background colour. With it a test can see
 * that a drawing stayed inside its rectangle, or that a refused call drew nothing at all. App
 * builds a single QApplication that the widget-based tests need before creating any widget.
 */
#include "foundation/widgets/OwnerDraw.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QApplication* App()
{
    // Held in static storage and never deleted, so every test shares one application and argv
    // outlives it.
    static int argc = 1;
    static char name[] = "owner_draw_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

QImage Blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// The bounding box of pixels that are not white.
QRect Inked(const QImage& img, QRgb background = qRgb(255, 255, 255))
{
    // Each differing pixel is united into box. An unchanged image leaves a null QRect, which the
    // tests read as nothing drawn.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(OwnerDraw, StatusPanelFillsItsRectangleOnly)
{
    App();
    QImage img = Blank(200, 30);
    {
        QPainter p(&img);
        DrawStatusPanelText(p, QStringLiteral("12 files"), QRect(50, 0, 80, 30), QColor(Qt::yellow), QFont());
    }
    // The whole panel rectangle is filled and nothing outside it, so the inked box equals the
    // rectangle exactly.
    EXPECT_EQ(Inked(img), QRect(50, 0, 80, 30));
    EXPECT_EQ(img.pixel(51, 1), QColor(Qt::yellow).rgb());
    // With yellow as the background, any remaining ink must be the text.
    EXPECT_NE(Inked(img, QColor(Qt::yellow).rgb()), QRect()); // some text drawn
}

TEST(OwnerDraw, FunctionButtonDrawsCaptionBeforeAcceleratorOnPlainButtonsOnly)
{
    App();
    // The parenthesised accelerator part is dropped; with nothing before it, the caption is empty.
    EXPECT_EQ(FuncButtonCaptionText(QStringLiteral("F5 Copy(&C)")), QStringLiteral("F5 Copy"));
    EXPECT_EQ(FuncButtonCaptionText(QStringLiteral("F6 Move")), QStringLiteral("F6 Move"));
    EXPECT_EQ(FuncButtonCaptionText(QStringLiteral("(&X)")), QString());

    QToolButton plain;
    plain.setText(QStringLiteral("F5 Copy(&C)"));
    plain.resize(120, 24);
    QImage img = Blank(120, 24);
    {
        QPainter p(&img);
        EXPECT_TRUE(DrawFuncButtonCaption(p, &plain, 16));
    }
    const QRect ink = Inked(img);
    ASSERT_FALSE(ink.isNull());
    // The caption must start past the offset passed in (16) plus 3 and 1 pixels, and end at least
    // 3 pixels inside the right edge.
    EXPECT_GE(ink.left(), 16 + 3 + 1);
    EXPECT_LE(ink.right(), 120 - 3);

    QToolButton check;
    check.setCheckable(true);
    QToolButton withMenu;
    QMenu menu;
    withMenu.setMenu(&menu);
    QImage untouched = Blank(120, 24);
    QPainter p(&untouched);
    // Checkable buttons, buttons with a menu and null all return false, and the image must stay
    // white.
    EXPECT_FALSE(DrawFuncButtonCaption(p, &check, 16));
    EXPECT_FALSE(DrawFuncButtonCaption(p, &withMenu, 16));
    EXPECT_FALSE(DrawFuncButtonCaption(p, nullptr, 16));
    p.end();
    EXPECT_TRUE(Inked(untouched).isNull());
}

TEST(OwnerDraw, PageControlTabIsFilledWithItsStateColourAndOtherControlsAreLeft)
{
    App();
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("ログ"));
    QImage img = Blank(100, 20);
    {
        QPainter p(&img);
        EXPECT_TRUE(DrawPageControlTab(p, &pages, 0, QRect(0, 0, 100, 20), true, Qt::cyan, Qt::gray));
    }
    // The bool picks the fill: true uses the first colour, false the second.
    EXPECT_EQ(img.pixel(0, 0), QColor(Qt::cyan).rgb());
    {
        QPainter p(&img);
        EXPECT_TRUE(DrawPageControlTab(p, &pages, 0, QRect(0, 0, 100, 20), false, Qt::cyan, Qt::gray));
    }
    EXPECT_EQ(img.pixel(0, 0), QColor(Qt::gray).rgb());

    QTabBar bar;
    bar.addTab(QStringLiteral("x"));
    QImage untouched = Blank(100, 20);
    QPainter p(&untouched);
    // A bare QTabBar is not a page control, so it is refused and left undrawn, as is null.
    EXPECT_FALSE(DrawPageControlTab(p, &bar, 0, QRect(0, 0, 100, 20), true, Qt::cyan, Qt::gray));
    EXPECT_FALSE(DrawPageControlTab(p, nullptr, 0, QRect(0, 0, 100, 20), true, Qt::cyan, Qt::gray));
    p.end();
    EXPECT_TRUE(Inked(untouched).isNull());
}

TEST(OwnerDraw, CoolBandGetsAPlainBackground)
{
    App();
    QWidget band;
    SetCoolBandColor(&band, QColor(10, 20, 30));
    // autoFillBackground must be on, or the palette colour would not be painted.
    EXPECT_TRUE(band.autoFillBackground());
    EXPECT_EQ(band.palette().color(QPalette::Window), QColor(10, 20, 30));
}
