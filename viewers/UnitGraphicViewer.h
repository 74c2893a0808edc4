#pragma once
// The picture viewer: a modeless top-level window that shows one picture
// file at a time, zooms, scrolls, steps through the rows of the main
// window's active list, runs a slide show over it, copies the picture and
// shows its properties. Each viewer deletes itself when closed.
//
// The viewer reaches the main window only through IGraphicViewerHost, so it
// is tested against a fake host. Exceptions never leave its handlers: they
// go to the host's HandleException.
#include "viewers/PictureFile.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <exception>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QTimer;
class TFormGraphicViewer;

class IGraphicViewerHost {
public:
    virtual ~IGraphicViewerHost() = default;
    // Moves the active list's cursor from the row of from (the ListEntry of
    // the asking viewer) while the list holds that entry, else from where it
    // stood, else from the cursor, onto the next file that way (delta's sign);
    // answers the rows moved, 0 (the cursor left) when no file lies that way.
    virtual int MoveActiveCursor(const QString& from, int delta) = 0;
    // Loads the file under the active cursor into viewer (the hand-over of
    // the picture-viewer action); throws what the load throws.
    virtual void ShowInViewer(TFormGraphicViewer* viewer) = 0;
    // The main window's keys for opening a file and for the picture viewer,
    // which close a viewer made now.
    virtual QList<QKeySequence> CloseKeys() const = 0;
    // An input box; false when cancelled.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Logs and shows an error as the application's handler does.
    virtual void HandleException(const std::exception& e) = 0;
};

// Zoom and fit rules, pure so they can be tested alone.
namespace viewer {
// Largest side of the drawn picture in pixels.
inline constexpr int kMaxPaintSide = 1 << 20;
// At least 10; at most what keeps both sides of the drawn picture within
// kMaxPaintSide (never below 100).
int ClampZoom(int percent, QSize picture);
// percent x size / 100 without overflow.
QSize ZoomedSize(QSize picture, int percent);
// With shrink, the largest zoom up to 100 at which picture fits client;
// 100 without shrink or for an empty picture or client.
int FitZoom(QSize client, QSize picture, bool shrink);
// The window rectangle cut to the area's size, then moved inside it.
QRect FitRectInto(QRect window, const QRect& area);
// "%dx%dx(%d%%) - %s".
QString Caption(QSize picture, int zoom, const QString& fileName);
} // namespace viewer

class TFormGraphicViewer : public QWidget {
    Q_OBJECT
public:
    // host must outlive the viewer unless owner is given: the viewer is
    // deleted with owner.
    TFormGraphicViewer(IGraphicViewerHost* host, QObject* owner = nullptr);
    ~TFormGraphicViewer() override;

    void LoadFile(const QString& path);
    // area: 1 the whole desktop, anything else the work area of the
    // window's screen.
    void FitToWindow(bool resizeWindow, int area, bool shrink);
    void SetZoom(int percent);
    void UpdateCaption();
    void SetGdiplus(bool on);
    // Fills the background outside the picture.
    void SetBackColor(const QColor& color);

    int InterpolationModeIndex = 7;
    // The host's name for the list entry whose picture is shown, set with
    // each picture: the next and previous pictures are counted from it, not
    // from the list's cursor, which may have moved on meanwhile.
    QString ListEntry;

    int Zoom() const { return zoom_; }
    const QString& FileName() const { return fileName_; }
    const TPicture& Picture() const { return picture_; }
    // The text of the properties box.
    QString PropertyText() const;

    QWidget* PaintBoxPicture;
    QScrollArea* ScrollBox;
    QMenu* PopupMenu1;
    QTimer* TimerAutoNext;

    QAction* ActionClose;
    QAction* ActionScrollLeft;
    QAction* ActionScrollRight;
    QAction* ActionScrollUp;
    QAction* ActionScrollDown;
    QAction* ActionScrollPgUp;
    QAction* ActionScrollPgDown;
    QAction* ActionCopy;
    QAction* ActionNext;
    QAction* ActionPrev;
    QAction* ActionZoomIn;
    QAction* ActionZoomOut;
    QAction* ActionZoomReset;
    QAction* ActionZoomCustom;
    QAction* ActionProperty;
    QAction* ActionSlideShowOff;
    QAction* ActionSlideShow500ms;
    QAction* ActionSlideShow1000ms;
    QAction* ActionSlideShow2000ms;
    QAction* ActionSlideShow5000ms;
    QAction* ActionSlideShow10000ms;
    QAction* ActionSlideShowCustom;
    QActionGroup* SlideShowGroup;

    // Paints the picture area (the paint box's handler).
    void PaintPicture(QPainter& painter, const QRect& exposed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const char* name, const QString& caption, const QList<QKeySequence>& keys,
                       void (TFormGraphicViewer::*handler)(QAction*));
    void Guarded(void (TFormGraphicViewer::*handler)(QAction*), QAction* sender);

    void ActionCloseExecute(QAction*);
    void ActionScrollLeftExecute(QAction*);
    void ActionScrollRightExecute(QAction*);
    void ActionVScrollExecute(QAction* sender);
    void ActionCopyExecute(QAction*);
    void ActionNextExecute(QAction*);
    void ActionPrevExecute(QAction*);
    void ActionZoomInExecute(QAction*);
    void ActionZoomOutExecute(QAction*);
    void ActionZoomResetExecute(QAction*);
    void ActionZoomCustomExecute(QAction*);
    void ActionPropertyExecute(QAction*);
    void ActionSlideShowOffExecute(QAction*);
    void ActionSlideShowExecute(QAction* sender);
    void TimerSlideShowTimer();
    void StepTo(int delta);
    void PlacePaintBox();
    // The window's outer rectangle cut to and moved into the area of
    // FitToWindow.
    void PlaceInside(int area);
    bool HasFrame() const;
    // The window part of a fit made before the frame was known, once it is.
    void FitOnceFramed();

    IGraphicViewerHost* host_;
    TPicture picture_;
    QString fileName_;
    int zoom_ = -1;
    bool useGdiplus_ = false;
    bool paintErrorShown_ = false;
    struct PendingFit {
        int area;
        bool shrink;
    };
    std::optional<PendingFit> pendingFit_;
};
