#pragma once
// What the folder-size, search, hash and bulk-modify tests add to the worker
// fixture: the result log read back, a main window that also records search
// results, and the modify, bulk-modify and hash questions answered by the
// test.
#include "WorkerFixture.h"
#include "commands/FileSearch.h"
#include "filelist/core/FileData.h"
#include "platform/FindFile.h"

#include <functional>

// The entry at a path as a pane lists it: what the modify steps are handed.
inline kelnor::FileData EntryAsListed(const QString& path)
{
    platform::FindData fd;
    EXPECT_TRUE(platform::GetFindData(path, fd));
    kelnor::FileData e;
    e.SetName(fd.Name);
    e.attributes = fd.Attributes;
    e.lastWrite = fd.LastWriteTime;
    return e;
}

// The result log, installed for one test; each entry one text.
class CapturedResultLog : public CapturedLog {
public:
    CapturedResultLog() : CapturedLog(SetResultLog, 31) {}
    QStringList Entries() { return Lines(); }
};

// Records refresh notifications and copies search results, as the main
// window must before its handler returns.
class ResultWindow : public RefreshRecorder {
public:
    struct Result {
        QString Caption;
        QStringList Hits;
    };
    std::vector<Result> Results;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::SearchResult)
            return RefreshRecorder::event(e);
        const auto* m = static_cast<SearchResultEvent*>(e);
        Results.push_back({m->Caption, m->Hits});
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

class ResultTest : public WorkerTestOf<ResultWindow, DialogScript> {
protected:
    CapturedResultLog results;
};
