#include "platform/Event.h"

#include <gtest/gtest.h>
#include <thread>

using platform::Event;

TEST(Event, ManualResetStaysSignalledForEveryWaiter)
{
    Event e(true, false);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.IsSet());
}

TEST(Event, AutoResetReleasesOneWait)
{
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WaitWakesWhenAnotherThreadSets)
{
    Event e;
    std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); e.Set(); });
    EXPECT_TRUE(e.Wait(5000));
    t.join();
}

// A thread that sees the event set may destroy it at once, as a worker's
// owner does once the worker's end is signalled: Set must be done with the
// event by then. ThreadSanitizer shows the race (Set signalling after its
// unlock) on every run; a plain build can seldom show it.
TEST(Event, WhoeverSeesTheEventSetMayDestroyIt)
{
    for (int i = 0; i < 200; ++i) {
        auto* e = new Event(i % 2 == 0, false);
        std::thread t([e] { e->Set(); });
        if (i % 4 < 2) {
            EXPECT_TRUE(e->Wait(5000));
        } else {
            while (!e->IsSet())
                std::this_thread::yield();
        }
        delete e;
        t.join();
    }
}
