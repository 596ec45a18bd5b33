// Where you left off, end to end and headless: the client's screens and player against
// the reference course service on loopback, the state store in the profile's storage
// root, real 80-second videos. Play, seek, close, restart the client: "Continue" plays
// that lesson at that moment, and the details show the marks.
#include "app/LibraryScreens.h"
#include "app/PlayerScreen.h"
#include "library/ContinueLesson.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/Md5.h"
#include "platform/store/Files.h"
#include "platform/store/StateStore.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "service/StorageLayout.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"
#include "tests/service/ServiceFixture.h"

#include <cmath>
#include <fstream>

using namespace OVRA;

namespace {
const char* kCourse = "watched-course";
constexpr int kVideos = 3;
constexpr int kSeconds = 80;
// A second account of the catalogue, owning the same course.
constexpr TestAccount kOtherUser{"other@example.com", "other-password"};
} // namespace

class WatchingTest : public ServiceFixture {
protected:
    void SetUp() override {
        StartService({{kCourse, "", 7, kVideos, 4096, true}});
        AddOtherAccount();
        backend = std::make_unique<HeadlessBackend>(*engine);
        StartClient();
    }

    void TearDown() override {
        ClearScene();
        stateHandle.Reset();
        state.reset();
        backend.reset();
    }

    void AddOtherAccount() {
        service.Stop();
        nlohmann::json document = nlohmann::json::parse(ReadFile(catalogue / "catalogue.json"));
        document["accounts"].push_back({{"id", 8},
                                        {"email", kOtherUser.email},
                                        {"password", Md5::PasswordDigest(kOtherUser.password)},
                                        {"courses", {kCourse}}});
        std::ofstream(catalogue / "catalogue.json") << document.dump();
        RefServiceOptions options;
        options.catalogueDir = catalogue.Path();
        ASSERT_TRUE(service.Start(options));
    }

    // A start of the client on the profile: its state store, screens and player.
    void StartClient() {
        state = std::make_unique<StateStore>(Root() + "/" + StateStore::kFileName);
        stateHandle = engine->Services().InstallUnowned<StateStore>(state.get());
        engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        layer = &AddService(service.BaseUrl());
        screens = LibraryScreens::Build(engine->GetScene(), *layer, {service.BaseUrl(), "notice", ""});
        player = PlayerScreen::Build(engine->GetScene(), *layer, screens, {});
        PumpUntil([&] { return layer->IsConnected() && layer->IsPopulated(); }, "the connection test");
        PumpUntil([&] { return !screens.library->IsGenerating(); }, "the grid");
        Frames(15);
    }

    // Quit and start again on the same profile: every object goes (the player's last
    // position is recorded as it goes), the store is closed, and what is kept is what
    // the files hold.
    void RestartClient() {
        ClearScene();
        stateHandle.Reset();
        state.reset();
        screens = {};
        player = {};
        StartClient();
    }

    void Press(const std::string& name) {
        SceneObject* object = engine->GetScene().FindObject(name);
        ASSERT_NE(object, nullptr) << "no active object " << name;
        EventSystem::PressNow(*object);
        Frames(1);
    }

    // The close button, which may have faded out by now.
    void ClosePlayer() {
        ASSERT_TRUE(player.sequence && player.sequence->closeButton);
        player.sequence->closeButton->onClick.Run();
        Frames(1);
    }

    // Frames with the decoder given its moment, until the condition holds.
    void PlayUntil(const std::function<bool()>& condition) {
        StepWithVideoUntil(*engine, player.player.Get(), condition, 30);
    }
    void PlayFor(double seconds) {
        double until = Time::FrameTime() + seconds;
        PlayUntil([&] { return Time::FrameTime() >= until; });
    }
    bool PlayingVideo(int number) {
        std::string ending = "_" + std::to_string(number) + ".mp4";
        VideoPlayer* video = player.player.Get();
        PlayUntil([&] {
            const std::string& url = video->url;
            return video->IsPlaying() && video->currentFrame && url.size() >= ending.size() &&
                   url.compare(url.size() - ending.size(), ending.size(), ending) == 0;
        });
        return video->IsPlaying();
    }

    // The course downloaded from the service, its videos then replaced by real clips
    // of 80 s (the service's own media are placeholders the decoder cannot play).
    void DownloadCourseWithRealVideos() {
        const std::string tile = "Tile " + std::string(kCourse);
        if (!engine->GetScene().FindObject(tile)) {
            if (SceneObject* back = engine->GetScene().FindObject("BackButton")) EventSystem::PressNow(*back);
            PumpUntil([&] { return engine->GetScene().FindObject(tile) != nullptr; }, "the course's tile");
            Frames(15);
        }
        Press(tile);
        PumpUntil([&] { return screens.details->data != nullptr; }, "the course data");
        Frames(10);
        Press("ResumeButton");
        PumpUntil([&] { return screens.details->data->isComplete; }, "the download", std::chrono::seconds(30));
        Frames(5);
        for (int number = 1; number <= kVideos; ++number)
            ASSERT_TRUE(TestClips::CopyTo(TestClips::Small(kSeconds, 10, number),
                                          *StorageLayout::VideoFile(Root(), kCourse, number)));
    }

    // Signed in, the grid made, and the course on the device with real clips.
    void SignInAndDownload() {
        SignInToService(*layer);
        PumpUntil([&] { return !screens.library->IsGenerating(); }, "the grid");
        Frames(15);
        DownloadCourseWithRealVideos();
    }

    // Lesson 1 played for a moment from 0:30, then the player closed onto the details:
    // a lesson in progress.
    void LeaveVideoOneAtHalfAMinute() {
        Press("Video 1");
        ASSERT_TRUE(PlayingVideo(1));
        player.player->SetTime(30);
        PlayFor(1);
        ClosePlayer();
        Frames(30);
    }

    // The main menu's Continue, once it shows (null when it never did: the wait fails).
    SceneObject* AwaitMainMenuContinue() {
        SceneObject* shown = nullptr;
        PumpUntil(
            [&] {
                shown = engine->GetScene().FindObject("ContinueButton");
                return shown != nullptr;
            },
            "the main menu's Continue");
        return shown;
    }

    SceneObject* VideoButton(int number) const {
        return engine->GetScene().FindObject("Video " + std::to_string(number));
    }
    bool MarkShown(int number, const char* mark) const {
        SceneObject* button = VideoButton(number);
        SceneObject* child = button ? button->FindChild(mark) : nullptr;
        return child && child->ActiveSelf();
    }

    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<StateStore> state;
    ServiceHandle stateHandle;
    OVRA_ServiceLayer* layer = nullptr;
    LibraryScreens screens;
    PlayerScreen player;
};

TEST_F(WatchingTest, ContinueAfterARestartPlaysTheLessonWhereItWasLeftAndTheDetailsShowTheMarks) {
    ASSERT_NO_FATAL_FAILURE(SignInAndDownload());

    // Lesson 2 to its end: watched. Then lesson 1, a seek to 0:41, a moment, close.
    Press("Video 2");
    ASSERT_TRUE(PlayingVideo(2));
    player.player->SetTime(kSeconds - 1.5);
    ASSERT_TRUE(PlayingVideo(3)) << "the end of lesson 2 goes on to lesson 3";
    ClosePlayer();
    Frames(30);
    Press("Video 1");
    ASSERT_TRUE(PlayingVideo(1));
    PlayFor(1);
    player.player->SetTime(41);
    PlayFor(1.5);
    const double left = player.player->GetTime();
    ClosePlayer();
    Frames(30);

    Menu_LessonDetails& details = *screens.details;
    ASSERT_TRUE(details.watchedLine && details.watchedLine->Object().ActiveSelf());
    EXPECT_EQ(details.watchedLine->GetText(), "1 of 3 watched");
    EXPECT_TRUE(MarkShown(2, Menu_LessonDetails::kWatchedMarkName));
    EXPECT_TRUE(MarkShown(1, Menu_LessonDetails::kWatchBarName));
    EXPECT_FALSE(MarkShown(1, Menu_LessonDetails::kWatchedMarkName));

    RestartClient();
    ASSERT_TRUE(layer->IsSignedIn()) << "the kept sign-in";
    AwaitMainMenuContinue();
    Press("ContinueButton");
    ASSERT_TRUE(PlayingVideo(1));
    Frames(2);
    EXPECT_NEAR(player.player->GetTime(), left, 1.0) << "that lesson at that moment";
    ClosePlayer();
    Frames(30);

    // The player closed onto that course's details, with its marks.
    ASSERT_TRUE(screens.detailsMenu->Object().ActiveSelf());
    EXPECT_EQ(screens.details->watchedLine->GetText(), "1 of 3 watched");
    EXPECT_TRUE(MarkShown(2, Menu_LessonDetails::kWatchedMarkName));
    ASSERT_TRUE(screens.details->continueCourseButton->Object().ActiveSelf());
    Text* label = screens.details->continueCourseButton->Object().GetComponentInChildren<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText().rfind("Continue: Video 1 at 00:4", 0), 0u) << label->GetText();
}

TEST_F(WatchingTest, SigningOutHidesTheHistoryAndAnotherAccountHasItsOwn) {
    ASSERT_NO_FATAL_FAILURE(SignInAndDownload());
    ASSERT_NO_FATAL_FAILURE(LeaveVideoOneAtHalfAMinute());
    ASSERT_NE(screens.watchHistory->Find(kCourse, 1), nullptr);
    AwaitMainMenuContinue();

    layer->LogOut();
    Frames(5);
    EXPECT_EQ(screens.watchHistory->Find(kCourse, 1), nullptr) << "signed out, nothing shows";
    Frames(70);
    EXPECT_EQ(engine->GetScene().FindObject("ContinueButton"), nullptr);

    SignInToService(*layer, kOtherUser);
    PumpUntil([&] { return screens.watchHistory->IsLoaded(); }, "the other account's history");
    EXPECT_EQ(screens.watchHistory->Find(kCourse, 1), nullptr) << "another account sees none of it";

    layer->LogOut();
    Frames(5);
    SignInToService(*layer);
    PumpUntil([&] { return screens.watchHistory->IsLoaded() && screens.watchHistory->Find(kCourse, 1); },
              "the first account's history again");
}

TEST_F(WatchingTest, DeletingACourseKeepsItsHistoryForTheNextDownload) {
    ASSERT_NO_FATAL_FAILURE(SignInAndDownload());
    Press("Video 1");
    ASSERT_TRUE(PlayingVideo(1));
    player.player->SetTime(kSeconds - 1.5);
    ASSERT_TRUE(PlayingVideo(2));
    ClosePlayer();
    Frames(30);
    ASSERT_TRUE(MarkShown(1, Menu_LessonDetails::kWatchedMarkName));

    Press("DeleteButton");
    Frames(10);
    Press("ConfirmDeleteButton");
    PumpUntil([&] { return !Files::Exists(*StorageLayout::CourseFolder(Root(), kCourse)); }, "the delete");
    EXPECT_TRUE(screens.watchHistory->IsWatched(kCourse, 1));
    DownloadCourseWithRealVideos();
    Frames(5);
    EXPECT_TRUE(MarkShown(1, Menu_LessonDetails::kWatchedMarkName));
    EXPECT_EQ(screens.details->watchedLine->GetText(), "1 of 3 watched");
}

// Above the time slider, with the controls: the lesson's title and its place in the
// course, following every move to another lesson (the end of one, previous, next).
TEST_F(WatchingTest, ThePlayersTitleLineNamesTheLessonAndItsPlaceInTheCourse) {
    ASSERT_NO_FATAL_FAILURE(SignInAndDownload());
    const std::vector<Videos> videos = screens.details->data->GetVideoList();
    ASSERT_EQ(videos.size(), std::size_t(kVideos));

    Press("Video 2");
    ASSERT_TRUE(PlayingVideo(2));
    Frames(2);
    SceneObject* band = player.sequence->videoUIGroup->Object().FindChild("LessonLine");
    ASSERT_NE(band, nullptr) << "the line is one of the controls, shown and faded with them";
    Text* title = band->FindChild("LessonTitle")->GetComponent<Text>();
    Text* place = band->FindChild("LessonPosition")->GetComponent<Text>();
    ASSERT_TRUE(title && place);
    struct Step {
        const char* how;
        std::function<void()> move;
        int number;
    };
    const Step steps[] = {
        {"opened from its button", [] {}, 2},
        {"the end of lesson 2", [&] { player.player->SetTime(kSeconds - 1.5); }, 3},
        {"previous", [&] { player.sequence->previousButton->onClick.Run(); }, 2},
        {"previous again", [&] { player.sequence->previousButton->onClick.Run(); }, 1},
        {"next", [&] { player.sequence->nextButton->onClick.Run(); }, 2},
    };
    for (const Step& step : steps) {
        step.move();
        ASSERT_TRUE(PlayingVideo(step.number)) << step.how;
        Frames(2);
        EXPECT_EQ(title->GetText(), videos[std::size_t(step.number - 1)].title) << step.how;
        EXPECT_EQ(place->GetText(), "Lesson " + std::to_string(step.number) + " of 3") << step.how;
    }
}

namespace {
Rect ScreenRectOf(const SceneObject& object) { return object.GetComponent<RectTransform>()->ScreenRect(); }
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.XMax() - 0.5f && b.x < a.XMax() - 0.5f && a.y < b.YMax() - 0.5f && b.y < a.YMax() - 0.5f;
}
} // namespace

// With a lesson to go on with, the main menu's Continue and the details' Continue
// (beside Download and Delete of a course partly on the device) stay on the screen at
// every window size, clear of the controls beside them: on a narrow window they give
// up room, at 1280 x 720 they keep their own width.
TEST_F(WatchingTest, BothContinuesStayOnTheScreenAndClearOfTheControlsBesideThem) {
    ASSERT_NO_FATAL_FAILURE(SignInAndDownload());
    ASSERT_NO_FATAL_FAILURE(LeaveVideoOneAtHalfAMinute());

    Menu_LessonDetails& details = *screens.details;
    // As a course stopped halfway: Download finishes it.
    details.data->isComplete = false;
    Frames(2);
    const Button* shown[] = {details.continueCourseButton.Get(), details.resumeButton.Get(),
                             details.deleteButton.Get()};
    for (const Button* button : shown) ASSERT_TRUE(button->Object().ActiveInHierarchy()) << button->Object().name;
    for (const auto& [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        backend->Display().SetResolution(width, height, false);
        Frames(2);
        const float edge = ScreenRectOf(details.title->Object()).XMax();
        for (std::size_t i = 0; i < std::size(shown); ++i) {
            const Rect rect = ScreenRectOf(shown[i]->Object());
            EXPECT_LE(rect.XMax(), edge + 0.5f) << shown[i]->Object().name << " inside the texts' column";
            if (i > 0) EXPECT_GT(rect.x, ScreenRectOf(shown[i - 1]->Object()).XMax()) << shown[i]->Object().name;
        }
        if (width == 1280)
            EXPECT_NEAR(ScreenRectOf(shown[0]->Object()).width, 360, 0.5f) << "its own width where there is room";
    }
    Text* label = details.continueCourseButton->Object().GetComponentInChildren<Text>();
    EXPECT_EQ(label->GetText().rfind("Continue: Video 1 at 00:3", 0), 0u) << label->GetText();

    backend->Display().SetResolution(1280, 720, false);
    Press("BackButton");
    SceneObject* cont = AwaitMainMenuContinue();
    for (const auto& [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        backend->Display().SetResolution(width, height, false);
        Frames(2);
        const Rect continueRect = ScreenRectOf(*cont);
        EXPECT_GT(continueRect.x,
                  ScreenRectOf(*engine->GetScene().FindObject("TopBar")->FindDescendant("Title")).XMax());
        for (const char* control : {"StateFilter", "AppFilter", "SearchInput", "SettingsButton", "AccountButton"}) {
            SceneObject* object = engine->GetScene().FindObject(control);
            if (!object) continue; // Settings belongs to the client's own screens
            const Rect rect = ScreenRectOf(*object);
            EXPECT_FALSE(Overlap(continueRect, rect)) << control;
            EXPECT_LE(rect.XMax(), float(width) + 0.5f) << control << " on the screen";
        }
    }
}
