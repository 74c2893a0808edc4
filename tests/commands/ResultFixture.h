#pragma once
// What the folder-size, search, hash and bulk-modify tests add to the worker
// fixture: the result log read back, a main window that also records search
// results, and the modify, bulk-modify and hash questions answered by the
// test.
#include "WorkerFixture.h"
#include "commands/FileSearch.h"

#include <functional>

// The result log, installed for one test; each entry one text.
class CapturedResultLog {
public:
    CapturedResultLog() : log(QString(), 2, &window, QEvent::Type(QEvent::User + 31), nullptr, 1)
    {
        SetResultLog(&log);
    }
    ~CapturedResultLog() { SetResultLog(nullptr); }
    QStringList Entries()
    {
        QStringList raw;
        log.TakeBuffer(raw);
        for (const QString& line : raw) {
            int level = 0;
            QString text;
            TLog::SplitBufferLine(line, level, text);
            taken.append(text);
        }
        return taken;
    }

private:
    QObject window;
    TLog log;
    QStringList taken;
};

// Records refresh notifications and copies the texts of search results, as
// the main window must before its handler returns.
class ResultWindow : public RefreshRecorder {
public:
    struct Result {
        QString Caption;
        QString Hits;
    };
    std::vector<Result> Results;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::SearchResult)
            return RefreshRecorder::event(e);
        auto* m = static_cast<appevent::AppEvent*>(e);
        Results.push_back({QString::fromUtf16(reinterpret_cast<const char16_t*>(m->WParam)),
                           QString::fromUtf16(reinterpret_cast<const char16_t*>(m->LParam))});
        return true;
    }
};

class DialogScript : public ScriptedQuestions {
public:
    std::function<int(ModifyQuestion&)> Modify;
    std::function<int(ModifyAllQuestion&)> ModifyAllAnswer;
    std::function<int(HashQuestion&)> HashAnswer;
    int ModifyCount = 0;

    int AskModify(ModifyQuestion& q) override
    {
        ++ModifyCount;
        return Modify ? Modify(q) : mr::Cancel;
    }
    int AskModifyAll(ModifyAllQuestion& q) override { return ModifyAllAnswer ? ModifyAllAnswer(q) : mr::Cancel; }
    int AskHash(HashQuestion& q) override { return HashAnswer ? HashAnswer(q) : mr::Cancel; }
};

class ResultTest : public ::testing::Test {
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

    void Run(TFileOperationThread& worker)
    {
        worker.StartNow();
        ASSERT_TRUE(WaitUntil([&] { return worker.IsFinished(); }, 60000));
        worker.WaitIfStarted();
        QCoreApplication::sendPostedEvents();
    }
    bool Logged(const QString& line) { return log.Lines().contains(line); }
    QStringList LinesStartingWith(const QString& prefix)
    {
        QStringList out;
        for (const QString& line : log.Lines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

    CapturedLog log;
    CapturedResultLog results;
    DialogScript questions;
    ResultWindow window;
    QTemporaryDir dir;
    QString root;
};
