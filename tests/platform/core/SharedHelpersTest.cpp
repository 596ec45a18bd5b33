/*
 * Table-driven checks of a page index and a float comparison, each with values on both sides of
 * the limits.
 */
#include "platform/core/Numeric.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Numeric, LastPageIndexOnItsBoundaries) {
    struct Case {
        int items, pageSize, expected;
    };
    // With pages of 8, eight items still end on page 0 and the ninth opens page 1; no items give
    // 0, not -1.
    const Case cases[] = {{0, 8, 0}, {1, 8, 0}, {8, 8, 0}, {9, 8, 1}, {16, 8, 1}, {17, 8, 2}, {5, 1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(LastPageIndex(c.items, c.pageSize), c.expected) << c.items << "/" << c.pageSize;
}

TEST(Numeric, ApproximatelyEqualOnItsBoundaries) {
    // Small multiples of a denormal are exact, so 7 and 9 times it fall on either side of the
    // limit.
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float a, b;
        bool expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, true},
        {0.0f, 0.0f, true},
        {1000000.0f, 1000000.5f, true},  // 0.5 < 1e-6 * 1e6 = 1
        {1000000.0f, 1000001.5f, false}, // 1.5 >= 1
        {0.0f, 7 * tiny, true},          // below 8 x the smallest positive value
        {0.0f, 9 * tiny, false},
        {1.0f, 1.0f + 1e-7f, true},
        {1.0f, 1.00001f, false},
        {-2.0f, 2.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ApproximatelyEqual(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
