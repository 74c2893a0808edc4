#pragma once
// What the copy, move and delete worker tests share: a temporary folder, the
// captured operation log, scripted questions, a window that records the
// refresh notifications, and running a worker to its end with the event loop
// turning (its questions reach the GUI thread through it).
#include "FakeWorker.h"
#include "TreeFixture.h"
#include "commands/FileOperationThread.h"
#include "commands/OperationQueue.h"
#include "foundation/AppEvents.h"
#include "tests/foundation/TestApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <vector>

// Records the refresh notifications posted to the main window.
class RefreshRecorder : public QObject {
public:
    std::vector<quintptr> Panes; // wParam of each notification
    std::vector<qintptr> Forces; // lParam of each

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::RefreshPanes)
            return QObject::event(e);
        auto* app = static_cast<appevent::AppEvent*>(e);
        Panes.push_back(app->WParam);
        Forces.push_back(app->LParam);
        return true;
    }
};

// The item lines ("<action>: <name> ....") that no later line closes with
// an outcome: an item's outcome is written as its line followed by the text.
inline QStringList ItemsWithoutOutcome(const QStringList& lines)
{
    QStringList open;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].endsWith(QLatin1String(" ....")))
            continue;
        bool closed = false;
        for (qsizetype j = i + 1; j < lines.size() && !closed; ++j)
            closed = lines[j].startsWith(lines[i] + QLatin1Char(' '));
        if (!closed)
            open << lines[i];
    }
    return open;
}

// A temporary root, the captured operation log, scripted questions and a main
// window that records what the workers post.
template <class Window, class Questions>
class WorkerTestOf : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
        GetCommandState().OwnerWindow = &window;
        GetCommandState().NotifyMessage = appevent::RefreshPanes;
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
    }
    void TearDown() override { ResetCommandState(); }

    QString P(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    // Starts the worker and turns the event loop until it has ended; then
    // delivers what it posted.
    void Run(TFileOperationThread& worker)
    {
        worker.StartNow();
        ASSERT_TRUE(WaitUntil([&] { return worker.IsFinished(); }, 60000));
        worker.WaitIfStarted();
        QCoreApplication::sendPostedEvents();
    }

    // The captured log lines that start with prefix.
    QStringList LinesStartingWith(const QString& prefix)
    {
        QStringList out;
        for (const QString& line : log.Lines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    bool Logged(const QString& line) { return log.Lines().contains(line); }

    CapturedLog log;
    Questions questions;
    Window window;
    QTemporaryDir dir;
    QString root;
};

using WorkerTest = WorkerTestOf<RefreshRecorder, ScriptedQuestions>;
