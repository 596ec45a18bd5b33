// Small numeric helpers shared by the screens.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// The index of the last page of n items shown k to a page: 0 for no items.
inline int LastPageIndex(int items, int pageSize) {
    if (items <= 0 || pageSize <= 0) return 0;
    return (items - 1) / pageSize;
}

// Equality of single-precision values up to their rounding: the difference is below
// a millionth of the larger magnitude, or below 8 times the smallest positive float.
inline bool ApproximatelyEqual(float a, float b) {
    float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::max(0.000001f * scale, 8 * std::numeric_limits<float>::denorm_min());
}
