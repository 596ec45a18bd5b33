// The player screen as the client builds it (PlayerScreen and the key help), headless,
// playing a real 40 s lesson: every key of the player's table as a row of one table
// (from a known position, with the controls hidden or shown as the row needs), the
// volume slider and the mute button, the key help over the player, and the volume
// and mute kept in a real preference file across a restart.
#include "app/KeyHelp.h"
#include "app/LibraryScreens.h"
#include "app/PlayerScreen.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/input/TextEntryFocus.h"
#include "platform/media/AudioSource.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ModalOverlay.h"
#include "service/OVRA_ServiceLayer.h"
#include "settings/AppSettings.h"
#include "tests/TempFolder.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {
// Names the course folder and the lesson file's prefix, and serves as the lesson's safetitle: the
// clip lands in keys/keys_1.ovra, and the 1 is the lesson number Play asks for.
constexpr const char* kCourse = "keys";
// Seconds. With 30 frames a second, 20 s is frame 600, the middle of the clip, so jumps of up to
// 10 s either way stay clear of both ends.
constexpr double kLength = 40;

// Fixture that lays out a temporary data folder once per test. The tests call Start themselves,
// because the restart test needs Stop and a second Start over the same folder; the accessors and
// key helpers below are valid only between the two.
class PlayerKeys : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformFolders folders;
        folders.persistentData = root.Path();
        Platform::Configure(folders);
        std::filesystem::create_directories(root / kCourse);
        ASSERT_TRUE(TestClips::CopyTo(TestClips::Small(int(kLength), 30),
                                      root / (std::string(kCourse) + "/" + kCourse + "_1.ovra")));
        data->safetitle = kCourse;
        // The input feed is reached through a static call and outlives a test, so a key left down
        // by one test would still be held in the next.
        Input::Feed().Reset();
    }
    void TearDown() override {
        // Stop comes first so that the shutdown and the saving of preferences happen while the
        // platform folders are still configured. It does nothing if a test has already stopped or
        // never started.
        Stop();
        Platform::Configure({});
    }

    // The client's player screen and key help over an event system; the service
    // layer is only the player's hand-over point, so it never starts.
    void Start() {
        // The store is loaded and installed before the screen is built, so that the player can
        // take its volume and mute from the file. The restart test reads them directly after
        // Start.
        store = std::make_unique<PreferenceStore>(root / "prefs.json");
        store->Load();
        // Installed unowned: the registry doesn't delete the store, so the handle must be reset
        // before the store goes.
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(store.get());
        // Each engine frame advances time by 1/60 s whatever the real speed of the machine, which
        // lets the helpers count time in frames.
        auto manual = std::make_unique<ManualClock>(1.0 / 60.0);
        clock = manual.get();
        engine = std::make_unique<Engine>(std::move(manual));
        backend = std::make_unique<HeadlessBackend>(*engine);
        Scene& scene = engine->GetScene();
        events = &scene.CreateObject("EventSystem").AddComponent<EventSystem>();
        SceneObject& service = scene.CreateObject("Service");
        // Switched off before the component is added; the other way round the layer could come to
        // life on being added.
        service.SetActive(false);
        OVRA::OVRA_ServiceLayer& layer = service.AddComponent<OVRA::OVRA_ServiceLayer>();
        LibraryScreens noMenus;
        screen = PlayerScreen::Build(scene, layer, noMenus, [this] { ++fullScreenToggles; });
        help = &KeyHelp::Build(scene);
        settings = &scene.CreateObject("Settings").AddComponent<AppSettings>();
        // Set before the first frame, so the sequence already has its settings when it first runs.
        Sequence().settings = settings;
        engine->RunFrame();
    }
    // Safe to call twice: the engine pointer tells whether anything is running. The order matters:
    // preferences are saved while the store is still installed, the backend goes before the engine
    // it was built on, and the handle before the store it points to.
    void Stop() {
        if (!engine) return;
        engine->Shutdown();
        Preferences::Save(); // as the client does at quit
        backend.reset();
        engine.reset();
        preferencesHandle.Reset();
        store.reset();
    }
    // Starts lesson 1 and waits for a picture as well as for playback, since seeks and frame steps
    // are judged by the current frame. A failed ASSERT here only leaves this helper; the caller
    // goes on unless it checks HasFatalFailure.
    void Play() {
        screen.sequence->PlayLesson(data, 1, true);
        ASSERT_TRUE(StepUntil([this] { return Player().IsPlaying() && Player().currentFrame; }));
    }

    VideoPlayer& Player() { return *screen.player.Get(); }
    VideoSequence& Sequence() { return *screen.sequence.Get(); }
    AudioSource& Source() { return *Player().GetTargetAudioSource(0); }
    std::string Note() { return Sequence().speedLabel->GetText(); }
    bool NoteShown() { return Sequence().notePanel->ActiveSelf(); }
    bool ControlsShown() { return Sequence().videoUIGroup->Object().ActiveSelf(); }
    SceneObject* Focus() { return events->CurrentSelectedSceneObject(); }
    SceneObject& TimeSlider() { return Sequence().timeSlider->Object(); }

    void Step() { StepWithVideo(*engine, screen.player.Get()); }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    bool StepUntil(const std::function<bool()>& condition) {
        return StepWithVideoUntil(*engine, screen.player.Get(), condition);
    }
    // One press: down for a frame, up in the next; `modifier` goes down a frame
    // before, as fingers do, and up with the key.
    void Press(const std::string& key, const char* modifier = nullptr) {
        if (modifier) {
            Input::Feed().KeyDown(modifier);
            Step();
        }
        Input::Feed().KeyDown(key);
        Step();
        Input::Feed().KeyUp(key);
        if (modifier) Input::Feed().KeyUp(modifier);
        Step();
    }
    // Leaves the key down on return, so it must be paired with Release, or the key stays held for
    // whatever the test does next.
    void Hold(const std::string& key, int frames) {
        Input::Feed().KeyDown(key);
        Steps(frames);
    }
    void Release(const std::string& key) {
        Input::Feed().KeyUp(key);
        Step();
    }
    // Sends a typed character, not a key press. The question mark is read as text because the key
    // that makes it differs between keyboard layouts.
    void Type(const std::string& text) {
        Input::Feed().TextInput(text);
        Step();
    }
    // Negative notches turn the volume down, positive ones up; there is no sideways scroll.
    void Wheel(float notches) {
        Input::Feed().MouseWheel({0, notches});
        Step();
    }
    // Paused at `seconds` with that picture shown.
    void PausedAt(double seconds) {
        // TogglePause would start a paused video, so it's called only while playing. This makes
        // the helper usable from either state.
        if (Player().IsPlaying()) Sequence().TogglePause();
        Player().SetTime(seconds);
        // The new time alone isn't enough, as the old picture can still be showing. The 0.04 s
        // tolerance is a little more than one frame at 30 a second (0.033 s).
        ASSERT_TRUE(
            StepUntil([&] { return Player().currentFrame && std::abs(Player().currentFrame->time - seconds) < 0.04; }));
    }
    // No input for the controls' two seconds and a little.
    void HideControls() {
        // 130 frames of 1/60 s are about 2.17 s, just past the two seconds.
        Steps(130);
        ASSERT_FALSE(ControlsShown());
    }
    // A modifier key shows them without doing anything else.
    void ShowControls() {
        Press("left ctrl");
        ASSERT_TRUE(ControlsShown());
    }
    // Waits for the position to arrive, since a seek may take several frames. The wait also ends
    // if the player is no longer prepared, and the EXPECT then reports the position instead of the
    // wait running on.
    void Near(double seconds) {
        ASSERT_TRUE(StepUntil([&] { return !Player().IsPrepared() || std::abs(Player().GetTime() - seconds) < 0.05; }));
        EXPECT_NEAR(Player().GetTime(), seconds, 0.05);
    }

    TempFolder root;
    std::shared_ptr<OVRA::LessonData> data = std::make_shared<OVRA::LessonData>();
    std::unique_ptr<PreferenceStore> store;
    ServiceHandle preferencesHandle;
    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessBackend> backend;
    EventSystem* events = nullptr;
    PlayerScreen screen;
    KeyHelp* help = nullptr;
    AppSettings* settings = nullptr;
    // Counts calls of the full-screen callback handed to the player. It isn't reset by Start, so
    // it runs over the whole test.
    int fullScreenToggles = 0;
};

// The rows run in order on one player and share its state. Rows with an empty arrange rely on what
// the row before left behind, so moving, adding or removing one can break its neighbours.
TEST_F(PlayerKeys, EveryKeyOfThePlayersTableDoesWhatTheTableSays) {
    Start();
    Play();
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"Right, controls hidden: 5 s on, the focus to the time slider", [&] { PausedAt(20), HideControls(); },
         [&] { Press("right"); },
         [&] {
             Near(25);
             EXPECT_EQ(Note(), "+5 s");
             EXPECT_TRUE(NoteShown());
             EXPECT_EQ(Focus(), &TimeSlider());
             EXPECT_TRUE(ControlsShown()) << "a key shows the controls";
         }},
        {"Left, controls hidden: 5 s back", [&] { PausedAt(20), HideControls(); }, [&] { Press("left"); },
         [&] {
             Near(15);
             EXPECT_EQ(Note(), "-5 s");
         }},
        {"Shift+Right, controls hidden: 30 s on", [&] { PausedAt(5), HideControls(); },
         [&] { Press("right", "left shift"); },
         [&] {
             Near(35);
             EXPECT_EQ(Note(), "+30 s");
         }},
        {"Shift+Left, controls hidden: 30 s back, not before the start", [&] { PausedAt(20), HideControls(); },
         [&] { Press("left", "right shift"); },
         [&] {
             // 20 - 30 would be -10, so the position stops at 0. The note still names the full
             // step, not the 20 s really moved.
             Near(0);
             EXPECT_EQ(Note(), "-30 s");
         }},
        {"Right, controls shown: the focus moves, the video stays",
         [&] {
             PausedAt(20);
             ShowControls();
             // Focus is placed on the play button so that the arrow has somewhere to move from;
             // with the controls shown it's navigation and must not seek.
             events->SetSelectedSceneObject(&Sequence().playButton->Object());
         },
         [&] { Press("right"); },
         [&] {
             Near(20);
             EXPECT_NE(Focus(), &Sequence().playButton->Object());
         }},
        {"Right on the focused time slider: 5 s on",
         [&] {
             PausedAt(20);
             ShowControls();
             // The same key with the controls shown, but now the focused slider takes it as a seek
             // and keeps the focus.
             events->SetSelectedSceneObject(&TimeSlider());
         },
         [&] { Press("right"); },
         [&] {
             Near(25);
             EXPECT_EQ(Note(), "+5 s");
             EXPECT_EQ(Focus(), &TimeSlider());
         }},
        {"Shift+Left on the focused time slider: 30 s back",
         [&] {
             PausedAt(35);
             ShowControls();
             events->SetSelectedSceneObject(&TimeSlider());
         },
         [&] { Press("left", "left shift"); }, [&] { Near(5); }},
        {"PageUp: 10 s on", [&] { PausedAt(20); }, [&] { Press("page up"); },
         [&] {
             Near(30);
             EXPECT_EQ(Note(), "+10 s");
         }},
        {"PageDown: 10 s back", [&] { PausedAt(20); }, [&] { Press("page down"); },
         [&] {
             Near(10);
             EXPECT_EQ(Note(), "-10 s");
         }},
        {"Home: the start", [&] { PausedAt(20); }, [&] { Press("home"); }, [&] { Near(0); }},
        {"End: the last 5 s", [&] { PausedAt(3); }, [&] { Press("end"); }, [&] { Near(kLength - 5); }},
        {"Period, paused: one frame on", [&] { PausedAt(20); }, [&] { Press("."); },
         [&] {
             // 20 s at 30 frames a second is frame 600, so one step on is 601, and the comma row
             // expects 599.
             ASSERT_TRUE(StepUntil([&] { return Player().GetFrame() == 601; }));
             EXPECT_FALSE(Player().IsPlaying());
         }},
        {"Comma, paused: one frame back", [&] { PausedAt(20); }, [&] { Press(","); },
         [&] { ASSERT_TRUE(StepUntil([&] { return Player().GetFrame() == 599; })); }},
        {"Comma, playing: no step", [&] { PausedAt(20), Sequence().TogglePause(), Step(); }, [&] { Press(","); },
         [&] {
             EXPECT_TRUE(Player().IsPlaying());
             // A step back would have paused or gone below 20 s; still playing and past 20 shows
             // that the key was ignored.
             EXPECT_GT(Player().GetTime(), 20.0);
         }},
        {"Space: pause and play", [&] { PausedAt(20); }, [&] { Press("space"); },
         [&] { EXPECT_TRUE(Player().IsPlaying()); }},
        {"[: one speed step down", [&] { PausedAt(20); }, [&] { Press("["); },
         [&] {
             // One step is 0.25, from 1.0 down to 0.75. The speed is left there on purpose for the
             // next row.
             EXPECT_FLOAT_EQ(Player().PlaybackSpeed(), 0.75f);
             EXPECT_EQ(Note(), "Speed 0.75x");
         }},
        {"]: one speed step up", [&] {}, [&] { Press("]"), Press("]"); },
         [&] {
             // Two presses from the 0.75 left by the row before: 0.75, 1.0, 1.25. The closing
             // press of [ brings back 1.0, which the L row expects after its release.
             EXPECT_FLOAT_EQ(Player().PlaybackSpeed(), 1.25f);
             EXPECT_EQ(Note(), "Speed 1.25x");
             Press("[");
         }},
        {"L held: faster while held", [&] { PausedAt(20), Sequence().TogglePause(); }, [&] { Hold("l", 3); },
         [&] {
             EXPECT_FLOAT_EQ(Player().PlaybackSpeed(), 2.0f);
             // The key is still down from the act, so the doubled speed is read first and the
             // normal speed only after letting go.
             Release("l");
             EXPECT_FLOAT_EQ(Player().PlaybackSpeed(), 1.0f);
         }},
        {"J held: pauses and steps back, plays on when let go", [&] { PausedAt(20), Sequence().TogglePause(); },
         [&] { Hold("j", 10); },
         [&] {
             // After ten held frames the video counts as paused while its time runs backwards; the
             // release must resume it without another key.
             EXPECT_FALSE(Player().IsPlaying());
             EXPECT_LT(Player().GetTime(), 20.0);
             Release("j");
             EXPECT_TRUE(Player().IsPlaying());
         }},
        {"9: volume 5 % down", [&] {}, [&] { Press("9"); },
         [&] {
             // A fresh folder has no saved volume, so it starts at 100 %. Note, audio source and
             // slider must agree; the 95 % is the next row's starting point.
             EXPECT_EQ(Note(), "Volume 95 %");
             EXPECT_FLOAT_EQ(Source().volume, 0.95f);
             EXPECT_FLOAT_EQ(Sequence().volumeSlider->Value(), 0.95f);
         }},
        {"0: volume 5 % up, no further than 100 %", [&] {}, [&] { Press("0"), Press("0"); },
         [&] {
             // From 95 % the first press reaches 100 % and the second must change nothing.
             EXPECT_EQ(Note(), "Volume 100 %");
             EXPECT_FLOAT_EQ(Source().volume, 1.0f);
         }},
        {"Wheel down, then up: 5 % a notch", [&] {}, [&] { Wheel(-1), Wheel(-1); },
         [&] {
             // 100, 95, 90 for two notches down, then 95 for one up. The last press of 0 restores
             // 100 %, which the F1 row checks for.
             EXPECT_EQ(Note(), "Volume 90 %");
             Wheel(1);
             EXPECT_EQ(Note(), "Volume 95 %");
             Press("0");
         }},
        {"M: sound off, the icon says so; M again: on", [&] {}, [&] { Press("m"); },
         [&] {
             EXPECT_EQ(Note(), "Muted");
             EXPECT_TRUE(Source().mute);
             EXPECT_EQ(Sequence().muteIcon->sprite, Sequence().mutedSprite);
             Press("m");
             EXPECT_FALSE(Source().mute);
             EXPECT_EQ(Sequence().muteIcon->sprite, Sequence().soundSprite);
         }},
        {"F: full screen", [&] {}, [&] { Press("f"); }, [&] { EXPECT_EQ(fullScreenToggles, 1); }},
        {"? typed: the key help opens over the player; ? closes it", [&] {}, [&] { Type("?"); },
         [&] {
             EXPECT_TRUE(help->IsOpen());
             EXPECT_TRUE(help->panel->ActiveSelf());
             EXPECT_TRUE(ModalOverlay::IsOpen());
             Type("?");
             EXPECT_FALSE(help->IsOpen());
         }},
        {"F1: the key help; Escape closes it and leaves the player open", [&] {}, [&] { Press("f1"); },
         [&] {
             ASSERT_TRUE(help->IsOpen());
             Press("9"); // the player's keys wait while the help is open
             EXPECT_FLOAT_EQ(Source().volume, 1.0f);
             Press("escape");
             // Twenty frames give Escape time to show up in the player too, had the help let it
             // through.
             Steps(20);
             EXPECT_FALSE(help->IsOpen());
             EXPECT_TRUE(Sequence().isPlaying);
             EXPECT_TRUE(Sequence().videoCanvas->ActiveSelf());
         }},
        {"Escape: closes the player", [&] {}, [&] { Press("escape"); },
         [&] {
             // Closing may take some frames, hence the wait. This row must stay last, as it ends
             // the lesson the others use.
             ASSERT_TRUE(StepUntil([&] { return !Sequence().isPlaying; }));
             EXPECT_FALSE(Sequence().videoCanvas->ActiveSelf());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        // An ASSERT inside a helper or a row's function only leaves that function. Without this
        // check the loop would act on a player that never reached its starting position, and the
        // later rows would fail for the wrong reason.
        if (HasFatalFailure()) return;
        row.act();
        row.check();
        if (HasFatalFailure()) return;
    }
}

TEST_F(PlayerKeys, TheVolumeSliderAndTheMuteButtonSetTheSound) {
    Start();
    Play();
    Slider& slider = *Sequence().volumeSlider.Get();
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    // Works the button directly through the event system, with no pointer position involved.
    EventSystem::PressNow(Sequence().muteButton->Object());
    Step();
    EXPECT_TRUE(Source().mute);
    EXPECT_EQ(Note(), "Muted");
    slider.SetValue(0.4f); // a drag: the chosen volume, heard again
    Step();
    EXPECT_FALSE(Source().mute);
    EXPECT_FLOAT_EQ(Source().volume, 0.4f);
    EXPECT_EQ(Note(), "Volume 40 %");
    // The focused slider moves 5 % a key.
    events->SetSelectedSceneObject(&slider.Object());
    // From 0.40 to 0.45. The focused slider takes the arrow, so it changes the volume instead of
    // seeking.
    Press("right");
    EXPECT_FLOAT_EQ(Source().volume, 0.45f);
}

TEST_F(PlayerKeys, VolumeAndMuteAreKeptAcrossARestart) {
    Start();
    Play();
    // Three steps of 5 % take 100 to 85, which the file holds as a whole percentage, not as 0.85.
    for (int i = 0; i < 3; ++i) Press("9");
    Press("m");
    Stop();

    std::ifstream file(root / "prefs.json");
    std::stringstream text;
    text << file.rdbuf();
    // The match is on the exact text, including the space after the colon, so a change in how the
    // store formats its file fails here. The whole file is printed on failure.
    EXPECT_NE(text.str().find("\"PlayerVolume\": 85"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"PlayerMuted\": 1"), std::string::npos) << text.str();

    Start();
    // Checked before a lesson plays: the saved sound must be in place from the start, on the
    // source, the slider and the icon alike.
    EXPECT_FLOAT_EQ(Source().volume, 0.85f);
    EXPECT_TRUE(Source().mute);
    EXPECT_FLOAT_EQ(Sequence().volumeSlider->Value(), 0.85f);
    EXPECT_EQ(Sequence().muteIcon->sprite, Sequence().mutedSprite);
    Play();
    EXPECT_FALSE(Player().IsSoundAudible());
    // Unmuting must bring back the 85 % kept beside the mute, not full volume.
    Press("m");
    EXPECT_EQ(Note(), "Volume 85 %");
}

TEST_F(PlayerKeys, EachVideoStartsWithTheHardwareDecodingSettingOfTheMoment) {
    Start();
    // Option 1 is Off and option 0 is Auto, as the checks below show. The option is set before
    // Play because the player takes it over when a video starts.
    settings->SetOption(eSettingsType::HardwareDecoding, 1);
    Play();
    EXPECT_EQ(Player().hardwareDecoding, VideoHardwareDecoding::Off);
    EXPECT_FALSE(Player().IsHardwareDecoding());
    Sequence().ClosePlayer();
    settings->SetOption(eSettingsType::HardwareDecoding, 0);
    Play();
    EXPECT_EQ(Player().hardwareDecoding, VideoHardwareDecoding::Auto);
}

TEST_F(PlayerKeys, AQuestionMarkTypedIntoAFieldIsTextNotHelp) {
    Start();
    int field = 0; // a field being edited has the keyboard
    // The address of the local variable only identifies the owner of the keyboard; its value is
    // never used.
    TextEntryFocus::Take(&field, Rect{});
    Type("?");
    EXPECT_FALSE(help->IsOpen());
    Press("f1");
    EXPECT_TRUE(help->IsOpen());
    // The focus is held outside the fixture, so it must be given back with the same address, or it
    // could outlive this test. F1 above opens the help even so, as it isn't text.
    TextEntryFocus::Release(&field);
}
} // namespace

namespace {
// Screen rectangle of a part, with y growing upwards from the bottom edge. The part must exist and
// have a RectTransform, as neither overload checks for null. Two forms are needed because the
// sequence holds components while FindChild gives scene objects.
Rect On(const Component* part) { return part->GetComponent<RectTransform>()->ScreenRect(); }
Rect On(const SceneObject* part) { return part->GetComponent<RectTransform>()->ScreenRect(); }
} // namespace

// At each window size the player's controls stay on the screen, side by side with no
// overlap, the slider and the time label sharing the bar's margins, the lesson's line
// right on top of the bar; the key help's card holds all its lines.
TEST_F(PlayerKeys, TheControlsAndTheKeyHelpFollowTheWindowsSize) {
    Start();
    Play();
    SceneObject& controls = Sequence().videoUIGroup->Object();
    SceneObject* line = controls.FindChild("LessonLine");
    SceneObject* bar = controls.FindChild("Transport");
    ASSERT_TRUE(line && bar);
    // The sizes go from 4:3 to an ultra-wide window. The first entry spells out the pair type for
    // the rest.
    for (const auto& [width, height] : {std::pair{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        backend->Display().SetResolution(width, height, false);
        // Besides showing the controls, the press runs the frames in which the layout takes up the
        // new size; the rectangles must be read after it.
        ShowControls();
        const Rect screenRect{0, 0, float(width), float(height)};
        const Rect close = On(Sequence().closeButton.Get()), play = On(Sequence().playButton.Get()),
                   previous = On(Sequence().previousButton.Get()), next = On(Sequence().nextButton.Get()),
                   mute = On(Sequence().muteButton.Get()), volume = On(Sequence().volumeSlider.Get()),
                   time = On(Sequence().timeLabel.Get()), slider = On(Sequence().timeSlider.Get());
        for (const Rect& part : {close, play, previous, next, mute, volume, time, slider, On(line), On(bar)}) {
            // Half a pixel is allowed for rounding in the layout.
            EXPECT_GE(part.x, -0.5f);
            EXPECT_GE(part.y, -0.5f);
            EXPECT_LE(part.XMax(), screenRect.XMax() + 0.5f);
            EXPECT_LE(part.YMax(), screenRect.YMax() + 0.5f);
        }
        // Left to right, each after the one before.
        const Rect row[] = {play, previous, next, mute, volume, time};
        // Strictly greater, so neighbours may not even touch.
        for (std::size_t i = 1; i < std::size(row); ++i) EXPECT_GT(row[i].x, row[i - 1].XMax()) << i;
        EXPECT_NEAR(slider.x, play.x, 0.5f);
        EXPECT_NEAR(slider.XMax(), time.XMax(), 0.5f);
        // The close button's left edge gives the left margin, the time label's right edge the
        // right one.
        EXPECT_NEAR(screenRect.XMax() - time.XMax(), close.x, 0.5f) << "the same margin at both sides";
        EXPECT_NEAR(On(bar).y, 0, 0.5f) << "the bar along the bottom";
        EXPECT_NEAR(On(line).y, On(bar).YMax(), 0.5f) << "the lesson's line on top of the bar";
        EXPECT_GE(slider.y, play.YMax() - 0.01f) << "the slider above the buttons";
        EXPECT_GT(close.y, On(line).YMax());

        ASSERT_NE(help, nullptr);
        help->Open();
        // The card needs a frame to be laid out before its rectangle means anything.
        Step();
        SceneObject* card = help->panel->FindChild("Panel");
        ASSERT_NE(card, nullptr);
        const Rect cardRect = On(card);
        EXPECT_GE(cardRect.y, 0);
        EXPECT_LE(cardRect.YMax(), screenRect.YMax());
        for (const char* name : {"Title", "Keys Space", "Does Escape", "Menus heading", "Does ? or F1"}) {
            SceneObject* part = card->FindDescendant(name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_GE(On(part).y, cardRect.y) << name;
            EXPECT_LE(On(part).YMax(), cardRect.YMax()) << name;
            EXPECT_GE(On(part).x, cardRect.x) << name;
            EXPECT_LE(On(part).XMax(), cardRect.XMax() + 0.5f) << name;
        }
        // With y growing upwards, the higher row has the larger y.
        EXPECT_GT(On(card->FindDescendant("Keys Space")).y, On(card->FindDescendant("Does Escape")).y)
            << "the rows one under the other";
        // The help must be closed before the next size, since the player's keys wait while it's
        // open and ShowControls works by a key press.
        help->Close();
        Step();
    }
}
