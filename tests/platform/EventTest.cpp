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
