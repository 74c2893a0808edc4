#pragma once
// What the encoder's and the packer's form tests share: a log they read
// back, and the answer they give the copy's conflict question.
#include "foundation/AppEvents.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QObject>
#include <QStringList>

namespace encoderfixture {

// A log with a buffer that the test reads back.
struct LogScope {
    QObject window;
    TLog log{QString(), 0, &window, appevent::OpLogLines, nullptr, 3};
    TLog1 scope{QStringLiteral("Pack"), &log};
    QStringList Lines()
    {
        QStringList lines;
        log.TakeBuffer(lines);
        return lines;
    }
};

// Answers the conflict question with one choice, or cancels it.
class ConflictAnswers : public UserQuestions {
public:
    ConflictAnswers() : previous_(SetQuestions(this)) {}
    ~ConflictAnswers() override { SetQuestions(previous_); }
    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        ++Asked;
        if (Mode < 0)
            return mr::Cancel;
        q.ConfrictMode = Mode;
        return mr::Yes;
    }
    int Mode = -1; // -1: the question is cancelled
    int Asked = 0;

private:
    UserQuestions* previous_;
};

} // namespace encoderfixture
