// The picture viewer with its drawing, and the text viewer.
#include "viewers/GraphicDraw.h"
#include "viewers/PictureFile.h"
#include "viewers/SpiBitmap.h"
#include "viewers/UnitFileViewer.h"
#include "viewers/UnitGraphicViewer.h"
#include "foundation/ModalResult.h"
#include "platform/Exception.h"
#include "tests/platform/FifoTrap.h"

#include <QAction>
#include <QElapsedTimer>
#include <QActionGroup>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Stands in for the main window. It records each call the viewer makes and answers from its public
// fields, so a test sets the answers first and reads the calls back afterwards.
class FakeHost : public IGraphicViewerHost {
public:
    int Moves = 1;                 // what MoveActiveCursor answers
    // The delta of each move, in call order.
    QList<int> MoveCalls;
    QStringList MoveFrom;          // the viewer's entry at each move
    // The viewer handed over at each successful move.
    QList<TFormGraphicViewer*> Shown;
    // The keys the viewer closes on; a test may replace them.
    QList<QKeySequence> Keys{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_G)};
    // False makes InputQuery act as a cancelled dialog and leaves the value untouched.
    bool InputAnswer = true;
    QString InputText;
    // Each entry has the form caption|prompt|value, with the value as offered before any answer.
    QStringList Prompts;
    // Exceptions the viewer reports go here instead of a dialog.
    QStringList Errors;

    int MoveActiveCursor(const QString& from, int delta) override
    {
        MoveCalls << delta;
        MoveFrom << from;
        return Moves;
    }
    void ShowInViewer(TFormGraphicViewer* viewer) override { Shown << viewer; }
    QList<QKeySequence> CloseKeys() const override { return Keys; }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        // The entry is recorded before the value is overwritten, so it shows what the viewer
        // offered.
        Prompts << caption + u'|' + prompt + u'|' + value;
        if (InputAnswer)
            value = InputText;
        return InputAnswer;
    }
    void HandleException(const std::exception& e) override { Errors << QString::fromUtf8(e.what()); }
};

// Saves a plain red picture of the given size. A null format lets Qt choose by the file suffix.
// The path is returned whether or not the save succeeded.
QString WriteImage(const QTemporaryDir& dir, const QString& name, QSize size, const char* format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

// A 2x2 BMP of 4 bits per pixel, written byte by byte (Qt writes no 4-bit BMP).
QString Write4BitBmp(const QTemporaryDir& dir)
{
    QByteArray b;
    // Both helpers append little-endian values, as BMP requires.
    auto u16 = [&](int v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    b.append("BM");
    // The file size is 14 for the file header, 40 for the info header, 64 for the 16 four-byte
    // palette entries and 8 for the pixels. The pixels are two rows of one byte, each padded to 4
    // bytes.
    u32(14 + 40 + 64 + 8);
    u32(0);
    // The pixel data starts right after the palette.
    u32(14 + 40 + 64);
    // The info header: width 2, height 2 (a positive height, so rows are stored bottom-up), one
    // plane, 4 bits per pixel, no compression, 8 bytes of pixels, equal resolution on both axes,
    // and 16 colours used.
    u32(40), u32(2), u32(2), u16(1), u16(4), u32(0), u32(8), u32(2835), u32(2835), u32(16), u32(0);
    for (int i = 0; i < 16; ++i)
        u32(std::uint32_t(i * 0x111111));
    // Each row's first byte holds two 4-bit palette indices, 1 and 2, then 2 and 1. The other
    // three bytes are padding.
    u32(0x00000012), u32(0x00000021);
    const QString path = dir.filePath(QStringLiteral("sixteen.bmp"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
    return path;
}

} // namespace

// QtTest runs each slot in turn and runs a slot once per row of its _data partner. cleanup runs
// after every slot and unloads plug-ins that tests loaded through the global plug-in list.
class ViewersTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { UnloadSpiPlugins(); }
    void ZoomIsClampedBothWays_data();
    void ZoomIsClampedBothWays();
    void FitZoomShrinksOnlyWhenAskedAndNeverDividesByZero_data();
    void FitZoomShrinksOnlyWhenAskedAndNeverDividesByZero();
    void WindowIsCutToTheAreaAndMovedInside_data();
    void WindowIsCutToTheAreaAndMovedInside();
    void LoadShowsTheCaptionAndCentresASmallPicture();
    void ShrinkFitsALargePictureIntoTheWindow();
    void NewWindowFitsWithItsFrame();
    void ZoomActionsStopAtTenAndHaveNoUpperStep();
    void CustomZoomTextThatIsNoNumberLeavesTheZoom();
    void NextAndPreviousHandTheViewerOver();
    void LastRowStopsTheSlideShow();
    void ScrollKeysStepAtOnceWithoutAScrollBar();
    void ScrollKeysScrollFirstWhenThePictureIsTaller();
    void SlideShowIntervalBelowFiftyIsRefusedAndOfferedAgain();
    void SlideShowCustomCancelStopsIt();
    void PropertiesNameKindDepthAndMode_data();
    void PropertiesNameKindDepthAndMode();
    void InterpolationModeOutsideTheTableRaises_data();
    void InterpolationModeOutsideTheTableRaises();
    void OnlyBitmapsAreDrawnWithTheMode();
    void PluginPictureIsABitmap();
    void FileNoLoaderReadsIsReportedInJapanese_data();
    void FileNoLoaderReadsIsReportedInJapanese();
    void FifoPictureIsRefusedAtOnce_data();
    void FifoPictureIsRefusedAtOnce();
    void DrawingUsersAreCountedPerViewer();
    void MainWindowKeysCloseTheViewer();
    void StopLineCutsTheText_data();
    void StopLineCutsTheText();
    void TextViewerClosesWithEnterOrEscape_data();
    void TextViewerClosesWithEnterOrEscape();
    void TextViewerRaisesForAMissingFile();
};

void ViewersTest::ZoomIsClampedBothWays_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("out");
    // Zooms below 10, negative ones included, become 10. A zoom that would make the longer side
    // exceed kMaxPaintSide is lowered to kMaxPaintSide*100/4000 for a 4000-wide picture. A picture
    // already past that limit keeps 100, and an empty picture has no limit to apply.
    QTest::newRow("below ten") << 5 << QSize(100, 100) << 10;
    QTest::newRow("negative") << -50 << QSize(100, 100) << 10;
    QTest::newRow("large but fine") << 5000 << QSize(100, 100) << 5000;
    QTest::newRow("past the paint limit") << 1000000 << QSize(4000, 3000) << (viewer::kMaxPaintSide * 100 / 4000);
    QTest::newRow("huge picture keeps 100") << 100 << QSize(viewer::kMaxPaintSide * 2, 10) << 100;
    QTest::newRow("empty picture") << 300 << QSize(0, 0) << 300;
}

void ViewersTest::ZoomIsClampedBothWays()
{
    QFETCH(int, in);
    QFETCH(QSize, picture);
    QFETCH(int, out);
    QCOMPARE(viewer::ClampZoom(in, picture), out);
    // ZoomedSize at the clamped zoom must never come out negative.
    const QSize zoomed = viewer::ZoomedSize(picture, out);
    QVERIFY(zoomed.width() >= 0 && zoomed.height() >= 0);
}

void ViewersTest::FitZoomShrinksOnlyWhenAskedAndNeverDividesByZero_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("shrink");
    QTest::addColumn<int>("zoom");
    // The zoom is the smaller of the two axis ratios: 400/800 gives 50, and 300/1200 gives 25. It
    // never grows past 100. It stays at 100 when shrinking is off or when either size has a zero
    // side.
    QTest::newRow("twice as wide") << QSize(400, 400) << QSize(800, 100) << true << 50;
    QTest::newRow("height needs less") << QSize(400, 300) << QSize(800, 1200) << true << 25;
    QTest::newRow("smaller stays") << QSize(400, 300) << QSize(40, 30) << true << 100;
    QTest::newRow("no shrink") << QSize(400, 300) << QSize(800, 600) << false << 100;
    QTest::newRow("zero width") << QSize(400, 300) << QSize(0, 600) << true << 100;
    QTest::newRow("zero client") << QSize(0, 0) << QSize(10, 10) << true << 100;
}

void ViewersTest::FitZoomShrinksOnlyWhenAskedAndNeverDividesByZero()
{
    QFETCH(QSize, client);
    QFETCH(QSize, picture);
    QFETCH(bool, shrink);
    QFETCH(int, zoom);
    QCOMPARE(viewer::FitZoom(client, picture, shrink), zoom);
}

void ViewersTest::WindowIsCutToTheAreaAndMovedInside_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("result");
    const QRect area(0, 0, 1000, 800);
    // A window wider or taller than the area is cut to the area and moved to its edge. A window
    // that fits but sticks out is moved back inside, for example x 950 with width 100 becomes 900.
    QTest::newRow("inside") << QRect(10, 10, 100, 100) << QRect(10, 10, 100, 100);
    QTest::newRow("wider near the right edge") << QRect(900, 10, 1500, 100) << QRect(0, 10, 1000, 100);
    QTest::newRow("past the right edge") << QRect(950, 10, 100, 100) << QRect(900, 10, 100, 100);
    QTest::newRow("above and left") << QRect(-50, -20, 100, 100) << QRect(0, 0, 100, 100);
    QTest::newRow("taller, below") << QRect(10, 500, 100, 900) << QRect(10, 0, 100, 800);
}

void ViewersTest::WindowIsCutToTheAreaAndMovedInside()
{
    QFETCH(QRect, window);
    QFETCH(QRect, result);
    QCOMPARE(viewer::FitRectInto(window, QRect(0, 0, 1000, 800)), result);
}

void ViewersTest::LoadShowsTheCaptionAndCentresASmallPicture()
{
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->resize(400, 300);
    v->LoadFile(WriteImage(dir, QStringLiteral("a.png"), QSize(40, 30)));
    // Nothing has been fitted yet, so Zoom reports -1.
    QCOMPARE(v->Zoom(), -1);
    // The last argument allows shrinking; the tall-picture test passes false and keeps its scroll
    // bar.
    v->FitToWindow(false, 0, true);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QCOMPARE(v->Zoom(), 100);
    // The caption reads width x height x (zoom%) followed by the file name.
    QCOMPARE(v->windowTitle(), QStringLiteral("40x30x(100%) - a.png"));
    const QRect box = v->PaintBoxPicture->geometry();
    QCOMPARE(box.size(), QSize(40, 30));
    const QSize client = v->ScrollBox->viewport()->size();
    // A picture smaller than the viewport sits in its centre, with any odd pixel rounded toward
    // the top left.
    QCOMPARE(box.left(), (client.width() - 40) / 2);
    QCOMPARE(box.top(), (client.height() - 30) / 2);
    QImage shot = v->grab().toImage();
    QCOMPARE(shot.pixelColor(v->width() / 2, v->height() / 2), QColor(Qt::red));
    // The grab shows red in the middle and the black background at the corner.
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::black));
    delete v;
}

void ViewersTest::ShrinkFitsALargePictureIntoTheWindow()
{
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->resize(200, 200);
    v->LoadFile(WriteImage(dir, QStringLiteral("big.png"), QSize(400, 100)));
    v->FitToWindow(false, 0, true);
    // 400x100 in a 200-wide window: 200/400 gives 50%, so the box is 200x50.
    QCOMPARE(v->Zoom(), 50);
    QCOMPARE(v->PaintBoxPicture->size(), QSize(200, 50));
    QCOMPARE(v->windowTitle(), QStringLiteral("400x100x(50%) - big.png"));
    delete v;
}

void ViewersTest::NewWindowFitsWithItsFrame()
{
    // Fitted before it is shown, as a new viewer is, near the bottom right
    // corner and larger than the work area.
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    v->setGeometry(area.right() - 100, area.bottom() - 100, 50, 50);
    v->LoadFile(WriteImage(dir, QStringLiteral("wide.png"), area.size() * 2));
    // With true as the first argument the window itself is resized. It is moved and cut so that
    // its frame, not just its client area, fills the work area.
    v->FitToWindow(true, 0, true);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    // This holds only when the platform draws a frame; otherwise the next checks would not test
    // the frame.
    QVERIFY(v->frameGeometry() != v->geometry()); // the platform frames it
    QVERIFY2(area.contains(v->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(v->frameGeometry().x())
                            .arg(v->frameGeometry().y())
                            .arg(v->frameGeometry().width())
                            .arg(v->frameGeometry().height())));
    QCOMPARE(v->frameGeometry().size(), area.size());
    // The zoom follows from the client size left inside the frame.
    QCOMPARE(v->Zoom(), viewer::FitZoom(v->size(), area.size() * 2, true));
    delete v;
}

void ViewersTest::ZoomActionsStopAtTenAndHaveNoUpperStep()
{
    QTemporaryDir dir;
    FakeHost host;
    TFormGraphicViewer* v = new TFormGraphicViewer(&host);
    v->LoadFile(WriteImage(dir, QStringLiteral("z.png"), QSize(20, 20)));
    v->SetZoom(15);
    // Zooming out from 15 stops at 10, and a further step stays at 10.
    v->ActionZoomOut->trigger();
    QCOMPARE(v->Zoom(), 10);
    v->ActionZoomOut->trigger();
    QCOMPARE(v->Zoom(), 10);
    v->SetZoom(990);
    // Zooming in from 990 reaches 1000, which gives a 200x200 box for a 20x20 picture.
    v->ActionZoomIn->trigger();
    QCOMPARE(v->Zoom(), 1000);
    QCOMPARE(v->PaintBoxPicture->size(), QSize(200, 200));
    v->ActionZoomReset->trigger();
    QCOMPARE(v->Zoom(), 100);
    host.InputText = QStringLiteral("5");
    // A custom 5 is clamped to 10. The prompt offers the current zoom, 100.
    v->ActionZoomCustom->trigger();
    QCOMPARE(v->Zoom(), 10);
    QCOMPARE(host.Prompts.last(), QStringLiteral("拡大/縮小|拡大率(%)|100"));
    delete v;
}

void ViewersTest::CustomZoomTextThatIsNoNumberLeavesTheZoom()
{
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->LoadFile(WriteImage(dir, QStringLiteral("z.png"), QSize(20, 20)));
    v->SetZoom(70);
    host.InputText = QStringLiteral("abc");
    // Text that is no number is reported once through the host and leaves the zoom at 70. A
    // cancelled dialog reports nothing.
    v->ActionZoomCustom->trigger();
    QCOMPARE(v->Zoom(), 70);
    QCOMPARE(host.Errors.size(), 1);
    host.InputAnswer = false;
    v->ActionZoomCustom->trigger();
    QCOMPARE(v->Zoom(), 70);
    QCOMPARE(host.Errors.size(), 1);
    delete v;
}

void ViewersTest::NextAndPreviousHandTheViewerOver()
{
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->ListEntry = QStringLiteral("/pics/shown.png");
    // Next and Previous ask the host to move by +1 and -1 from ListEntry. Each time the host
    // answers a nonzero count, the viewer hands itself to ShowInViewer.
    v->ActionNext->trigger();
    v->ActionPrev->trigger();
    QCOMPARE(host.MoveCalls, (QList<int>{1, -1}));
    // Counted from the picture shown, not from wherever the cursor is.
    QCOMPARE(host.MoveFrom, (QStringList{"/pics/shown.png", "/pics/shown.png"}));
    QCOMPARE(host.Shown, (QList<TFormGraphicViewer*>{v, v}));
    delete v;
}

void ViewersTest::LastRowStopsTheSlideShow()
{
    FakeHost host;
    // The host answers that no move was made, as on the last row.
    host.Moves = 0;
    auto* v = new TFormGraphicViewer(&host);
    v->ActionSlideShow1000ms->trigger();
    QVERIFY(v->TimerAutoNext->isActive());
    QVERIFY(v->ActionSlideShow1000ms->isChecked());
    // Stops the timer, unchecks the slide-show action and shows nothing.
    v->ActionNext->trigger();
    QVERIFY(!v->TimerAutoNext->isActive());
    QVERIFY(!v->ActionSlideShow1000ms->isChecked());
    QVERIFY(host.Shown.isEmpty());
    delete v;
}

void ViewersTest::ScrollKeysStepAtOnceWithoutAScrollBar()
{
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->resize(300, 300);
    v->LoadFile(WriteImage(dir, QStringLiteral("s.png"), QSize(30, 30)));
    // The last argument is false, so a 30x30 picture in a 300x300 window has no scroll bar.
    v->FitToWindow(false, 0, false);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    for (QAction* a : {v->ActionScrollDown, v->ActionScrollPgDown})
        a->trigger();
    for (QAction* a : {v->ActionScrollUp, v->ActionScrollPgUp})
        a->trigger();
    // Without a scroll bar, each down step moves to the next entry at once and each up step to the
    // previous one.
    QCOMPARE(host.MoveCalls, (QList<int>{1, 1, -1, -1}));
    delete v;
}

void ViewersTest::ScrollKeysScrollFirstWhenThePictureIsTaller()
{
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->resize(200, 200);
    v->LoadFile(WriteImage(dir, QStringLiteral("tall.png"), QSize(50, 1000)));
    v->FitToWindow(false, 0, false);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QScrollBar* bar = v->ScrollBox->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The first page-down scrolls instead of moving on.
    v->ActionScrollPgDown->trigger();
    QVERIFY(bar->value() > 0);
    QVERIFY(host.MoveCalls.isEmpty());
    // Only a page-down at the very bottom asks for the next entry. The cap of 100 stops the loop
    // if that never happens.
    for (int i = 0; i < 100 && host.MoveCalls.isEmpty(); ++i)
        v->ActionScrollPgDown->trigger();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(host.MoveCalls, (QList<int>{1}));
    delete v;
}

void ViewersTest::SlideShowIntervalBelowFiftyIsRefusedAndOfferedAgain()
{
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    host.InputText = QStringLiteral("49");
    v->ActionSlideShowCustom->trigger();
    // 49 is refused with an error, and the timer and action stay off.
    QCOMPARE(host.Errors, QStringList{QStringLiteral("50 msec以上を指定してください。")});
    QVERIFY(!v->TimerAutoNext->isActive());
    QVERIFY(!v->ActionSlideShowCustom->isChecked());
    host.InputText = QStringLiteral("50");
    v->ActionSlideShowCustom->trigger();
    // The next prompt offers the refused 49 again. 50 is accepted and becomes the interval.
    QCOMPARE(host.Prompts.last(), QStringLiteral("間隔を指定してください|msec|49"));
    QVERIFY(v->TimerAutoNext->isActive());
    QCOMPARE(v->TimerAutoNext->interval(), 50);
    QVERIFY(v->ActionSlideShowCustom->isChecked());
    // Choosing a fixed interval unchecks the custom action.
    v->ActionSlideShow2000ms->trigger();
    QVERIFY(!v->ActionSlideShowCustom->isChecked());
    QCOMPARE(v->TimerAutoNext->interval(), 2000);
    host.InputText = QStringLiteral("x");
    // Text that is no number adds a second error and stops the slide show that was running.
    v->ActionSlideShowCustom->trigger();
    QCOMPARE(host.Errors.size(), 2);
    QVERIFY(!v->TimerAutoNext->isActive());
    delete v;
}

void ViewersTest::SlideShowCustomCancelStopsIt()
{
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    v->ActionSlideShow500ms->trigger();
    host.InputAnswer = false;
    // Cancelling the custom dialog stops a running show and leaves no interval checked.
    v->ActionSlideShowCustom->trigger();
    QVERIFY(!v->TimerAutoNext->isActive());
    for (QAction* a : v->SlideShowGroup->actions())
        QVERIFY(!a->isChecked());
    delete v;
}

void ViewersTest::PropertiesNameKindDepthAndMode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("gdiplus");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    // Lines are joined with CRLF: name, size, then type. A colour depth line appears only for
    // bitmaps. A GDI+ block with the mode's name follows only when it is on. Mode 7 has a name,
    // mode 8 has none, and PNG shows as unknown.
    QTest::newRow("24-bit bitmap, mode 7") << "bmp24" << true << 7
                                           << "p.bmp\r\n4x3\r\nType:BMP\r\nColor:24bit\r\n\r\nGDI+:HighQualityBicubic\r\n";
    QTest::newRow("16-colour bitmap") << "bmp4" << false << 7 << "sixteen.bmp\r\n2x2\r\nType:BMP\r\nColor:4bit\r\n";
    QTest::newRow("other format") << "png" << false << 7 << "p.png\r\n4x3\r\nType:<unknown>\r\n";
    QTest::newRow("icon") << "ico" << false << 7 << "p.ico\r\n4x3\r\nType:ICON\r\n";
    QTest::newRow("mode 8 has no name") << "png" << true << 8 << "p.png\r\n4x3\r\nType:<unknown>\r\n\r\nGDI+:\r\n";
}

void ViewersTest::PropertiesNameKindDepthAndMode()
{
    QFETCH(QString, kind);
    QFETCH(bool, gdiplus);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QTemporaryDir dir;
    FakeHost host;
    auto* v = new TFormGraphicViewer(&host);
    // bmp4 uses the hand-built file. bmp24 is saved as BMP explicitly. Other kinds rely on Qt's
    // choice by suffix.
    if (kind == u"bmp4")
        v->LoadFile(Write4BitBmp(dir));
    else if (kind == u"bmp24")
        v->LoadFile(WriteImage(dir, QStringLiteral("p.bmp"), QSize(4, 3), "BMP"));
    else
        v->LoadFile(WriteImage(dir, QStringLiteral("p.") + kind, QSize(4, 3)));
    v->SetGdiplus(gdiplus);
    v->InterpolationModeIndex = mode;
    QCOMPARE(v->PropertyText(), text);
    delete v;
}

void ViewersTest::InterpolationModeOutsideTheTableRaises_data()
{
    QTest::addColumn<int>("mode");
    // Modes 8 and -1 fall outside the table and raise an exception that carries the value.
    QTest::newRow("8") << 8;
    QTest::newRow("-1") << -1;
}

void ViewersTest::InterpolationModeOutsideTheTableRaises()
{
    QFETCH(int, mode);
    TPicture picture;
    picture.Assign(QImage(4, 4, QImage::Format_RGB32), GraphicKind::Bitmap, 24);
    QImage target(2, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    try {
        DrawWithGdiplus(painter, QRect(0, 0, 2, 2), mode, picture);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("error: Gdiplus::InterpolationMode value=%1").arg(mode));
    }
}

void ViewersTest::OnlyBitmapsAreDrawnWithTheMode()
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(255, 255, 255));
    TPicture picture;
    picture.Assign(source, GraphicKind::Other);
    QImage target(8, 1, QImage::Format_RGB32);
    target.fill(Qt::blue);
    {
        QPainter painter(&target);
        // A picture that is not a bitmap makes DrawWithGdiplus return false without touching the
        // target, which stays blue.
        QVERIFY(!DrawWithGdiplus(painter, QRect(0, 0, 8, 1), 5, picture));
    }
    QCOMPARE(target.pixel(0, 0), QColor(Qt::blue).rgb());
    picture.Assign(source, GraphicKind::Bitmap, 24);
    {
        QPainter painter(&target);
        // As a bitmap, mode 5 stretches 2 pixels over 8, so columns 0–3 are black and 4–7 white.
        QVERIFY(DrawWithGdiplus(painter, QRect(0, 0, 8, 1), 5, picture));
    }
    // Nearest neighbour: hard edge in the middle.
    QCOMPARE(target.pixel(3, 0), qRgb(0, 0, 0));
    QCOMPARE(target.pixel(4, 0), qRgb(255, 255, 255));
    {
        QPainter painter(&target);
        // Mode 3 blends the two, so column 4 lands between black and white.
        QVERIFY(DrawWithGdiplus(painter, QRect(0, 0, 8, 1), 3, picture));
    }
    // Bilinear: a grey step in between.
    const int grey = qRed(target.pixel(4, 0));
    QVERIFY2(grey > 0 && grey < 255, qPrintable(QString::number(grey)));
}

void ViewersTest::PluginPictureIsABitmap()
{
    QTemporaryDir dir;
    // The plug-in is copied into a temporary folder and loaded, so TPicture can reach it through
    // the global list.
    QVERIFY(QFile::copy(QStringLiteral(VESK2_SPI_DIR "/ifvkp.spi"), dir.filePath(QStringLiteral("ifvkp.spi"))));
    LoadSpiPlugins(dir.path() + QStringLiteral("/*.spi"));
    QByteArray vkp("VKP1");
    vkp.append("\x02\x00\x01\x00", 4).append(QByteArray(8, '\0')).append("\xff\x00\x00\x00\xff\x00", 6);
    QFile f(dir.filePath(QStringLiteral("p.vkp")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(vkp);
    f.close();
    TPicture picture;
    // A picture decoded by a plug-in counts as a bitmap, keeps its pixel colours and is drawn with
    // the interpolation mode.
    picture.LoadFromFile(f.fileName());
    QCOMPARE(picture.Kind(), GraphicKind::Bitmap);
    QCOMPARE(picture.Image().pixel(1, 0), qRgb(0, 255, 0));
    QImage target(4, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    QVERIFY(DrawWithGdiplus(painter, QRect(0, 0, 4, 2), 7, picture));
}

void ViewersTest::FileNoLoaderReadsIsReportedInJapanese_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Each case raises its own message, followed by CRLF and the full path: a metafile, a file no
    // reader recognises, and a PNG cut off inside its header.
    QTest::newRow("metafile") << "m.emf" << QByteArray("whatever") << "未サポートです";
    QTest::newRow("text") << "notes.txt" << QByteArray("just some text\n") << "対応していない画像形式です";
    QTest::newRow("cut-off png") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                 << "画像データが壊れています";
}

void ViewersTest::FileNoLoaderReadsIsReportedInJapanese()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TPicture picture;
    try {
        picture.LoadFromFile(f.fileName());
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message + QStringLiteral("\r\n") + f.fileName());
    }
    // After a failed load the picture stays empty, with kind None.
    QCOMPARE(picture.Kind(), GraphicKind::None);
}

void ViewersTest::FifoPictureIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("name");
    // The FIFO is refused both by the path Qt reads and by the path a plug-in reads.
    QTest::newRow("read by Qt") << "a.png";
    QTest::newRow("read by a plug-in") << "p.vkp";
}

void ViewersTest::FifoPictureIsRefusedAtOnce()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(VESK2_SPI_DIR "/ifvkp.spi"), dir.filePath(QStringLiteral("ifvkp.spi"))));
    LoadSpiPlugins(dir.path() + QStringLiteral("/*.spi"));
    const QString path = dir.filePath(name);
    // FifoTrap makes a FIFO at the path, and Waited reports whether anything blocked on it.
    FifoTrap trap(path.toStdString());
    QVERIFY(trap.Made());
    QElapsedTimer timer;
    timer.start();
    TPicture picture;
    try {
        picture.LoadFromFile(path);
        QFAIL("no error");
    } catch (const Exception& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("特殊ファイル(FIFO・ソケット・デバイス)")), qPrintable(e.Message()));
    }
    // Under 2 seconds and without the trap waiting, the file was refused before any read could
    // block.
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!trap.Waited());
}

void ViewersTest::DrawingUsersAreCountedPerViewer()
{
    FakeHost host;
    // The count is compared to its starting value, since earlier tests or viewers may already hold
    // users.
    const int before = GdiplusUserCount();
    auto* a = new TFormGraphicViewer(&host);
    auto* b = new TFormGraphicViewer(&host);
    a->SetGdiplus(true);
    // A second SetGdiplus(true) on the same viewer does not count twice.
    a->SetGdiplus(true);
    b->SetGdiplus(true);
    QCOMPARE(GdiplusUserCount(), before + 2);
    // Deleting a viewer that uses drawing removes its user.
    delete a;
    QCOMPARE(GdiplusUserCount(), before + 1);
    b->SetGdiplus(false);
    QCOMPARE(GdiplusUserCount(), before);
    // b already turned drawing off, so deleting it removes nothing more.
    delete b;
    QCOMPARE(GdiplusUserCount(), before);
    RemoveGdiplusUser();
    // Extra removals never make the count negative.
    RemoveGdiplusUser();
    QVERIFY(GdiplusUserCount() >= 0);
}

void ViewersTest::MainWindowKeysCloseTheViewer()
{
    FakeHost host;
    host.Keys = {QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_G)};
    for (Qt::Key key : {Qt::Key_F9, Qt::Key_G}) {
        // Each key from the host's CloseKeys closes the viewer and destroys it, which QPointer
        // sees as null. QTRY keeps polling, since the deletion may come later in the event loop.
        QPointer<TFormGraphicViewer> v = new TFormGraphicViewer(&host);
        v->show();
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(v, key);
        QTRY_VERIFY(v.isNull());
    }
}

void ViewersTest::StopLineCutsTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("shown");
    // With an empty stop line the text stays whole. With one, the text ends before the first line
    // equal to it and the lines are joined with LF. A line with spaces around the dot is no stop
    // line. A file without the stop line loses only its final line break.
    QTest::newRow("no stop line keeps dots") << QByteArray("a\r\n.\r\nb") << "" << "a\r\n.\r\nb";
    QTest::newRow("stops before the dot") << QByteArray("new\r\n.\r\nold") << "." << "new";
    QTest::newRow("first line is the stop") << QByteArray(".\nx") << "." << "";
    QTest::newRow("no stop line in file") << QByteArray("a\nb\n") << "." << "a\nb";
    QTest::newRow("blank before the dot") << QByteArray("a\n .\nb") << "." << "a\n .\nb";
    QTest::newRow("blank after the dot") << QByteArray("a\r. \rb") << "." << "a\n. \nb";
    // A UTF-16 mark selects that encoding and is dropped. Bytes without a mark are read as CP932.
    QTest::newRow("utf-16 with mark, whole") << QByteArray("\xFF\xFEh\0i\0", 6) << "" << "hi";
    QTest::newRow("cp932 without mark") << QByteArray("\x82\xA0\n.\n") << "." << "あ";
    // Read as "ANSI", a mark is a character of the first line, which is then no stop line.
    QTest::newRow("utf-8 mark with stop line") << QByteArray("\xEF\xBB\xBF.\nx") << "."
                                               << QString(QChar(0xFEFF)) + QStringLiteral(".\nx");
    // With an empty stop line a UTF-8 mark is recognised and dropped.
    QTest::newRow("utf-8 mark, whole") << QByteArray("\xEF\xBB\xBF" "a") << "" << "a";
}

void ViewersTest::StopLineCutsTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stop);
    QFETCH(QString, shown);
    QCOMPARE(TFormFileViewer::TextOf(bytes, stop), shown);
}

void ViewersTest::TextViewerClosesWithEnterOrEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("enter") << int(Qt::Key_Return) << mr::Ok;
    QTest::newRow("escape") << int(Qt::Key_Escape) << mr::Cancel;
    QTest::newRow("close box") << 0 << mr::Cancel;
}

void ViewersTest::TextViewerClosesWithEnterOrEscape()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("readme.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("line one\nline two\n");
    f.close();
    QString seen;
    QString caption;
    // The zero-delay timer fires once ShowFile's modal loop runs. It reads the text and caption
    // before typing, then closes the dialog with a key or the close box.
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<TFormFileViewer*>(QApplication::activeModalWidget());
        if (!viewer)
            return;
        seen = viewer->MemoEdit->toPlainText();
        caption = viewer->windowTitle();
        QTest::keyClicks(viewer->MemoEdit, QStringLiteral("xyz"));
        if (key)
            QTest::keyClick(viewer->MemoEdit, Qt::Key(key));
        else
            viewer->close();
    });
    // Enter gives Ok, while Escape and the close box give Cancel. The typed text changes neither
    // the result nor the text seen before typing.
    QCOMPARE(TFormFileViewer::ShowFile(f.fileName(), QStringLiteral("ヘルプ"), QString()), result);
    QCOMPARE(seen, QStringLiteral("line one\nline two\n"));
    QCOMPARE(caption, QStringLiteral("ヘルプ"));
}

void ViewersTest::TextViewerRaisesForAMissingFile()
{
    // A missing file raises OsError before any dialog opens, so no modal widget is left behind.
    QVERIFY_THROWS_EXCEPTION(OsError, TFormFileViewer::ShowFile(QStringLiteral("/nonexistent/x.txt"),
                                                                 QStringLiteral("ヘルプ"), QString()));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(ViewersTest)
#include "ViewersTest.moc"
