// The sign-in throttle on a clock of its own: a burst, then one try per 1/rate.
#include "refservice/SignInThrottle.h"

#include <gtest/gtest.h>

TEST(SignInThrottleTest, ABurstThenOneTryPerIntervalPerKey) {
    // Try returns nothing when it lets the try through, and otherwise the whole seconds to wait.
    // With 10 tries per second the eleventh is 0.1 s early, which is reported as 1.
    SignInThrottle throttle(10, 10);
    const auto start = SignInThrottle::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(throttle.Try("a", start)) << i;
    ASSERT_TRUE(throttle.Try("a", start));
    EXPECT_EQ(*throttle.Try("a", start), 1);
    EXPECT_FALSE(throttle.Try("b", start)) << "another key has its own bucket";
    EXPECT_FALSE(throttle.Try("a", start + std::chrono::milliseconds(100))) << "one more after a tenth of a second";
    EXPECT_TRUE(throttle.Try("a", start + std::chrono::milliseconds(100)));
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(throttle.Try("a", start + std::chrono::seconds(5))) << "full again";

    // The burst of 0.1 still lets one try through; the second must wait 1 / 0.1 = 10 seconds.
    SignInThrottle slow(0.1, 0.1);
    EXPECT_FALSE(slow.Try("a", start)) << "a burst of at least one";
    EXPECT_EQ(slow.Try("a", start), 10);

    // A rate of zero means no throttle at all.
    SignInThrottle none(0);
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(none.Try("a", start));
}
