#pragma once
// One operation's question on screen at a time. A worker asks on the GUI
// thread through its synchronous call, and a question's modal loop takes the
// next call up: without turns, a second operation's question would open
// inside the first one's loop, both on screen, the first answerable only
// after the second. Here a question that comes while another is on screen
// waits, in the order they came, and is asked once the one before it has
// been answered; the next is asked from the event loop, never from inside
// the one just answered.
//
// Questions an operation asks on the GUI thread take the turn through
// QuestionsAsker (CopyConflict.h): the conflict and read-only questions of
// the MP3 encoder, and an archive's password, asked by the local copy of an
// entry, the copy out, the unpack and the pack.
//
// What a waiting question does not hold up: the window (nothing blocks the
// GUI thread), and its worker's stop (the worker gives the question up while
// it waits, and an ask whose worker gave up shows nothing, TFileOperationThread).
// Not held: the program's own windows the user opens to start an operation
// or to watch it (the thread-add window, the pack dialog, the progress
// windows, the encoder's among them, pickers); an operation's question that
// comes while one of those is open is shown over it. A question asked on the GUI thread while
// another holds the turn (from inside that question's loop) cannot wait
// without keeping the one below it open, and is asked at once.
//
// GUI thread only.
#include <deque>
#include <functional>

class QuestionTurns {
public:
    // Runs ask now when no question holds the turn, else once every one
    // before it has been answered. ask holds the turn while it runs.
    void Ask(std::function<void()> ask);

    // The turn for a question asked on the GUI thread itself (an operation
    // that runs there), from construction to destruction; taken only when
    // it is free.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        bool took_;
    };

private:
    void RunHolding(const std::function<void()>& ask);
    // The turn passes to the first question waiting, or is free.
    void Pass();

    bool taken_ = false;
    std::deque<std::function<void()>> waiting_;
};

QuestionTurns& GetQuestionTurns();
