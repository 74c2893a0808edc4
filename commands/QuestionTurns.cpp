/*
 * Queues GUI-thread questions so that only one holds the turn at a time; the turn passes through
 * the event loop to the next in line, and Hold takes the turn for a question asked directly.
 */
#include "commands/QuestionTurns.h"

#include <QCoreApplication>
#include <QMetaObject>

void QuestionTurns::Ask(std::function<void()> ask)
{
    if (taken_) {
        waiting_.push_back(std::move(ask));
        return;
    }
    taken_ = true;
    RunHolding(ask);
}

void QuestionTurns::RunHolding(const std::function<void()>& ask)
{
    // The turn passes in the destructor, so it moves on even when ask throws.
    struct Passing {
        QuestionTurns& turns;
        ~Passing() { turns.Pass(); }
    } passing{*this};
    ask();
}

void QuestionTurns::Pass()
{
    if (waiting_.empty()) {
        taken_ = false;
        return;
    }
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    // The turn stays taken meanwhile, so a question that comes now queues
    // behind this one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, next] { RunHolding(next); }, Qt::QueuedConnection);
}

// Taken only when free, so a nested Hold passes nothing on when it is destroyed.
QuestionTurns::Hold::Hold() : took_(!GetQuestionTurns().taken_)
{
    if (took_)
        GetQuestionTurns().taken_ = true;
}

QuestionTurns::Hold::~Hold()
{
    if (took_)
        GetQuestionTurns().Pass();
}

QuestionTurns& GetQuestionTurns()
{
    static QuestionTurns turns;
    return turns;
}
