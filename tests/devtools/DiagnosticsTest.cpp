// The frame-time line (size, smoothing, builds), numbers in the user's locale, the
// one-instance base and the terminal launcher away from macOS.
#include "devtools/DebugProc.h"
#include "devtools/DebugUI_FPS.h"
#include "devtools/LogoController.h"
#include "devtools/Singleton.h"

#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

#include "library/LocaleText.h"
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Makes a locale current for one test and puts the old one back.
class LocaleScope {
public:
    // The initialiser reads the current locale before the body switches it, so the destructor has
    // the earlier name to put back. Scopes nest: an inner one ends by restoring the outer one's
    // locale.
    explicit LocaleScope(const char* name) : saved(LocaleText::CurrentLocale()) { LocaleText::SetLocale(name); }
    ~LocaleScope() { LocaleText::SetLocale(saved); }

private:
    std::string saved;
};

// Drives an engine by a manual clock, so a test chooses the exact frame duration instead of
// measuring one. The en_US scope is the first member and is therefore destroyed last, which keeps
// the expected decimal points independent of the machine's own locale.
class Diagnostics : public ::testing::Test {
protected:
    // May be called several times in one test. Each call tears down the previous engine, so
    // component references taken before it must not be used afterwards.
    void Build(int width, int height, double frameSeconds) {
        Dispose();
        auto manual = std::make_unique<ManualClock>(frameSeconds);
        // The raw pointer is taken before the move, because the engine owns the clock from the
        // next line on. It is good only as long as that engine.
        clock = manual.get();
        engine = std::make_unique<Engine>(std::move(manual));
        backend = std::make_unique<HeadlessBackend>(*engine, width, height);
    }
    ~Diagnostics() override { Dispose(); }
    // The backend goes before the engine it is installed in.
    void Dispose() {
        // Shutdown runs while the backend is still installed. On the first Build both pointers are
        // null and nothing happens here.
        if (engine) engine->Shutdown();
        backend.reset();
        engine.reset();
    }
    DebugUI_FPS& AddFps(bool anyBuild) {
        auto& fps = engine->GetScene().CreateObject("FPS").AddComponent<DebugUI_FPS>();
        fps.showInAnyBuild = anyBuild;
        return fps;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame();
    }

    LocaleScope english{"en_US"};
    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessBackend> backend;
};

} // namespace

// The rate is one over the duration: 0.02 s gives 50, 0.25 s gives 4, and 2 s gives 0.5, which
// must become 1 and not the even neighbour 0. For 12.3456 s the rate is about 0.08 and reads 0.
TEST(FrameTimeText, WritesTheLocalesSeparatorAndRoundsTheRateHalfAwayFromZero) {
    struct Case {
        const char* locale;
        float seconds;
        const char* expected;
    } cases[] = {
        {"en_US", 1.0f / 60, "16.7 ms (60 fps)"}, {"de_DE", 1.0f / 60, "16,7 ms (60 fps)"},
        {"fr_FR", 0.02f, "20,0 ms (50 fps)"},     {"en_US", 2.0f, "2000.0 ms (1 fps)"},      // 0.5 fps
        {"en_US", 0.25f, "250.0 ms (4 fps)"},     {"de_DE", 12.3456f, "12345,6 ms (0 fps)"}, // no grouping
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(DebugUI_FPS::Format(c.seconds), c.expected) << c.locale << " " << c.seconds;
    }
}

TEST_F(Diagnostics, FrameTimeLineIsTwoHundredthsOfTheScreenHigh) {
    for (int height : {1080, 1079, 720}) {
        Build(1920, height, 1.0 / 60);
        DebugUI_FPS& fps = AddFps(true);
        Frames(1);
        // Integer division drops the rest: 1080 gives 21 (from 21.6), 1079 also 21 (from 21.58)
        // and 720 gives 14 (from 14.4).
        int expected = height * 2 / 100;
        EXPECT_EQ(fps.style.fontSize, expected) << height;
        EXPECT_EQ(fps.rect, Rect(0, 0, 1920, static_cast<float>(expected))) << height;
        EXPECT_EQ(fps.style.alignment, TextAnchor::UpperLeft);
        EXPECT_EQ(fps.style.textColor, Color::White());
    }
}

// Each timed frame moves the shown value a tenth of the way to the real duration. At 20 ms the
// line passes through 0, 2 and 3.8 ms before it settles.
TEST_F(Diagnostics, FrameTimeSettlesOnTheSteadyFrameDuration) {
    struct Case {
        double seconds;
        const char* settled;
    } cases[] = {{1.0 / 60, "16.7 ms (60 fps)"}, {0.020, "20.0 ms (50 fps)"}};
    for (const Case& c : cases) {
        Build(1280, 720, c.seconds);
        DebugUI_FPS& fps = AddFps(true);
        Frames(1);
        EXPECT_EQ(fps.deltaTime, 0.0f) << "the loop's first frame has no duration";
        Frames(1);
        EXPECT_NEAR(fps.deltaTime, c.seconds * 0.1, 1e-6) << "the first timed frame reads a tenth of the real one";
        Frames(1);
        EXPECT_NEAR(fps.deltaTime, c.seconds * (1 - 0.9 * 0.9), 1e-6) << "then closes in by 0.9 per frame";
        // After 202 timed frames the remaining error is 0.9 to the power of 202, far below the one
        // decimal that is printed, so the text can be compared exactly.
        Frames(200);
        EXPECT_EQ(fps.output, c.settled);
        const GuiRecord* drawn = backend->Gui().Find(GuiControl::Label, c.settled);
        ASSERT_NE(drawn, nullptr) << "the line is drawn in the GUI pass";
        ASSERT_TRUE(drawn->style.has_value());
        EXPECT_EQ(drawn->style->fontSize, 14);
        EXPECT_EQ(drawn->rect, fps.rect);
    }
}

TEST_F(Diagnostics, FrameTimeLineMeasuresAndDrawsOnlyInDebugBuildsUnlessAskedFor) {
    Build(1280, 720, 1.0 / 60);
    // With showInAnyBuild off the build type decides, so only one of the two branches below runs
    // in a given build.
    DebugUI_FPS& fps = AddFps(false);
    Frames(3);
    if (Platform::IsDebugBuild()) {
        EXPECT_FALSE(fps.output.empty());
        // Three frames were run but one label is expected: the recorder answers for a single pass
        // and does not add up earlier ones.
        EXPECT_EQ(backend->Gui().Find(GuiControl::Label).size(), 1u);
    } else {
        EXPECT_TRUE(fps.output.empty()) << "a release build neither measures";
        EXPECT_EQ(fps.deltaTime, 0.0f);
        EXPECT_TRUE(backend->Gui().Find(GuiControl::Label).empty()) << "nor draws";
    }
}

namespace {
class OneOnly : public Singleton<OneOnly> {};
} // namespace

TEST_F(Diagnostics, SingletonFindsTheActiveInstanceAndRefusesASecondRegistration) {
    LogCapture log;
    Build(1280, 720, 1.0 / 60);
    EXPECT_EQ(OneOnly::Instance(), nullptr);
    // Set inactive before the component is added, so this instance is never on an active object.
    // It stays in the scene to the end and must not be picked even when the first instance is
    // destroyed.
    SceneObject& hidden = engine->GetScene().CreateObject("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<OneOnly>();
    EXPECT_EQ(OneOnly::Instance(), nullptr) << "an inactive object's instance is not found";
    OneOnly& first = engine->GetScene().CreateObject("First").AddComponent<OneOnly>();
    OneOnly& second = engine->GetScene().CreateObject("Second").AddComponent<OneOnly>();
    EXPECT_EQ(OneOnly::Instance(), &first);
    // Adding the second component is accepted; it is the explicit registration that is refused,
    // because another instance already holds the place. The count of exactly one error below shows
    // that the adding itself reported nothing.
    EXPECT_FALSE(OneOnly::Init(&second));
    EXPECT_EQ(log.Count(LogLevel::Error, "[Singleton] Cannot create a second instance!"), 1);
    EXPECT_EQ(OneOnly::Instance(), &first) << "the first stays";
    // From here on the reference to the first instance is dead. The next lookup has to find a
    // replacement by itself, as the second one's registration was refused earlier.
    engine->GetScene().DestroyImmediate(first.Object());
    EXPECT_EQ(OneOnly::Instance(), &second) << "a destroyed instance reads as absent, never dangles";
    EXPECT_TRUE(engine->GetScene().CreateObject("Logo").AddComponent<LogoController>().IsEnabled());
}

TEST_F(Diagnostics, TerminalLauncherAwayFromMacOsLogsTheFailedStartOnly) {
    LogCapture log;
    Build(1280, 720, 1.0 / 60);
    engine->GetScene().CreateObject("Proc").AddComponent<DebugProc>();
    // Two frames with one expected error show that the start is tried once and not again on every
    // frame. The last check then rules out any other log line.
    Frames(2);
    ASSERT_EQ(log.Count(LogLevel::Error, "DebugProc: cannot start /Applications/Utilities/Terminal.app"), 1)
        << log.Joined();
    EXPECT_EQ(log.Lines().size(), 1u);
}
