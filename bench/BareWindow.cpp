// The floor of a start: a bare Qt widget window, nothing else loaded or
// made. The start benchmark times it beside the program, started the same
// way on the same display.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
