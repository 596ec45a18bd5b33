// A value over time given by keys, interpolated linearly between them and held
// constant before the first and after the last key.
#pragma once

#include <vector>

struct AnimationKey {
    float time = 0;
    float value = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<AnimationKey> keys);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float value);

    float Evaluate(float time) const;
    float Length() const { return keys.empty() ? 0 : keys.back().time; }
    const std::vector<AnimationKey>& Keys() const { return keys; }

private:
    std::vector<AnimationKey> keys; // sorted by time
};
