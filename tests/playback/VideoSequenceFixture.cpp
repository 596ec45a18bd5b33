/*
 * Builds and drives the scene that the playback tests share. SetUp points the platform at a
 * temporary storage root and creates the engine on a manual clock; the test then adds its clips
 * and calls BuildScene, which keeps raw pointers to objects that the engine's scene owns. Frames
 * run through the step helpers, which take the player along so that decoding can keep up, and
 * callbacks on the sequence and player collect events in fixture fields for the tests to compare.
 * Those pointers are valid only until TearDown destroys the engine.
 */
#include "tests/playback/VideoSequenceFixture.h"

#include "platform/core/Platform.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Animator.h"
#include "service/OVRA_ServiceLayer.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {
// Runs a hook in its first-activation step, ahead of the sequence's (scene order),
// as the service layer's start-up pick may.
class StartHook : public Component {
public:
    std::function<void()> hook;
    void OnStart() override {
        // Calling an empty std::function throws, so an unset hook is skipped.
        if (hook) hook();
    }
};
} // namespace

void VideoSequenceTest::SetUp() {
    // The storage root the sequence reads videos from: the program's data folder.
    PlatformFolders folders;
    folders.persistentData = root.Path();
    Platform::Configure(folders);
    // CourseListing iterates this folder and throws if it is missing, so it has to exist even
    // before a clip is added.
    std::filesystem::create_directories(root / course);
    data->safetitle = course;
    data->title = "Demo course";
    auto manual = std::make_unique<ManualClock>(1.0 / 60.0);
    // The pointer is taken before the move, since `manual` is null afterwards. The engine owns the
    // clock, so `clock` must not be used once the engine is gone.
    clock = manual.get();
    engine = std::make_unique<Engine>(std::move(manual));
    backend = std::make_unique<HeadlessBackend>(*engine);
    // The feed is reached through a static call and not through this engine, so keys an earlier
    // test left down are cleared here.
    Input::Feed().Reset();
}

// The order matters: the engine shuts down while its backend still exists, then the backend goes
// before the engine it was built on. The empty folders at the end keep the next test from using
// this temporary root.
void VideoSequenceTest::TearDown() {
    engine->Shutdown();
    backend.reset();
    engine.reset();
    Platform::Configure({});
}

void VideoSequenceTest::BuildScene() {
    Scene& scene = engine->GetScene();
    // Created first, so that its start step comes before the sequence's. The hook runs in a later
    // frame, when BuildScene has returned, and may therefore use `sequence` and the other fields.
    if (beforeStart) scene.CreateObject("Service").AddComponent<StartHook>().hook = beforeStart;

    menuCanvas = &scene.CreateObject("Menus");
    SceneObject& main = scene.CreateObject("Main menu", menuCanvas);
    main.AddComponent<Animator>();
    mainMenu = &main.AddComponent<MenuEventHandler>();
    mainMenu->isDefaultMenu = true;
    SceneObject& details = scene.CreateObject("Lesson details", menuCanvas);
    details.AddComponent<Animator>();
    lessonMenu = &details.AddComponent<MenuEventHandler>();

    videoCanvas = &scene.CreateObject("Player screen");
    videoCanvas->SetActive(false);
    controls = &scene.CreateObject("Controls", videoCanvas);
    CanvasGroup& group = controls->AddComponent<CanvasGroup>();
    closeButton = &scene.CreateObject("ClosePlayerButton", controls).AddComponent<Button>();
    SceneObject& play = scene.CreateObject("PlayButton", controls);
    playButton = &play.AddComponent<Button>();
    icon = &scene.CreateObject("Icon", &play).AddComponent<UiImage>();
    previousButton = &scene.CreateObject("PreviousButton", controls).AddComponent<Button>();
    nextButton = &scene.CreateObject("NextButton", controls).AddComponent<Button>();
    slider = &scene.CreateObject("TimeSlider", controls).AddComponent<Slider>();
    timeLabel = &scene.CreateObject("Time", controls).AddComponent<Text>();
    speedLabel = &scene.CreateObject("Speed", videoCanvas).AddComponent<Text>();

    SceneObject& videoCameraObject = scene.CreateObject("Video camera");
    // The sequence is handed no camera pointer, so the tag is what tells this camera from the menu
    // camera.
    videoCameraObject.tag = VideoSequence::kVideoCameraTag;
    videoCamera = &videoCameraObject.AddComponent<Camera>();
    SceneObject& menuCameraObject = scene.CreateObject("Menu camera");
    menuCameraObject.tag = "MainCamera";
    menuCamera = &menuCameraObject.AddComponent<Camera>();

    material = Material::Create(Color::White());
    fallback = Texture::FromImage(Image{});
    playSprite = std::make_shared<Sprite>();
    pauseSprite = std::make_shared<Sprite>();

    SceneObject& object = scene.CreateObject("Video player");
    player = &object.AddComponent<VideoPlayer>();
    player->targetCamera = videoCamera;
    sequence = &object.AddComponent<VideoSequence>();
    sequence->renderMaterial = material;
    sequence->fallback = fallback;
    sequence->videoCanvas = videoCanvas;
    sequence->videoUIGroup = &group;
    sequence->menuCanvas = menuCanvas;
    sequence->mainMenu = mainMenu;
    sequence->lessonMenu = lessonMenu;
    sequence->closeButton = closeButton;
    sequence->playButton = playButton;
    sequence->playButtonIcon = icon;
    sequence->previousButton = previousButton;
    sequence->nextButton = nextButton;
    sequence->timeLabel = timeLabel;
    sequence->timeSlider = slider;
    sequence->speedLabel = speedLabel;
    sequence->playSprite = playSprite;
    sequence->pauseSprite = pauseSprite;
    // These callbacks capture the fixture, which outlives them because TearDown destroys the
    // engine first.
    sequence->toggleFullScreen = [this] { ++fullScreenToggles; };
    sequence->onChangePlayMode += [this](bool playing) { playModes.push_back(playing); };
    player->loopPointReached += [this](VideoPlayer&) { ++ends; };
}

// A failed copy is a fatal failure, but it returns only from this helper: the calling test runs
// on.
void VideoSequenceTest::AddVideo(int number, int seconds, int pattern) {
    ASSERT_TRUE(TestClips::CopyTo(TestClips::Small(seconds, 30, pattern), VideoFile(number)));
}

void VideoSequenceTest::AddVideos(std::initializer_list<int> numbers, int seconds) {
    // The number serves as the pattern too, so the clips of a course are made with different ones.
    for (int number : numbers) AddVideo(number, seconds, number);
}

// Number 2 with the ending ".mp4" gives "demo/demo_2.mp4" under the root, the preparing name of
// the second video.
std::string VideoSequenceTest::VideoFile(int number, const char* ending) const {
    return root / (std::string(course) + "/" + course + "_" + std::to_string(number) + ending);
}

std::vector<std::string> VideoSequenceTest::CourseListing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root / course))
        names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified; sorted names can be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

void VideoSequenceTest::Step() { StepWithVideo(*engine, player); }

void VideoSequenceTest::Steps(int count) {
    for (int i = 0; i < count; ++i) Step();
}

bool VideoSequenceTest::StepUntil(const std::function<bool()>& condition, double wallSeconds) {
    return StepWithVideoUntil(*engine, player, condition, wallSeconds);
}

// With the step at 0 the frame adds nothing to the move: from 2.0, FrameAt(7.0) moves the clock by
// 5 and the frame runs at 7.0. The usual step of 1/60 s, the same as in SetUp, is then put back.
void VideoSequenceTest::FrameAt(double seconds) {
    clock->SetStep(0);
    clock->Move(seconds - Time::FrameTime());
    engine->RunFrame();
    clock->SetStep(1.0 / 60.0);
}

// Matches the end of the player's url, which keeps the ".mp4" name even after the file has its own
// name back. The underscore separates numbers: "demo_12.mp4" does not end in "_2.mp4". A video
// played under its ".ovra" name never matches. The size check comes first because the unsigned
// subtraction would wrap on a shorter url.
bool VideoSequenceTest::PlayingVideo(int number) {
    std::string ending = "_" + std::to_string(number) + ".mp4";
    return StepUntil([&] {
        const std::string& url = player->url;
        return player->IsPlaying() && player->currentFrame && url.size() >= ending.size() &&
               url.compare(url.size() - ending.size(), ending.size(), ending) == 0;
    });
}

void VideoSequenceTest::Click(Button& button) {
    controls->SetActive(true);
    button.Press();
}

// Reads the state as it is, without running a frame. Each switch is compared with the opposite
// value in InBackground, so a change that is only half done satisfies neither. Whether a video is
// actually playing is not part of it.
bool VideoSequenceTest::InForeground() const {
    return videoCanvas->ActiveSelf() && !menuCanvas->ActiveSelf() && videoCamera->IsEnabled() &&
           !menuCamera->IsEnabled() && player->renderMode == VideoRenderMode::CameraNearPlane &&
           player->audioOutputMode == VideoAudioOutputMode::Direct && !player->isLooping;
}

bool VideoSequenceTest::InBackground() const {
    return !videoCanvas->ActiveSelf() && menuCanvas->ActiveSelf() && !videoCamera->IsEnabled() &&
           menuCamera->IsEnabled() && player->renderMode == VideoRenderMode::RenderTexture &&
           player->audioOutputMode == VideoAudioOutputMode::None && player->GetDirectAudioMute(0) && player->isLooping;
}
