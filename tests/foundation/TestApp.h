#pragma once
// A QCoreApplication for tests that post or process events; made once.
#include <QCoreApplication>

inline QCoreApplication* EnsureTestApp()
{
    static int argc = 1;
    static char name[] = "foundation_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}
