/*
 * Sums the cost of each frame part and of the steps of each component type over many frames, then
 * logs the means and starts again from zero. BeginFrame sets the first mark, each Mark charges the
 * time since the previous one to its part, and EndFrame counts the frame and reports when enough
 * have passed. These calls must come from one thread, since the part clock counts only the calling
 * thread's CPU time.
 */
#include "platform/core/FrameCosts.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {
// Indexed by Part, so the order here must follow the enum.
constexpr const char* kPartNames[FrameCosts::kParts] = {
    "wait",      "input",   "completions and hooks", "creation", "steps", "tasks", "late steps", "rendering",
    "GUI steps", "drawing", "end of frame"};

std::string TypeName(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    // The demangler allocates its result with malloc, hence the release through free; if it fails,
    // the raw name is returned.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name) return name.get();
#endif
    return type.name();
}

std::string Microseconds(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
} // namespace

bool FrameCosts::On() {
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool kOn = [] {
        const char* value = std::getenv("OVRA_FRAME_COSTS");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return kOn;
}

int FrameCosts::ReportFrames() {
    static const int kFrames = [] {
        const char* value = std::getenv("OVRA_FRAME_COSTS");
        int asked = value ? std::atoi(value) : 0;
        // A value of 1 turns the costs on but is below 60, so it reports every 600 frames, while
        // 120 reports every 120.
        return asked >= 60 ? asked : kReportFrames;
    }();
    return kFrames;
}

double FrameCosts::ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double FrameCosts::WallMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The cost of one step clock read, the least of a few hundred back to back.
double FrameCosts::ClockReadCost() {
    static const double kCost = [] {
        double least = 1e9;
        for (int i = 0; i < 400; ++i) {
            double a = WallMicroseconds(), b = WallMicroseconds();
            // An interruption can only lengthen a reading, so the least one is closest to the true
            // cost.
            least = std::min(least, b - a);
        }
        return least;
    }();
    return kCost;
}

void FrameCosts::BeginFrame() { last = ThreadMicroseconds(); }

void FrameCosts::Mark(Part part) {
    double now = ThreadMicroseconds();
    parts[part] += now - last;
    last = now;
}

void FrameCosts::EndFrame() {
    if (++frames >= ReportFrames()) Report();
}

void FrameCosts::AddStep(bool late, const std::type_info& type, double microseconds) {
    StepSum& sum = (late ? lateSteps : steps)[&type];
    // A step shorter than the measured clock cost would come out negative, so it counts as zero.
    sum.microseconds += std::max(0.0, microseconds - ClockReadCost());
    ++sum.calls;
}

std::string FrameCosts::Costliest(const std::unordered_map<const std::type_info*, StepSum>& table, int frames) {
    std::vector<std::pair<const std::type_info*, StepSum>> rows(table.begin(), table.end());
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second.microseconds > b.second.microseconds; });
    std::string text;
    for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
        const auto& [type, sum] = rows[i];
        text += (i ? ", " : "") + TypeName(*type) + " " + Microseconds(sum.microseconds / frames);
        // The time shown is per frame, not per call. The count is rounded to the nearest whole:
        // 1500 calls in 600 frames give (1500 + 300) / 600 = 3.
        if (sum.calls > frames) text += " (" + std::to_string((sum.calls + frames / 2) / frames) + " each frame)";
    }
    return text.empty() ? "none" : text;
}

void FrameCosts::Report() {
    double total = 0;
    std::string line = "Frame costs, us per frame over " + std::to_string(frames) + " frames:";
    for (int i = 0; i < kParts; ++i) {
        line += std::string(i ? ", " : " ") + kPartNames[i] + " " + Microseconds(parts[i] / frames);
        total += parts[i];
        parts[i] = 0;
    }
    // Step sums stay out of the total because the parts already contain that time.
    line += "; total " + Microseconds(total / frames);
    Log::Info(line);
    Log::Info("Frame costs, steps (net of " + Microseconds(ClockReadCost(), 2) +
              " us a clock read): " + Costliest(steps, frames) + "; late steps: " + Costliest(lateSteps, frames));
    steps.clear();
    lateSteps.clear();
    // Cleared last, since the means above divide by it.
    frames = 0;
}
