/*
 * Sorts the keys once when a curve is made, so that evaluation can find the two neighbours of a
 * time by binary search.
 */
#include "platform/ui/AnimationCurve.h"

#include <algorithm>

AnimationCurve::AnimationCurve(std::vector<AnimationKey> keys) : keys(std::move(keys)) {
    // Stable: of several keys with equal times, the last one given applies just after that time.
    std::stable_sort(this->keys.begin(), this->keys.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return AnimationCurve({{timeStart, valueStart}, {timeEnd, valueEnd}});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value}}); }

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& key) { return t < key.time; });
    // The early returns ensure that next is neither the first key nor the end. Keys (0, 0) and (2,
    // 10) at time 0.5 give 2.5.
    auto previous = next - 1;
    float span = next->time - previous->time;
    if (span <= 0) return next->value;
    float t = (time - previous->time) / span;
    return previous->value + (next->value - previous->value) * t;
}
