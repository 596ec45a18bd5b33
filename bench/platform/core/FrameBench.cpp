// The cost of one frame with 10,000 components' per-frame steps and 10,000 frame
// tasks waiting for the next frame, against calling 20,000 std::function targets
// directly in the same run, both warmed and measured in alternating rounds. Prints
// both per-frame costs and their ratio.
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Waits.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCount = 10000;
constexpr int kFrames = 300;
constexpr int kWarmup = 50;

volatile long sink = 0;

class Ticker : public Component {
public:
    long ticks = 0;
    void OnUpdate() override { ++ticks; }
};

Task<> Spin(long* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}

using Clock = std::chrono::steady_clock;

double MedianMicroseconds(std::vector<double> samples) { // also used for ratios
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <class Body>
double TimeMicroseconds(Body&& body) {
    auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The engine side: one frame of the loop.
class EngineSide {
public:
    EngineSide() : engine(std::make_unique<ManualClock>(1.0 / 60)), counters(kCount, 0) {
        Scene& scene = engine.GetScene();
        Ticker* owner = nullptr;
        for (int i = 0; i < kCount; ++i) {
            Ticker& ticker = scene.CreateObject("ticker").AddComponent<Ticker>();
            if (!owner) owner = &ticker;
        }
        engine.RunFrame();
        for (int i = 0; i < kCount; ++i) owner->StartTask(Spin(&counters[static_cast<std::size_t>(i)]), "spin");
    }
    double Round() {
        return TimeMicroseconds([this] { engine.RunFrame(); });
    }
    ~EngineSide() { sink = sink + counters[0]; }

private:
    Engine engine;
    std::vector<long> counters;
};

// The baseline's loop, out of line at the start of a cache line: inlined, its place
// (and whether it straddles two lines) moved with the size of unrelated code in this
// file, and its time by a fifth (31 against 38 us here) from one build to the next.
__attribute__((noinline, aligned(64))) void CallEach(std::vector<std::function<void()>>& targets) {
    for (auto& target : targets) target();
}

// The baseline: the same number of calls through std::function.
class DirectSide {
public:
    DirectSide() : counters(2 * kCount, 0) {
        for (int i = 0; i < 2 * kCount; ++i) {
            long* counter = &counters[static_cast<std::size_t>(i)];
            targets.emplace_back([counter] { ++*counter; });
        }
    }
    double Round() {
        return TimeMicroseconds([this] { CallEach(targets); });
    }
    ~DirectSide() { sink = sink + counters[0]; }

private:
    std::vector<long> counters;
    std::vector<std::function<void()>> targets;
};

} // namespace

// Both sides are warmed first, then their rounds alternate, so neither profits from
// running first or from a clock that speeds up meanwhile.
int main() {
    EngineSide engine;
    DirectSide direct;
    for (int i = 0; i < kWarmup; ++i) {
        engine.Round();
        direct.Round();
    }
    // Each engine round is set against the baseline round next to it, so a burst of
    // load from elsewhere on the machine touches both sides of a ratio alike.
    std::vector<double> engineSamples, directSamples, ratios;
    for (int frame = 0; frame < kFrames; ++frame) {
        engineSamples.push_back(engine.Round());
        directSamples.push_back(direct.Round());
        ratios.push_back(engineSamples.back() / directSamples.back());
    }
    double frameCost = MedianMicroseconds(engineSamples);
    double directCost = MedianMicroseconds(directSamples);
    std::printf("frame with %d per-frame steps and %d next-frame tasks: %.1f us (median of %d)\n", kCount, kCount,
                frameCost, kFrames);
    std::printf("%d direct std::function calls: %.1f us\n", 2 * kCount, directCost);
    std::printf("ratio: %.2f (median of the paired rounds' ratios; goal: at most 1.5)\n", MedianMicroseconds(ratios));
    return 0;
}
