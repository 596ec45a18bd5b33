// Background work lowers only its own thread: the nice value ten higher (at most 19),
// the batch scheduling class and the name, while the thread that started it keeps
// its own.
#include "platform/core/ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>

#if defined(__linux__)
TEST(ThreadPriorityTest, BackgroundLowersTheCallingThreadAloneAndNamesIt) {
    const int before = ThreadPriority::NiceOfThisThread();
    const int policyBefore = sched_getscheduler(0);
    int niceThere = -100, policyThere = -1;
    bool lowered = false;
    char name[32] = {};
    std::thread worker([&] {
        lowered = ThreadPriority::MakeBackground("ovra:background-work");
        niceThere = ThreadPriority::NiceOfThisThread();
        policyThere = sched_getscheduler(0);
        pthread_getname_np(pthread_self(), name, sizeof(name));
    });
    worker.join();
    ASSERT_TRUE(lowered);
    EXPECT_EQ(niceThere, std::min(before + ThreadPriority::kBackgroundNiceStep, 19));
    EXPECT_EQ(policyThere, SCHED_BATCH);
    EXPECT_STREQ(name, "ovra:background") << "the name cut to the 15 characters a thread name holds";
    EXPECT_EQ(ThreadPriority::NiceOfThisThread(), before) << "the starting thread keeps its priority";
    EXPECT_EQ(sched_getscheduler(0), policyBefore);
}

// Lowering twice goes no further than 19, the lowest a nice value can be.
TEST(ThreadPriorityTest, ANiceValueNeverPassesTheLowest) {
    int niceThere = -100;
    std::thread worker([&] {
        ThreadPriority::MakeBackground("a");
        ThreadPriority::MakeBackground("a");
        ThreadPriority::MakeBackground("a");
        niceThere = ThreadPriority::NiceOfThisThread();
    });
    worker.join();
    EXPECT_EQ(niceThere, 19);
}
#endif
