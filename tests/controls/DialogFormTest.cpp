// Where a dialog without owner opens: centred on the main window, but never
// off the screen where its title bar and top fields cannot be reached; and
// the window a question from an open menu belongs to.
#include "controls/DialogForm.h"
#include "controls/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cstdlib>

class DialogFormTest : public QObject {
    Q_OBJECT
private slots:
    void OpensCentredOnTheMainWindowAndOnTheScreen_data();
    void OpensCentredOnTheMainWindowAndOnTheScreen();
    void QuestionsFromAnOpenMenuBelongToItsWindow();
};

void DialogFormTest::OpensCentredOnTheMainWindowAndOnTheScreen_data()
{
    // main: the main window's top left corner; a negative coordinate counts
    // back from the screen's bottom right corner. x, y: where the dialog's
    // frame lies on that axis: "centre" of the main window, or against the
    // screen's "start" (left, top) or "end" (right, bottom) edge.
    QTest::addColumn<QPoint>("main");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("fits: centred") << QPoint(0, 0) << QSize(300, 200) << "centre" << "centre";
    QTest::newRow("taller than a main window at the top")
        << QPoint(0, 0) << QSize(400, 500) << "centre" << "start";
    QTest::newRow("main window past the bottom right corner")
        << QPoint(-200, -150) << QSize(400, 300) << "end" << "end";
}

void DialogFormTest::OpensCentredOnTheMainWindowAndOnTheScreen()
{
    QFETCH(QPoint, main);
    QFETCH(QSize, dialog);
    QFETCH(QString, x);
    QFETCH(QString, y);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint end = screen.bottomRight() + QPoint(1, 1);

    QWidget window;
    window.resize(624, 441);
    window.move(main.x() < 0 ? end.x() + main.x() : screen.left() + main.x(),
                main.y() < 0 ? end.y() + main.y() : screen.top() + main.y());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    DialogForm form;
    form.setFixedSize(dialog);
    form.show();
    const QRect frame = form.frameGeometry();
    const QPoint centre = window.frameGeometry().center();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("dialog at %1,%2")
                                                    .arg(frame.left()).arg(frame.top())));
    // Within a pixel or two: QRect's centre rounds, frames differ per platform.
    const auto lies = [](const QString& where, int low, int high, int mid, int screenLow, int screenHigh) {
        if (where == u"centre")
            return std::abs((low + high) / 2 - mid) <= 2;
        return where == u"start" ? low == screenLow : high == screenHigh;
    };
    QVERIFY(lies(x, frame.left(), frame.right(), centre.x(), screen.left(), screen.right()));
    QVERIFY(lies(y, frame.top(), frame.bottom(), centre.y(), screen.top(), screen.bottom()));
}

void DialogFormTest::QuestionsFromAnOpenMenuBelongToItsWindow()
{
    QWidget window;
    window.resize(624, 441);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(AskingWindow(), &window);
    // An open menu holds the focus, as a popup does on X11; a dialog owned by
    // it, or centred on it, would open over the menu that is about to close.
    QWidget menu(&window, Qt::Popup);
    menu.setGeometry(QRect(window.geometry().topLeft() + QPoint(300, 20), QSize(200, 180)));
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QApplication::setActiveWindow(&menu);
    if (QApplication::activeWindow() != &menu)
        QSKIP("this platform does not activate popups");
    QCOMPARE(AskingWindow(), &window);
}

QTEST_MAIN(DialogFormTest)
#include "DialogFormTest.moc"
