// An account of 100,000 courses signs in against the reference service, headless,
// with the client's screens: the grid shows its first page, and no frame of the main
// thread on the way takes over 50 ms of its time (the reply is mapped and merged on
// a worker). The frames are measured in the main thread's own CPU time, as the
// engine's frame costs measure them, so the bound holds on a loaded machine too.
// The time from sign-in to grid on the wall clock is printed, not bounded: the
// frames here run back to back (the manual clock), and the machine's load decides
// how fast the worker goes.
#include "app/LibraryScreens.h"
#include "platform/core/FrameCosts.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/EventSystem.h"
#include "tests/service/ServiceFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace OVRA;

namespace {

constexpr int kCourses = 100000;
#ifdef OVRA_SANITIZED
// The sanitizers make every step several times dearer; the freeze bound scales.
constexpr double kSlowdown = 4;
#else
constexpr double kSlowdown = 1;
#endif
constexpr double kFrameBoundMs = 50 * kSlowdown;

} // namespace

class LargeAccountTest : public ServiceFixture {
protected:
    // One frame, its main-thread time kept.
    void Frame() {
        const double before = FrameCosts::ThreadMicroseconds();
        engine->RunFrame();
        const double spent = (FrameCosts::ThreadMicroseconds() - before) / 1000;
        longestFrameMs = std::max(longestFrameMs, spent);
    }

    double longestFrameMs = 0;
};

TEST_F(LargeAccountTest, OneHundredThousandCoursesReachTheGridWithoutAFrameOverFiftyMilliseconds) {
    std::vector<CatalogueCourseSpec> courses;
    courses.reserve(kCourses);
    for (int i = 0; i < kCourses; ++i) courses.push_back({"course-" + std::to_string(i), "", i + 1, 0});
    StartService(courses);
    auto backend = std::make_unique<HeadlessBackend>(*engine);
    engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    LibraryScreens screens = LibraryScreens::Build(engine->GetScene(), layer, {service.BaseUrl(), "notice", ""});
    ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected() && !screens.library->IsGenerating(); }, "the start"));
    Frames(10);
    log.Clear();

    layer.SubmitCredentials(kCatalogueUser.email, kCatalogueUser.password);
    const auto signedInAt = std::chrono::steady_clock::now();
    const auto deadline = signedInAt + std::chrono::seconds(120);
    auto shown = [&] {
        return layer.IsSignedIn() && layer.availableLessons.size() == static_cast<std::size_t>(kCourses) &&
               !screens.library->IsGenerating() && log.Contains("Library: the page is shown (tiles: 24)");
    };
    while (!shown() && std::chrono::steady_clock::now() < deadline) Frame();
    ASSERT_TRUE(shown()) << "the first page of the account's courses is not shown after 120 s";
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signedInAt).count();
    RecordProperty("wall_ms", static_cast<int>(wallMs));
    std::printf("sign-in to grid: %.0f ms on the wall clock; longest frame %.1f ms of the main thread\n", wallMs,
                longestFrameMs);
    EXPECT_LT(longestFrameMs, kFrameBoundMs) << "a frame of the main thread";
    // The first page is the account's newest courses, as the grid sorts them.
    ASSERT_FALSE(screens.library->valid.empty());
    EXPECT_EQ(screens.library->valid.front()->safetitle, "course-" + std::to_string(kCourses - 1));
}
