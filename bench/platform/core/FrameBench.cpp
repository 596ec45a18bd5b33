// The cost of one frame with 10,000 components' per-frame steps and 10,000 frame
// tasks waiting for the next frame, against calling 20,000 std::function targets
// directly in the same run. Prints both per-frame costs and their ratio.
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Waits.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Count = 10000;
constexpr int Frames = 300;

volatile long sink = 0;

class Ticker : public Component {
public:
    long ticks = 0;
    void OnUpdate() override { ++ticks; }
};

Task Spin(long* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}

using Clock = std::chrono::steady_clock;

double MedianMicroseconds(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double MeasureEngineFrame() {
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    Scene& scene = engine.GetScene();
    std::vector<long> counters(Count, 0);
    Ticker* owner = nullptr;
    for (int i = 0; i < Count; ++i) {
        Ticker& ticker = scene.CreateObject("ticker").AddComponent<Ticker>();
        if (!owner) owner = &ticker;
    }
    engine.RunFrame();
    for (int i = 0; i < Count; ++i) owner->StartTask(Spin(&counters[static_cast<std::size_t>(i)]), "spin");
    std::vector<double> samples;
    for (int frame = 0; frame < Frames; ++frame) {
        auto start = Clock::now();
        engine.RunFrame();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    sink = sink + counters[0];
    return MedianMicroseconds(samples);
}

double MeasureDirectCalls() {
    std::vector<long> counters(2 * Count, 0);
    std::vector<std::function<void()>> targets;
    for (int i = 0; i < 2 * Count; ++i) {
        long* counter = &counters[static_cast<std::size_t>(i)];
        targets.emplace_back([counter] { ++*counter; });
    }
    std::vector<double> samples;
    for (int frame = 0; frame < Frames; ++frame) {
        auto start = Clock::now();
        for (auto& target : targets) target();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    sink = sink + counters[0];
    return MedianMicroseconds(samples);
}

} // namespace

int main() {
    double direct = MeasureDirectCalls();
    double frame = MeasureEngineFrame();
    std::printf("frame with %d per-frame steps and %d next-frame tasks: %.1f us (median of %d)\n", Count, Count, frame,
                Frames);
    std::printf("%d direct std::function calls: %.1f us\n", 2 * Count, direct);
    std::printf("ratio: %.2f (goal: at most 3)\n", frame / direct);
    return 0;
}
