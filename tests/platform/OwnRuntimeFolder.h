#pragma once
// Gives the test process, and every program it starts, a runtime folder of
// its own ($XDG_RUNTIME_DIR), so that the instance lock of a vesk2 started
// from the same build, or of a parallel test, never meets the test's lock.
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

class OwnRuntimeFolder {
public:
    OwnRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path())); }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_; // mode 0700, as a runtime folder must be
};
