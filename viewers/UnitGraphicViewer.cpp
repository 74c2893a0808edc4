/*
 * Runs the picture viewer window: a scroll area holding a paint box sized to the zoomed picture,
 * keyboard actions with a context menu, and a slide-show timer. LoadFile reads a picture into
 * picture_ and sets zoom_ to -1, which ClampZoom can never return, so the next SetZoom always
 * applies. SetZoom clamps the percent, resizes the paint box and retitles the window. PaintPicture
 * draws the picture unscaled, through DrawWithGdiplus, or with unsmoothed scaling. FitToWindow may
 * leave its placement in pendingFit_ until showEvent or moveEvent see a framed window. Action
 * handlers run inside Guarded, and timer ticks inside their own handler, so exceptions reach the
 * host's HandleException; moving between pictures goes through the host's cursor.
 */
#include "viewers/UnitGraphicViewer.h"

#include "viewers/GraphicDraw.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/Log.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace viewer {

// At least 10%, and at most the percent that keeps the longer side within kMaxPaintSide, but that
// limit is never below 100. A side of half kMaxPaintSide allows 200%, and a side of twice
// kMaxPaintSide still allows 100%.
int ClampZoom(int percent, QSize picture)
{
    percent = std::max(percent, 10);
    const int side = std::max(picture.width(), picture.height());
    if (side <= 0)
        return percent;
    const std::int64_t limit = std::max<std::int64_t>(100, std::int64_t(kMaxPaintSide) * 100 / side);
    return int(std::min<std::int64_t>(percent, limit));
}

QSize ZoomedSize(QSize picture, int percent)
{
    const auto scale = [percent](int v) {
        // The 64-bit product cannot overflow, and the result is clamped to int. 3000 at 250% gives
        // 7500, and integer division truncates, so 15 at 33% gives 4.
        const std::int64_t r = std::int64_t(v) * percent / 100;
        return int(std::clamp<std::int64_t>(r, 0, std::numeric_limits<int>::max()));
    };
    return QSize(scale(picture.width()), scale(picture.height()));
}

int FitZoom(QSize client, QSize picture, bool shrink)
{
    if (!shrink || picture.isEmpty() || client.isEmpty())
        return 100;
    // Whole percents, capped at 100 so fitting never enlarges. Client 400x300 with picture
    // 800x1200 gives 50 and 25, hence 25.
    const std::int64_t h = std::min<std::int64_t>(std::int64_t(client.width()) * 100 / picture.width(), 100);
    const std::int64_t v = std::min<std::int64_t>(std::int64_t(client.height()) * 100 / picture.height(), 100);
    return int(std::min(h, v));
}

// The size is cut first, so the later moves can always bring r fully inside. QRect's right and
// bottom are inclusive, so moveRight and moveBottom align the last pixel with area's last pixel.
QRect FitRectInto(QRect r, const QRect& area)
{
    if (r.width() > area.width())
        r.setWidth(area.width());
    if (r.height() > area.height())
        r.setHeight(area.height());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    return r;
}

// Uses the unzoomed size: 640x480 at 50% for a.jpg reads "640x480x(50%) - a.jpg".
QString Caption(QSize picture, int zoom, const QString& fileName)
{
    return QStringLiteral("%1x%2x(%3%) - %4").arg(picture.width()).arg(picture.height()).arg(zoom).arg(fileName);
}

} // namespace viewer

namespace {

// The widget inside the scroll area, sized to the zoomed picture. Painting and the context menu
// are passed back to the viewer.
class PaintBox : public QWidget {
public:
    PaintBox(TFormGraphicViewer* viewer, QWidget* parent) : QWidget(parent), viewer_(viewer)
    {
        setObjectName(QStringLiteral("PaintBoxPicture"));
        // The picture covers the whole box: nothing to erase first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        viewer_->PaintPicture(painter, event->rect());
    }
    // The menu opens at the cursor's screen position, over the picture only.
    void contextMenuEvent(QContextMenuEvent* event) override { viewer_->PopupMenu1->exec(event->globalPos()); }

private:
    TFormGraphicViewer* viewer_;
};

// Surrounding spaces are ignored. An empty text, a non-number or a value outside int throws;
// inside an action, Guarded reports it.
int ToInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

} // namespace

TFormGraphicViewer::TFormGraphicViewer(IGraphicViewerHost* host, QObject* owner) : QWidget(nullptr), host_(host)
{
    // A top-level window of its own (own task-bar entry), yet it goes with
    // its owner.
    setObjectName(QStringLiteral("FormGraphicViewer"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("FormGraphicViewer"));
    resize(451, 301);
    // The viewer has no Qt parent, so this connection ties its lifetime to the owner. The
    // connection uses this as context, so it ends when WA_DeleteOnClose deletes the viewer on
    // close.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setAlignment(Qt::AlignCenter); // a smaller picture sits in the middle
    // Not resizable, so the paint box keeps the size SetZoom gives it, and the scroll bars cover
    // any overflow.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    PaintBoxPicture = new PaintBox(this, ScrollBox);
    PaintBoxPicture->resize(0, 0);
    ScrollBox->setWidget(PaintBoxPicture);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    SetBackColor(Qt::black);

    using K = QKeySequence;
    // Close keys come from the host; without a host the action has no shortcut.
    ActionClose = NewAction("ActionClose", QStringLiteral("&Close"), host_ ? host_->CloseKeys() : QList<K>{},
                            &TFormGraphicViewer::ActionCloseExecute);
    ActionScrollLeft = NewAction("ActionScrollLeft", QStringLiteral("左スクロール"), {K(Qt::SHIFT | Qt::Key_Left)},
                                 &TFormGraphicViewer::ActionScrollLeftExecute);
    ActionScrollRight = NewAction("ActionScrollRight", QStringLiteral("右スクロール"),
                                  {K(Qt::SHIFT | Qt::Key_Right)}, &TFormGraphicViewer::ActionScrollRightExecute);
    // The four vertical scroll actions share ActionVScrollExecute, which tells them apart by
    // sender.
    ActionScrollUp = NewAction("ActionScrollUp", QStringLiteral("上スクロール"), {K(Qt::SHIFT | Qt::Key_Up)},
                               &TFormGraphicViewer::ActionVScrollExecute);
    ActionScrollUp->setToolTip(QStringLiteral("スクロールUpする、一番上に行くと前の画像へ"));
    ActionScrollDown = NewAction("ActionScrollDown", QStringLiteral("下スクロール"), {K(Qt::SHIFT | Qt::Key_Down)},
                                 &TFormGraphicViewer::ActionVScrollExecute);
    ActionScrollDown->setToolTip(QStringLiteral("スクロールDownする、一番下に行くと次の画像へ"));
    ActionScrollPgUp = NewAction("ActionScrollPgUp", QStringLiteral("ページU&p"),
                                 {K(Qt::Key_PageUp), K(Qt::SHIFT | Qt::Key_Space)},
                                 &TFormGraphicViewer::ActionVScrollExecute);
    ActionScrollPgUp->setToolTip(QStringLiteral("ページ単位でスクロールUpする、一番上に行くと前の画像へ"));
    ActionScrollPgDown = NewAction("ActionScrollPgDown", QStringLiteral("ページDow&n"),
                                   {K(Qt::Key_PageDown), K(Qt::Key_Space)}, &TFormGraphicViewer::ActionVScrollExecute);
    ActionScrollPgDown->setToolTip(QStringLiteral("ページ単位でスクロールDownする、一番下に行くと次の画像へ"));
    ActionCopy = NewAction("ActionCopy", QStringLiteral("&Copy"),
                           {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)},
                           &TFormGraphicViewer::ActionCopyExecute);
    ActionNext = NewAction("ActionNext", QStringLiteral("次の画像"), {K(Qt::Key_Down)},
                           &TFormGraphicViewer::ActionNextExecute);
    ActionPrev = NewAction("ActionPrev", QStringLiteral("前の画像"), {K(Qt::Key_Up)},
                           &TFormGraphicViewer::ActionPrevExecute);
    ActionZoomIn = NewAction("ActionZoomIn", QStringLiteral("拡大"), {K(Qt::Key_Right)},
                             &TFormGraphicViewer::ActionZoomInExecute);
    ActionZoomOut = NewAction("ActionZoomOut", QStringLiteral("縮小"), {K(Qt::Key_Left)},
                              &TFormGraphicViewer::ActionZoomOutExecute);
    ActionZoomReset = NewAction("ActionZoomReset", QStringLiteral("元のサイズに戻す"), {},
                                &TFormGraphicViewer::ActionZoomResetExecute);
    ActionZoomCustom = NewAction("ActionZoomCustom", QStringLiteral("倍率指定"), {},
                                 &TFormGraphicViewer::ActionZoomCustomExecute);
    ActionProperty = NewAction("ActionProperty", QStringLiteral("プロパティ(&P)"), {},
                               &TFormGraphicViewer::ActionPropertyExecute);
    ActionSlideShowOff = NewAction("ActionSlideShowOff", QStringLiteral("終了"), {},
                                   &TFormGraphicViewer::ActionSlideShowOffExecute);
    SlideShowGroup = new QActionGroup(this);
    // ExclusiveOptional allows at most one interval to be checked, and also none, which is the
    // slide show's off state.
    SlideShowGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    struct Interval {
        QAction** action;
        const char* name;
        const char16_t* caption;
        int ms;
    } intervals[] = {
        {&ActionSlideShow500ms, "ActionSlideShow500ms", u"0.5秒間隔", 500},
        {&ActionSlideShow1000ms, "ActionSlideShow1000ms", u"1秒間隔", 1000},
        {&ActionSlideShow2000ms, "ActionSlideShow2000ms", u"2秒間隔", 2000},
        {&ActionSlideShow5000ms, "ActionSlideShow5000ms", u"5秒間隔", 5000},
        {&ActionSlideShow10000ms, "ActionSlideShow10000ms", u"10秒間隔", 10000},
        {&ActionSlideShowCustom, "ActionSlideShowCustom", u"任意指定間隔...", 0},
    };
    // The custom entry starts at 0 ms; its data is replaced by the entered value when it is first
    // used.
    for (const Interval& i : intervals) {
        QAction* a = NewAction(i.name, QString::fromUtf16(i.caption), {}, &TFormGraphicViewer::ActionSlideShowExecute);
        a->setCheckable(true);
        a->setData(i.ms); // the interval in milliseconds (the action's Tag)
        SlideShowGroup->addAction(a);
        *i.action = a;
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActionCopy);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ActionPrev, ActionNext});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ActionScrollDown, ActionScrollUp, ActionScrollLeft, ActionScrollRight});
    QMenu* slides = PopupMenu1->addMenu(QStringLiteral("スライドショー"));
    slides->addAction(ActionSlideShowOff);
    slides->addActions(SlideShowGroup->actions());
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ActionZoomIn, ActionZoomOut, ActionZoomReset, ActionZoomCustom});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionProperty);

    TimerAutoNext = new QTimer(this);
    TimerAutoNext->setObjectName(QStringLiteral("TimerAutoNext"));
    // Timer ticks run outside any action, so their exceptions are caught here and handed to the
    // host. Without a host they are dropped.
    connect(TimerAutoNext, &QTimer::timeout, this, [this] {
        try {
            TimerSlideShowTimer();
        } catch (const std::exception& e) {
            if (host_)
                host_->HandleException(e);
        }
    });
    setFocusPolicy(Qt::StrongFocus);
}

TFormGraphicViewer::~TFormGraphicViewer()
{
    // Balances the AddGdiplusUser made by SetGdiplus, so the shared count stays correct when a
    // viewer is deleted while drawing this way.
    if (useGdiplus_)
        RemoveGdiplusUser();
}

QAction* TFormGraphicViewer::NewAction(const char* name, const QString& caption, const QList<QKeySequence>& keys,
                                       void (TFormGraphicViewer::*handler)(QAction*))
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(keys);
    // Window context: the shortcuts work anywhere in this window, but not in other windows.
    a->setShortcutContext(Qt::WindowShortcut);
    // Added to the widget, so the shortcuts work without the context menu being open.
    addAction(a);
    // The handler is a pointer to member, called with the action itself as sender.
    connect(a, &QAction::triggered, this, [this, handler, a] { Guarded(handler, a); });
    return a;
}

void TFormGraphicViewer::Guarded(void (TFormGraphicViewer::*handler)(QAction*), QAction* sender)
{
    try {
        (this->*handler)(sender);
    } catch (const std::exception& e) {
        // Without a host the exception is dropped silently.
        if (host_)
            host_->HandleException(e);
    }
}

void TFormGraphicViewer::SetBackColor(const QColor& color)
{
    // The viewport shows around a smaller picture, so it gets the colour and fills its own
    // background. The window palette set below is the one PaintPicture fills with.
    QPalette pal = ScrollBox->viewport()->palette();
    pal.setColor(QPalette::Window, color);
    ScrollBox->viewport()->setPalette(pal);
    ScrollBox->viewport()->setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, color);
    setPalette(own);
}

void TFormGraphicViewer::LoadFile(const QString& path)
{
    zoom_ = -1;
    fileName_ = QFileInfo(path).fileName();
    // A throw here leaves picture_ unchanged; the scroll positions and the paint box change only
    // after a successful load.
    picture_.LoadFromFile(path);
    paintErrorShown_ = false;
    ScrollBox->verticalScrollBar()->setValue(0);
    ScrollBox->horizontalScrollBar()->setValue(0);
    // The unzoomed size, kept until a caller sets a zoom.
    PaintBoxPicture->resize(picture_.Width(), picture_.Height());
}

void TFormGraphicViewer::FitToWindow(bool resizeWindow, int area, bool shrink)
{
    pendingFit_.reset();
    if (resizeWindow) {
        // The window takes the unzoomed picture size, at least 1x1, and placement then cuts it to
        // the area.
        resize(PaintBoxPicture->size().expandedTo(QSize(1, 1)));
        PlaceInside(area);
        // A window not shown yet has no frame: it is fitted again once its
        // frame is known.
        if (!isVisible() || !HasFrame())
            pendingFit_ = PendingFit{area, shrink};
    }
    // The zoom comes from the client size after placement, so a picture cut to fit gets a zoom
    // below 100 when shrink is on.
    SetZoom(viewer::FitZoom(size(), QSize(picture_.Width(), picture_.Height()), shrink));
    update();
}

bool TFormGraphicViewer::HasFrame() const
{
    // The two rectangles stay equal while no window manager frame exists.
    return frameGeometry() != geometry();
}

void TFormGraphicViewer::PlaceInside(int area)
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // area 1 uses the whole virtual desktop; any other value uses the screen's available area.
    const QRect limit = area == 1 ? screen->virtualGeometry() : screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // Margins of the window frame, kept while the outer rectangle moves.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    // The outer rectangle is fitted, so the frame and title bar stay inside the limit; the client
    // is then set within it.
    const QRect fitted = viewer::FitRectInto(frame, limit);
    setGeometry(fitted.marginsRemoved(margins));
}

void TFormGraphicViewer::FitOnceFramed()
{
    if (!pendingFit_ || !isVisible() || !HasFrame())
        return;
    // Copied and cleared before use, so the move and resize events caused by PlaceInside do not
    // run the fit again.
    const PendingFit fit = *pendingFit_;
    pendingFit_.reset();
    PlaceInside(fit.area);
    // Same zoom rule as FitToWindow, now based on the framed client size.
    SetZoom(viewer::FitZoom(size(), QSize(picture_.Width(), picture_.Height()), fit.shrink));
    update();
}

void TFormGraphicViewer::SetZoom(int percent)
{
    const QSize size(picture_.Width(), picture_.Height());
    percent = viewer::ClampZoom(percent, size);
    // An unchanged percent causes no resize, retitle or repaint.
    if (percent == zoom_)
        return;
    zoom_ = percent;
    // A new zoom may draw differently, so a paint error can be reported once more.
    paintErrorShown_ = false;
    PaintBoxPicture->resize(viewer::ZoomedSize(size, percent));
    UpdateCaption();
    PlacePaintBox();
}

void TFormGraphicViewer::UpdateCaption()
{
    setWindowTitle(viewer::Caption(QSize(picture_.Width(), picture_.Height()), zoom_, fileName_));
}

void TFormGraphicViewer::SetGdiplus(bool on)
{
    if (on == useGdiplus_)
        return;
    useGdiplus_ = on;
    if (on)
        AddGdiplusUser();
    else
        RemoveGdiplusUser();
    // Repaints with the other drawing path.
    PaintBoxPicture->update();
}

void TFormGraphicViewer::PlacePaintBox()
{
    // The scroll box centres a smaller picture and starts a larger one at
    // the top left corner of its range.
    PaintBoxPicture->update();
}

void TFormGraphicViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlacePaintBox();
}

void TFormGraphicViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A pending fit waits for both visibility and a frame; this catches the case where the frame
    // already exists at show time.
    FitOnceFramed();
}

void TFormGraphicViewer::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager may frame the window only after it is shown.
    FitOnceFramed();
}

void TFormGraphicViewer::closeEvent(QCloseEvent* event)
{
    // The slide show stops before the window goes; WA_DeleteOnClose deletes the viewer afterwards.
    TimerAutoNext->stop();
    QWidget::closeEvent(event);
}

void TFormGraphicViewer::PaintPicture(QPainter& painter, const QRect& exposed)
{
    const QImage& image = picture_.Image();
    const QRect box = PaintBoxPicture->rect();
    // The background shows through transparent pixels and fills the box when nothing is loaded. An
    // opaque picture covers the whole box itself, as WA_OpaquePaintEvent expects.
    if (image.isNull() || image.hasAlphaChannel())
        painter.fillRect(exposed, palette().color(QPalette::Window));
    if (image.isNull())
        return;
    if (zoom_ == 100) {
        // At 100% the box and image coordinates match, so only the exposed part is copied, one to
        // one.
        painter.drawImage(exposed.topLeft(), image, exposed);
        return;
    }
    try {
        // DrawWithGdiplus answers false for icons and other kinds, which then fall through to the
        // plain path. It throws for a mode index outside 0-7.
        if (useGdiplus_ && DrawWithGdiplus(painter, box, InterpolationModeIndex, picture_))
            return;
    } catch (const std::exception& e) {
        // Once per picture and zoom: a message box from every repaint would
        // never end.
        if (!paintErrorShown_ && host_) {
            paintErrorShown_ = true;
            const QString text = QString::fromUtf8(e.what());
            // Posted rather than shown inside the paint event, so the message box opens only after
            // painting ends.
            QTimer::singleShot(0, this, [this, text] { host_->HandleException(Exception(text)); });
        }
        return;
    }
    // The plain path: no smoothing at any zoom.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(box, image);
}

QString TFormGraphicViewer::PropertyText() const
{
    QString text = fileName_ + QStringLiteral("\r\n");
    text += QStringLiteral("%1x%2\r\n").arg(picture_.Width()).arg(picture_.Height());
    text += QStringLiteral("Type:");
    switch (picture_.Kind()) {
    case GraphicKind::Bitmap:
        text += QStringLiteral("BMP\r\nColor:") + PixelFormatName(picture_) + QStringLiteral("\r\n");
        break;
    case GraphicKind::Icon:
        text += QStringLiteral("ICON\r\n");
        break;
    default:
        text += QStringLiteral("<unknown>\r\n");
        break;
    }
    if (useGdiplus_) {
        text += QStringLiteral("\r\nGDI+:");
        // A mode outside the table shows an empty name rather than reading past the table.
        if (unsigned(InterpolationModeIndex) < unsigned(kInterpolationModeCount))
            text += QString::fromLatin1(InterpolationModeNames[InterpolationModeIndex]);
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TFormGraphicViewer::ActionCloseExecute(QAction*)
{
    close();
}

void TFormGraphicViewer::ActionScrollLeftExecute(QAction*)
{
    ScrollBox->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void TFormGraphicViewer::ActionScrollRightExecute(QAction*)
{
    ScrollBox->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TFormGraphicViewer::ActionVScrollExecute(QAction* sender)
{
    QScrollBar* bar = ScrollBox->verticalScrollBar();
    const int before = bar->value();
    // Both the line and the page variants count as upward.
    const bool up = sender == ActionScrollUp || sender == ActionScrollPgUp;
    if (sender == ActionScrollUp)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (sender == ActionScrollDown)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (sender == ActionScrollPgUp)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The bar did not move, so it was already at its end, and the step goes to the neighbouring
    // picture instead. PageDown at the bottom loads the next picture.
    if (bar->value() == before)
        StepTo(up ? -1 : 1);
}

void TFormGraphicViewer::ActionCopyExecute(QAction*)
{
    if (!picture_.Image().isNull())
        QGuiApplication::clipboard()->setImage(picture_.Image());
}

void TFormGraphicViewer::StepTo(int delta)
{
    // A non-zero answer means there was an entry to move to, and the host then shows it in this
    // viewer. At either end of the list the slide show stops instead.
    if (host_ && host_->MoveActiveCursor(ListEntry, delta) != 0) {
        host_->ShowInViewer(this);
        return;
    }
    ActionSlideShowOffExecute(ActionSlideShowOff);
}

void TFormGraphicViewer::ActionNextExecute(QAction*)
{
    StepTo(1);
}

void TFormGraphicViewer::ActionPrevExecute(QAction*)
{
    StepTo(-1);
}

void TFormGraphicViewer::ActionZoomInExecute(QAction*)
{
    // Steps of 10 percentage points. SetZoom clamps, so zooming out stops at 10%.
    SetZoom(zoom_ + 10);
}

void TFormGraphicViewer::ActionZoomOutExecute(QAction*)
{
    SetZoom(zoom_ - 10);
}

void TFormGraphicViewer::ActionZoomResetExecute(QAction*)
{
    SetZoom(100);
}

void TFormGraphicViewer::ActionZoomCustomExecute(QAction*)
{
    // Prefilled with the current zoom. A cancelled query changes nothing, and text that is not an
    // integer throws from ToInt.
    QString text = QString::number(zoom_);
    if (!host_ || !host_->InputQuery(QStringLiteral("拡大/縮小"), QStringLiteral("拡大率(%)"), text))
        return;
    SetZoom(ToInt(text));
}

void TFormGraphicViewer::ActionPropertyExecute(QAction*)
{
    Questions().MessageBox(PropertyText(), windowTitle(), MsgButtons::Ok, MsgIcon::Information);
}

void TFormGraphicViewer::ActionSlideShowOffExecute(QAction*)
{
    TimerAutoNext->stop();
    for (QAction* a : SlideShowGroup->actions())
        a->setChecked(false);
}

void TFormGraphicViewer::ActionSlideShowExecute(QAction* sender)
{
    // Checked explicitly, because the off handler may clear it again below.
    sender->setChecked(true);
    TimerAutoNext->stop();
    if (sender == ActionSlideShowCustom) {
        QString text = QString::number(sender->data().toInt());
        if (!host_ || !host_->InputQuery(QStringLiteral("間隔を指定してください"), QStringLiteral("msec"), text)) {
            ActionSlideShowOffExecute(ActionSlideShowOff);
            return;
        }
        // The custom entry keeps the entered value, which is offered again the next time.
        sender->setData(ToInt(text));
    }
    const int interval = sender->data().toInt();
    // Below 50 ms the show is turned off and the error is thrown for Guarded to report. A
    // cancelled custom query stops the show without an error.
    if (interval < 50) {
        ActionSlideShowOffExecute(ActionSlideShowOff);
        throw Exception(QStringLiteral("%1 msec以上を指定してください。").arg(50));
    }
    TimerAutoNext->setInterval(interval);
    TimerAutoNext->start();
    if (TLog* log = OperationLog())
        log->Info(QStringLiteral("スライドショー(%1 msec)").arg(interval));
}

void TFormGraphicViewer::TimerSlideShowTimer()
{
    // Without Config1 the default is a page down. Type 0 scrolls a line, 1 scrolls a page and 2
    // steps to the next picture; the scroll types also move on at the bottom, and any other value
    // does nothing at each tick.
    const int type = Config1() ? Config1()->GetGraphicViewerSlideShowType() : 1;
    try {
        switch (type) {
        case 0:
            ActionVScrollExecute(ActionScrollDown);
            break;
        case 1:
            ActionVScrollExecute(ActionScrollPgDown);
            break;
        case 2:
            ActionNextExecute(ActionNext);
            break;
        default:
            break;
        }
    } catch (...) {
        // Any failure stops the show, so a broken step does not repeat at every tick. The
        // exception then goes on to the timer's handler.
        ActionSlideShowOffExecute(ActionSlideShowOff);
        throw;
    }
}
