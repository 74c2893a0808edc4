#pragma once
// Helpers for driving modal dialogs and the process-wide settings stores in
// offscreen tests.
#include "foundation/Config1.h"
#include "foundation/Config2.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

// Runs act on the next modal dialog other than notThis once it is shown, so
// that a dialog's own exec() never blocks a test. act must close it.
inline void OnNextModal(std::function<void(QDialog*)> act, QWidget* notThis = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, notThis, waited] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal == notThis || !modal->isVisible())
            return;
        // Window shortcuts (Enter on OK) fire only in the active window; on a
        // busy machine activation can lag behind showing. Give it two seconds.
        if (!modal->isActiveWindow() && ++*waited < 400)
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<QDialog> guard = modal;
        act(modal);
        // A failed check inside act must not leave the dialog waiting.
        if (guard && guard->isVisible())
            guard->done(0);
    });
    timer->start();
}

// The settings and state files of one test in a temporary folder, installed
// as the process-wide stores.
class StateFiles {
public:
    explicit StateFiles(bool selectLastHistory = false)
    {
        if (selectLastHistory) {
            QFile ini(IniPath());
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[FileOperation]\r\nSelectLastHistory=1\r\n");
        }
        SetConfig1(std::make_unique<TConfig1>(IniPath()));
        SetConfig2(std::make_unique<TConfig2>(StatePath()));
    }
    ~StateFiles()
    {
        SetConfig1(nullptr);
        SetConfig2(nullptr);
    }
    StateFiles(const StateFiles&) = delete;
    StateFiles& operator=(const StateFiles&) = delete;

    QString IniPath() const { return Dir.path() + QStringLiteral("/vesk2.ini"); }
    QString StatePath() const { return Dir.path() + QStringLiteral("/vesk2.in2"); }
    // The state file as it stands on disk, read by a store of its own.
    std::unique_ptr<TConfig2> ReadBack() const { return std::make_unique<TConfig2>(StatePath()); }

private:
    QTemporaryDir Dir;
};
