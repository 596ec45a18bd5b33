// A thread marked as background work is in the batch class, and threads it starts
// afterwards are too; the others are not touched.
#include "platform/core/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadPriorityTest, AMarkedThreadAndTheThreadsItStartsAreBackgroundWork) {
    bool marked = false, child = false, unmarked = true;
    std::thread worker([&] {
        marked = ThreadPriority::MarkCurrentAsBackground() && ThreadPriority::IsCurrentBackground();
        std::thread started([&] { child = ThreadPriority::IsCurrentBackground(); });
        started.join();
    });
    worker.join();
    std::thread other([&] { unmarked = ThreadPriority::IsCurrentBackground(); });
    other.join();
    EXPECT_TRUE(marked);
    EXPECT_TRUE(child) << "a thread started after the mark inherits it";
    EXPECT_FALSE(unmarked) << "a thread of the program's own class";
    EXPECT_FALSE(ThreadPriority::IsCurrentBackground()) << "the test's own thread";
}
