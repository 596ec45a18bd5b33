#include "platform/core/FrameCosts.h"
#include "platform/core/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>

namespace frame_costs_test {
struct Menu {};
struct Ring {};
} // namespace frame_costs_test

// One report after a report's worth of frames: every part, the steps by readable
// type name with the costliest first, and a type stepped twice a frame says so.
TEST(FrameCosts, ReportsPartsAndTheCostliestStepsByTypeAfterAReportsFrames) {
    LogCapture log;
    FrameCosts costs;
    for (int frame = 0; frame < FrameCosts::ReportFrames(); ++frame) {
        costs.BeginFrame();
        costs.Mark(FrameCosts::Wait);
        costs.AddStep(false, typeid(frame_costs_test::Menu), 50);
        costs.AddStep(false, typeid(frame_costs_test::Ring), 10);
        costs.AddStep(false, typeid(frame_costs_test::Ring), 10);
        costs.AddStep(true, typeid(frame_costs_test::Ring), 5);
        costs.Mark(FrameCosts::Steps);
        EXPECT_EQ(log.Count("Frame costs"), 0) << "reported early, at frame " << frame;
        costs.EndFrame();
    }
    ASSERT_EQ(log.Count("Frame costs, us per frame over " + std::to_string(FrameCosts::ReportFrames()) + " frames"), 1);
    std::string all = log.Joined();
    for (const char* part : {"wait ", "input ", "steps ", "late steps ", "rendering ", "drawing ", "; total "})
        EXPECT_NE(all.find(part), std::string::npos) << part;
    // Net of the clock's own cost, which is well under a microsecond a read (at most
    // the values given).
    EXPECT_TRUE(log.Matches(
        std::regex(R"(steps \(net of [0-9.]+ us a clock read\): frame_costs_test::Menu (4[5-9]|50)\.[0-9], )"
                   R"(frame_costs_test::Ring (1[5-9]|20)\.[0-9] \(2 each frame\); )"
                   R"(late steps: frame_costs_test::Ring [0-5]\.[0-9]$)")))
        << all;

    // The sums start again after a report.
    for (int frame = 0; frame < FrameCosts::ReportFrames(); ++frame) costs.EndFrame();
    EXPECT_EQ(log.Count("Frame costs, steps"), 2);
    EXPECT_NE(log.Lines().back().text.find("steps (net of"), std::string::npos);
    EXPECT_NE(log.Lines().back().text.find(": none; late steps: none"), std::string::npos) << log.Lines().back().text;
}
