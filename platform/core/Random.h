// The program's random numbers: one generator, seeded from the operating system
// unless a test seeds it. Not for secrets.
#pragma once

#include <cstdint>

class Random {
public:
    // An integer from min up to but not including maxExclusive; min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A float from min to max, both included.
    static float Range(float min, float max);
    static float Value(); // 0 to 1
    static void Seed(std::uint32_t seed);
};
