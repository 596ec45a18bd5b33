// What each part of a frame costs, for finding where an idle or a busy frame goes.
// Off unless the environment variable OVRA_FRAME_COSTS is set (to anything but 0);
// then every N frames (its value when that is 60 or more, else kReportFrames) two
// log lines give the mean per frame, in
// microseconds, of each part of the frame (the main thread's CPU time: the sleep to
// the next frame counts only for what going to sleep and waking costs) and of the
// costliest per-frame and late steps by component type (the wall clock, which reads
// for a fraction of the thread clock's price: a step is rarely preempted). A step's
// time is net of what reading the clock costs (measured once); a part's time includes
// the steps' clock reads. Off, it costs a test per part. Each engine keeps its own.
#pragma once

#include <string>
#include <typeinfo>
#include <unordered_map>

class FrameCosts {
public:
    enum Part {
        Wait,
        Input,
        Completions,
        Creation,
        Steps,
        Tasks,
        LateSteps,
        Rendering,
        Gui,
        Drawing,
        EndOfFrame,
        kParts
    };
    static constexpr int kReportFrames = 600;

    static bool On();
    static int ReportFrames();

    void BeginFrame();
    // The part that ends now: the time since the last mark (or the frame's start).
    void Mark(Part part);
    void EndFrame();
    // The time of one step of a component of that type, added to the frame's table.
    void AddStep(bool late, const std::type_info& type, double microseconds);
    static double ThreadMicroseconds();
    static double WallMicroseconds();

private:
    struct StepSum {
        double microseconds = 0;
        long calls = 0;
    };
    void Report();
    static std::string Costliest(const std::unordered_map<const std::type_info*, StepSum>& table, int frames);

    static double ClockReadCost();

    double parts[kParts] = {};
    double last = 0;
    int frames = 0;
    std::unordered_map<const std::type_info*, StepSum> steps;
    std::unordered_map<const std::type_info*, StepSum> lateSteps;
};
