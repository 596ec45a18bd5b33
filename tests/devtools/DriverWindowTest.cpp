// The driver panel in a real window, used as a developer would with the pointer and
// the keyboard against the reference course service on its demo catalogue: type the
// demo account into the fields, submit, download a course and open its data.
#include "devtools/OVRA_DriverUI.h"

#include "platform/core/LogCapture.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/media/VideoPlayer.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Transform.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "playback/VideoSequence.h"
#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"
#include "refservice/RefService.h"
#include "tests/Deadline.h"
#include "tests/platform/window/WindowFixture.h"

#include <chrono>

using namespace OVRA;

namespace {

// Builds a whole client around a real window: own folders and preferences, a running reference
// service, cameras, a player and the panel. Input goes in as pointer and key events at screen
// positions, and results are read from component state and from captured pixels.
class DriverWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Everything below needs the window.
        if (IsSkipped() || HasFatalFailure()) return;
        PlatformFolders folders;
        folders.persistentData = folder->Path() + "/data";
        folders.config = folder->Path();
        // All paths lie in the test's own folder. They are configured before the store and the
        // layer are created, so nothing is read from or written to a user's folders.
        Platform::Configure(folders);
        Files::CreateFolders(folders.persistentData);
        store = std::make_unique<PreferenceStore>(folder->Path() + "/prefs.json");
        // The registry gets a plain pointer and the unique_ptr keeps the ownership. The handle
        // must therefore be released before the store goes away.
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(store.get());
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(std::make_shared<CurlTransport>());
        ASSERT_TRUE(EnsureDemoCatalogue(OVRA_TEST_DEMO_CATALOGUE));
        RefServiceOptions options;
        options.catalogueDir = OVRA_TEST_DEMO_CATALOGUE;
        ASSERT_TRUE(service.Start(options));

        SceneObject& eye = scene().CreateObject("Camera");
        eye.AddComponent<Transform>(Vector3(0, 0, -10));
        eye.AddComponent<Camera>().backgroundColor = Color::Black();
        // The player as the client has it: a video camera over everything while a
        // video plays in the foreground.
        SceneObject& videoEye = scene().CreateObject("Video Camera");
        videoEye.tag = VideoSequence::kVideoCameraTag;
        videoEye.AddComponent<Transform>(Vector3(0, 0, -10));
        Camera& videoCamera = videoEye.AddComponent<Camera>();
        videoCamera.depth = 10;
        videoCamera.SetEnabled(false);
        SceneObject& playerObject = scene().CreateObject("Video Player");
        playerObject.AddComponent<VideoPlayer>([&](VideoPlayer& p) { p.targetCamera = &videoCamera; });
        sequence = &playerObject.AddComponent<VideoSequence>();
        SceneObject& screen = scene().CreateObject("Player Screen");
        screen.SetActive(false);
        sequence->videoCanvas = &screen;

        SceneObject& object = scene().CreateObject("ServiceLayer");
        // Kept inactive while the components are added and set up, so that the service address and
        // the player are already in place when activation starts them.
        object.SetActive(false);
        layer = &object.AddComponent<OVRA_ServiceLayer>();
        layer->apiBase = service.BaseUrl();
        panel = &object.AddComponent<OVRA_DriverUI>();
        panel->videoPlayer = sequence;
        object.SetActive(true);
    }
    void TearDown() override {
        // The base is torn down first, then what its scene was using: the transport, the service
        // it talked to, and the preferences.
        WindowTest::TearDown();
        transportHandle.Reset();
        service.Stop();
        preferencesHandle.Reset();
    }

    // A click at the middle of a rectangle of the panel (GUI pixels, top-left origin).
    void Click(const Rect& rect) {
        Vector2 centre = rect.Center();
        // GUI rectangles count y from the top, the pointer from the bottom. The centre of the
        // submit button is (384, 172) in the GUI and becomes (384, 548) here.
        backend->WarpPointer({centre.x, static_cast<float>(720) - centre.y});
        Frames(2);
        // Press and release fall in different frames, so that the GUI sees both. Posted together
        // they could cancel out within one frame.
        backend->PostMouseButton(0, true);
        Frames(1);
        backend->PostMouseButton(0, false);
        Frames(2);
    }
    void Type(const Rect& field, const std::string& text) {
        // The text goes to whichever field has the focus, so the click has to come first.
        Click(field);
        backend->PostText(text);
        Frames(2);
    }
    // Each round of waiting runs a frame, as the layer and the panel advance only with the engine.
    // Running out of time gives false and leaves the failure message to the caller's ASSERT.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
        return WaitWithDeadline(
            condition, "the driver's condition", [this] { engine->RunFrame(); }, limit, AtDeadline::End);
    }
    // The screen through the capture path, kept as a file for a person to look at.
    Image Shot(const std::string& name) {
        auto request = ScreenCapture::CaptureScreenshot(folder->Path() + "/" + name);
        // The file is written in the course of later frames, so up to 10 are run for it. The image
        // returned is a separate capture, and the pixel checks use that one and not the file.
        FramesUntil([&] { return request->done; }, 10);
        return Capture();
    }

    std::unique_ptr<PreferenceStore> store;
    RefService service;
    OVRA_ServiceLayer* layer = nullptr;
    OVRA_DriverUI* panel = nullptr;
    VideoSequence* sequence = nullptr;
    LogCapture log;
    // Both handles are declared after the store, so even without TearDown they would be destroyed
    // before it.
    ServiceHandle preferencesHandle;
    ServiceHandle transportHandle;
};

// Rectangles of the signed-out panel on a 1280 x 720 screen.
const Rect kUserField{266, 102, 364, 20};
// Clicks go by position and not by caption, so these rectangles have to follow any change in the
// panel's layout. This row is one step of 30 below the user field.
const Rect kPassField{266, 132, 364, 20};
const Rect kSubmit{138, 162, 492, 20};
const Rect kFirstCourse{138, 152, 482, 20}; // the signed-in list's first row
const Rect kFirstVideo{650, 288, 482, 20};  // the lesson panel's first video

} // namespace

TEST_F(DriverWindow, DeveloperTypesTheDemoAccountSignsInDownloadsReadsTheCourseAndPlaysAVideo) {
    ASSERT_TRUE(WaitFor([&] { return layer->IsConnected(); }));
    Type(kUserField, DemoAccounts::kDemoEmail);
    Type(kPassField, DemoAccounts::kDemoPassword);
    EXPECT_EQ(panel->user, DemoAccounts::kDemoEmail);
    EXPECT_EQ(panel->pass, DemoAccounts::kDemoPassword);
    Image typed = Shot("typed.png");
    // Image rows count from the bottom, so GUI rows 134 to 150, inside the password field, start
    // at 720 - 150. Pixels that differ from the dark grey are taken as the drawn mask, and more
    // than 20 are asked for to rule out stray ones.
    EXPECT_GT(CountDifferent(typed, Rect(270, 720 - 150, 100, 16), {30, 30, 30, 255}), 20)
        << "the masked password is drawn";

    Click(kSubmit);
    ASSERT_TRUE(WaitFor([&] { return panel->state == States::SignedIn; })) << log.Joined();
    ASSERT_FALSE(layer->availableLessons.empty());
    Frames(2);
    Image signedIn = Shot("signed-in.png");
    // The first course's button is tinted red: not stored yet.
    Rgba row = At(signedIn, 200, 720 - 162);
    EXPECT_GT(row.r, row.g + 40) << "a red row for a course not stored";

    // Holding the shared pointer keeps this very record at hand for the check after the download,
    // even if the layer changes its list meanwhile.
    std::shared_ptr<LessonSource> first = layer->availableLessons.front();
    Click(kFirstCourse);
    ASSERT_EQ(panel->state, States::Download);
    ASSERT_TRUE(WaitFor([&] { return panel->state == States::SignedIn; }, std::chrono::seconds(60))) << log.Joined();
    EXPECT_TRUE(first->existsLocally);

    Frames(2);
    Click(kFirstCourse);
    ASSERT_NE(panel->currentData, nullptr);
    Frames(2);
    Image lesson = Shot("lesson.png");
    EXPECT_GT(CountDifferent(lesson, Rect(660, 720 - 250, 400, 150), {0, 0, 0, 255}), 200)
        << "the lesson panel shows the course data";

    // Its first video plays full screen; the panel is gone until the player closes.
    Click(kFirstVideo);
    ASSERT_TRUE(sequence->isPlaying);
    VideoPlayer* player = sequence->videoPlayer.Get();
    ASSERT_NE(player, nullptr);
    // A playing flag alone may come before there is a picture. A current frame and a time past 0.2
    // s make sure that the capture shows the video.
    ASSERT_TRUE(WaitFor([&] { return player->IsPlaying() && player->currentFrame && player->GetTime() > 0.2; }))
        << log.Joined();
    Image playing = Shot("playing.png");
    // The comparison colour comes from GUI row 620 of the earlier picture, inside the box but
    // below the course list, which ends at 152 + 432 = 584. No button or text of the list disturbs
    // it.
    Rgba panelArea = At(playing, 380, 720 - 400), boxBefore = At(lesson, 380, 720 - 620);
    EXPECT_FALSE(Near(panelArea, boxBefore, 12)) << "the panel's box is not drawn over the video";
    EXPECT_FALSE(Near(At(playing, 640, 360), {0, 0, 0, 255}, 12)) << "the video fills the screen";
    sequence->ClosePlayer();
    // After closing, the sequence goes on playing behind the menus. Waiting for that makes the
    // next picture prove that the panel returns while a video is still running.
    ASSERT_TRUE(WaitFor([&] { return sequence->isPlaying && player->IsPlaying(); })) << "on in the background";
    Frames(3);
    Image closed = Shot("closed.png");
    // The same pixel as in the lesson picture, so it matches only if the box is drawn again in its
    // old place.
    EXPECT_TRUE(Near(At(closed, 380, 720 - 620), boxBefore, 12)) << "the panel is back";
    EXPECT_EQ(log.Count(DemoAccounts::kDemoPassword), 0);
}
