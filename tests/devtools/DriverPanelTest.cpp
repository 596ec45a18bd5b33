// The service driver panel through the headless GUI recorder, against the
// reference course service on loopback: what each mode draws, and a developer's
// way through it (sign in, list, download with its progress box, the course data
// as JSON, sign out).
#include "devtools/OVRA_DriverUI.h"

#include "platform/headless/HeadlessBackend.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/store/Files.h"
#include "playback/VideoSequence.h"
#include "service/JsonMapper.h"
#include "tests/fixtures/TestClips.h"
#include "tests/service/ServiceFixture.h"

#include "library/LocaleText.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

using namespace OVRA;

namespace {

// Adds a headless GUI backend to the service fixture and drives the panel by captions. The usual
// step is to queue input, run a frame so that the panel handles it, and run another before reading
// what the new state draws.
class DriverPanel : public ServiceFixture {
protected:
    // The base class is constructed first, so its engine exists when the backend is installed in
    // it. The 1280 x 720 size is what the rectangles expected below are worked out from.
    DriverPanel() : backend(*engine, 1280, 720) {}

    // The layer and the panel on one object, as the developer scene places them.
    OVRA_DriverUI& AddPanel(const std::string& apiBase) {
        OVRA_ServiceLayer& layer = AddService(apiBase);
        OVRA_DriverUI& panel = layer.Object().AddComponent<OVRA_DriverUI>();
        // One frame lets both components start and the panel draw once, so a caller may click
        // straight away.
        Frames(1);
        return panel;
    }
    GuiRecorder& gui() { return backend.Gui(); }
    // Gives null when no control of that kind has exactly this text, which tests also use to prove
    // that something is not drawn. Fetch the record again after running frames, since it describes
    // one pass.
    const GuiRecord* Drawn(GuiControl kind, const std::string& text) { return gui().Find(kind, text); }
    std::vector<GuiRecord> Buttons() { return gui().Find(GuiControl::Button); }
    // Depth 1 means inside one scroll view, which leaves out "Submit", "Logout" and "X". The video
    // buttons of an open lesson panel have depth 1 as well, so the result is purely the course
    // list only while no videos are listed.
    std::vector<std::string> CourseButtons() {
        std::vector<std::string> captions;
        for (const GuiRecord& record : Buttons())
            if (record.scrollDepth == 1) captions.push_back(record.text);
        return captions;
    }
    // The click is only queued until the frame runs. That frame may have drawn controls before the
    // click took effect, so run one more before checking what the panel shows as a result.
    void Click(const std::string& caption) {
        gui().ClickNext(caption);
        Frames(1);
    }

    HeadlessBackend backend;
};

// Three courses make three rows of 20 in the signed-in list, which is where its content height of
// 60 comes from.
const std::vector<CatalogueCourseSpec> kCourses{
    {"alpha", "", 1, 2, 3000, false}, {"beta", "", 2, 0, 0, false}, {"gamma", "", 3, 1, 2000, false}};

} // namespace

TEST_F(DriverPanel, SignedOutPanelOffersTheFieldsSubmitAndALockedResult) {
    StartService(kCourses);
    AddPanel(service.BaseUrl());
    Frames(1);
    const GuiRecord* box = Drawn(GuiControl::Box, "OVRA API Driver");
    ASSERT_NE(box, nullptr);
    // The box starts at a tenth of the screen each way (128, 72) and takes 0.4 of its width (512)
    // and 0.8 of its height (576). Its contents are inset by 10, hence x 138 and a full row width
    // of 492.
    EXPECT_EQ(box->rect, Rect(128, 72, 512, 576));
    const GuiRecord* userLabel = Drawn(GuiControl::Label, "Username: ");
    ASSERT_NE(userLabel, nullptr);
    EXPECT_EQ(userLabel->rect, Rect(138, 102, 118, 20));
    ASSERT_EQ(gui().Find(GuiControl::TextField).size(), 1u);
    // The field ends where the full-width rows end: 266 + 364 = 630 = 138 + 492. The rows follow
    // at steps of 30, from 102 through 132 and 162 to 192.
    EXPECT_EQ(gui().Find(GuiControl::TextField)[0].rect, Rect(266, 102, 364, 20));
    ASSERT_NE(Drawn(GuiControl::Label, "Pass: "), nullptr);
    EXPECT_EQ(Drawn(GuiControl::Label, "Pass: ")->rect, Rect(138, 132, 118, 20));
    const GuiRecord* submit = Drawn(GuiControl::Button, "Submit");
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->rect, Rect(138, 162, 492, 20));
    const GuiRecord* result = Drawn(GuiControl::Label, "Result: LOCKED");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->tint, Color::Red());
    EXPECT_EQ(result->rect, Rect(138, 192, 492, 20));
    // The red of the result line must stay with that line and not colour the other controls.
    EXPECT_EQ(Drawn(GuiControl::Button, "Submit")->tint, Color::White());
    auto views = gui().Find(GuiControl::ScrollView);
    ASSERT_EQ(views.size(), 1u);
    // Compared with a tolerance because the height is a fraction of the screen's, 0.6 x 720. The
    // view begins at the lower edge of the result line (192 + 20 = 212) and its width of 502
    // reaches the box's right edge at 640.
    EXPECT_NEAR(views[0].rect.height, 432, 0.001) << "0.6 of the screen's height";
    EXPECT_EQ(views[0].rect.Min(), Vector2(138, 212));
    EXPECT_EQ(views[0].rect.width, 502);
    EXPECT_EQ(views[0].content.height, 0) << "an empty course list has no height";
    EXPECT_TRUE(CourseButtons().empty());
}

TEST_F(DriverPanel, ScrollContentIsAsTallAsTheWholeListButOnlyStoredCoursesTakeARow) {
    // No service is started for this test. The list is filled by hand on the layer, so what the
    // panel draws depends on these records alone.
    OVRA_DriverUI& panel = AddPanel("http://127.0.0.1:1");
    for (int i = 0; i < 30; ++i) {
        auto src = std::make_shared<LessonSource>();
        src->safetitle = "c" + std::to_string(i);
        src->number = "N" + std::to_string(i);
        // True for 3, 13 and 23 only, so three of the thirty courses count as stored.
        src->existsLocally = i % 10 == 3;
        panel.layer->availableLessons.push_back(src);
    }
    Frames(1);
    auto views = gui().Find(GuiControl::ScrollView);
    ASSERT_EQ(views.size(), 1u);
    // The height counts all courses, 30 x 20 = 600, although three rows are drawn. The width is 20
    // less than the view's 502.
    EXPECT_EQ(views[0].content, Rect(0, 0, 482, 600));
    EXPECT_EQ(CourseButtons(), (std::vector<std::string>{"N3", "N13", "N23"}));
    const GuiRecord* second = Drawn(GuiControl::Button, "N13");
    // N13 is the second stored course and so takes row 1 at y 20, not the y 260 that its place in
    // the whole list would give.
    EXPECT_EQ(second->rect, Rect(0, 20, 482, 20)) << "stored courses follow each other without gaps";
    EXPECT_EQ(second->tint, Color::Green());

    // A stored course whose data record is not among the local courses opens nothing.
    Click("N3");
    EXPECT_EQ(panel.currentData, nullptr);
}

// One session from start to end, in which each step relies on the state left by the one before.
// The same caption "N-alpha" first downloads the course and later opens it, as the course has
// become stored in between.
TEST_F(DriverPanel, DeveloperSignsInDownloadsACourseReadsItsDataAndSignsOut) {
    StartService(kCourses);
    OVRA_DriverUI& panel = AddPanel(service.BaseUrl());
    OVRA_ServiceLayer& layer = *panel.layer;
    // Wait for the connection before submitting, so the sign-in does not depend on how quickly the
    // connection test finishes.
    ASSERT_TRUE(PumpUntil([&] { return layer.IsConnected(); }, "the connection test"));

    // Typing reaches the fields; the password is drawn masked and kept only in its field.
    gui().TypeNextAfterLabel("Username: ", "user@example.com");
    gui().TypeNextAfterLabel("Pass: ", "user-password");
    // One pass takes the queued text in, and a second draws the fields with their final content
    // for the mask check.
    Frames(1);
    Frames(1);
    EXPECT_EQ(panel.user, "user@example.com");
    EXPECT_EQ(panel.pass, "user-password");
    auto fields = gui().Find(GuiControl::PasswordField);
    ASSERT_EQ(fields.size(), 1u);
    std::string bullets;
    // The bytes are a bullet in UTF-8, three per character. The typed password has 13 characters,
    // so 13 bullets are expected, not 13 bytes.
    for (int i = 0; i < 13; ++i) bullets += "\xE2\x80\xA2";
    EXPECT_EQ(fields[0].shownText, bullets);

    Click("Submit");
    ASSERT_TRUE(PumpUntil([&] { return panel.state == States::SignedIn; }, "the signed-in panel"));
    Frames(1);
    EXPECT_TRUE(layer.IsSignedIn());
    EXPECT_EQ(Drawn(GuiControl::Button, "Submit"), nullptr);
    const GuiRecord* logout = Drawn(GuiControl::Button, "Logout");
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->rect, Rect(138, 112, 492, 20));
    EXPECT_EQ(CourseButtons(), (std::vector<std::string>{"N-alpha", "N-beta", "N-gamma"}));
    EXPECT_EQ(Drawn(GuiControl::Button, "N-alpha")->tint, Color::Red()) << "not stored yet";
    EXPECT_EQ(gui().Find(GuiControl::ScrollView)[0].content.height, 60);

    // A course not stored locally downloads; the progress box follows it.
    Click("N-alpha");
    EXPECT_EQ(panel.state, States::Download);
    // The panel remembers the mode it left, and the end of the download takes it back there.
    EXPECT_EQ(panel.lastState, States::SignedIn);
    std::set<std::string> captions;
    // Progress is shown as a fraction from 0.0 to 1.0 with one decimal, not as a percentage. The
    // point is the English notation.
    std::regex oneDecimal("[01]\\.[0-9]");
    bool barShown = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Tested first, because once the panel has left the download mode there is no progress
            // box to look at and the wait is over.
            if (panel.state != States::Download) return true;
            auto boxes = gui().Find(GuiControl::Box);
            // Boxes come in drawing order: the panel, the progress caption, then the green bar.
            // The pass looked at first may still be from the previous mode and have fewer, so the
            // indexes are used only from three boxes on.
            if (boxes.size() >= 3) {
                captions.insert(boxes[1].text);
                EXPECT_TRUE(std::regex_match(boxes[1].text, oneDecimal)) << boxes[1].text;
                EXPECT_EQ(boxes[1].tint, Color::Grey());
                EXPECT_EQ(boxes[1].rect, Rect(138, 122, 492, 20));
                EXPECT_EQ(boxes[2].tint, Color::Green());
                EXPECT_EQ(boxes[2].text, "");
                // The bar starts with no width, so one wider look during the whole download is
                // enough. The flag is kept because a later pass may not have a bar any more.
                if (boxes[2].rect.width > 0) barShown = true;
            }
            return false;
        },
        "the end of the download", std::chrono::seconds(30)));
    EXPECT_EQ(panel.state, States::SignedIn) << "back to the mode it came from";
    EXPECT_TRUE(captions.count("0.0")) << "the box starts at zero";
    // The captions are kept in a set, so more than one entry means that the value really changed
    // and was not just redrawn.
    EXPECT_GT(captions.size(), 1u) << "and moves with the download";
    EXPECT_TRUE(barShown);
    Frames(1);
    EXPECT_EQ(Drawn(GuiControl::Button, "N-alpha")->tint, Color::Green());
    EXPECT_EQ(Drawn(GuiControl::Label, "Result: UNLOCKED 1/3"), nullptr) << "the result line is the signed-out panel's";

    // A stored course opens its data record as pretty-printed JSON.
    Click("N-alpha");
    ASSERT_NE(panel.currentData, nullptr);
    EXPECT_EQ(panel.currentData->safetitle, "alpha");
    Frames(1);
    const GuiRecord* lesson = Drawn(GuiControl::Box, "N-alpha");
    ASSERT_NE(lesson, nullptr);
    // The lesson panel has the size of the driver panel and begins at its right edge, 128 + 512 =
    // 640.
    EXPECT_EQ(lesson->rect, Rect(640, 72, 512, 576));
    ASSERT_NE(Drawn(GuiControl::Button, "X"), nullptr);
    EXPECT_EQ(Drawn(GuiControl::Button, "X")->rect, Rect(640, 72, 20, 20));
    // The expected text comes from the same mapper with an indent of 4, and the label is looked up
    // by the whole text, so any difference in content or layout makes the lookup fail.
    std::string json = JsonMapper::Write(*panel.currentData).dump(4);
    const GuiRecord* view = Drawn(GuiControl::Label, json);
    ASSERT_NE(view, nullptr) << "the JSON view shows the record";
    EXPECT_EQ(view->rect, Rect(10, 30, 10000, 10000));
    // The lookup above would also succeed if both sides were wrong in the same way. This checks
    // the text itself: the key stands on its own line, indented by four spaces.
    EXPECT_NE(json.find("\n    \"safetitle\": \"alpha\""), std::string::npos) << json;

    // Signing out keeps the lesson panel; the signed-out list shows the stored course.
    Click("Logout");
    EXPECT_EQ(panel.state, States::SignedOut);
    EXPECT_FALSE(layer.IsSignedIn());
    Frames(1);
    ASSERT_NE(Drawn(GuiControl::Box, "N-alpha"), nullptr) << "the lesson panel stays open across modes";
    EXPECT_NE(Drawn(GuiControl::Label, "Result: LOCKED"), nullptr);
    // Only the front is compared, since the open lesson panel may add buttons at the same scroll
    // depth after the course list.
    EXPECT_EQ(CourseButtons().front(), "N-alpha");
    EXPECT_EQ(Drawn(GuiControl::Button, "N-alpha")->tint, Color::Green());
    Click("X");
    EXPECT_EQ(panel.currentData, nullptr);
    Frames(1);
    EXPECT_EQ(Drawn(GuiControl::Box, "N-alpha"), nullptr);

    EXPECT_EQ(log.Count("user-password"), 0) << "the password never reaches the log";
    EXPECT_EQ(ReadFile(Path("auth")).find("user-password"), std::string::npos) << "nor the login file";
    // Written out first, so that the file read next holds what the store has in memory and not an
    // earlier state.
    store.Flush();
    EXPECT_EQ(ReadFile(profile / "prefs.json").find("user-password"), std::string::npos) << "nor the preferences";
}

// A stored sign-in that the layer restores at start needs no "Submit": the panel
// shows the signed-in panel, whose "Logout" signs out again.
TEST_F(DriverPanel, RestoredSignInShowsTheSignedInPanel) {
    StartService(kCourses);
    // The login file and the last sign-in state must both be in place before the panel is added,
    // because the layer restores the sign-in when it starts.
    WriteLoginFile(std::chrono::minutes(5), kCourses);
    SetLastLogState(1);
    OVRA_DriverUI& panel = AddPanel(service.BaseUrl());
    ASSERT_TRUE(PumpUntil([&] { return panel.layer->IsSignedIn(); }, "the restored sign-in"));
    // The layer is signed in before the panel has necessarily reacted, so frames are run to let
    // the panel take over the state.
    Frames(2);
    EXPECT_EQ(panel.state, States::SignedIn);
    ASSERT_NE(Drawn(GuiControl::Button, "Logout"), nullptr);
    Click("Logout");
    EXPECT_EQ(panel.state, States::SignedOut);
    Frames(1);
    EXPECT_NE(Drawn(GuiControl::Button, "Submit"), nullptr);
}

TEST_F(DriverPanel, FailedSignInStaysSignedOutWithSubmitOffered) {
    StartService(kCourses);
    OVRA_DriverUI& panel = AddPanel(service.BaseUrl());
    ASSERT_TRUE(PumpUntil([&] { return panel.layer->IsConnected(); }, "the connection test"));
    panel.user = "user@example.com";
    panel.pass = "wrong";
    int replies = 0;
    // A refused sign-in leaves the panel's state as it was, so there is no change to wait for.
    // Counting the replies tells that the answer has arrived.
    panel.layer->onAuthResponse.Add([&] { ++replies; });
    Click("Submit");
    ASSERT_TRUE(PumpUntil([&] { return replies > 0; }, "the sign-in reply"));
    // These frames give the panel the chance to react to the reply; without them the checks would
    // pass simply because nothing had been processed yet.
    Frames(2);
    EXPECT_EQ(panel.state, States::SignedOut);
    EXPECT_NE(Drawn(GuiControl::Button, "Submit"), nullptr);
    EXPECT_NE(Drawn(GuiControl::Label, "Result: LOCKED"), nullptr);
}

TEST_F(DriverPanel, ProgressBoxWithoutADownloadReadsZeroInTheLocalesNotation) {
    OVRA_DriverUI& panel = AddPanel("http://127.0.0.1:1");
    // The mode is set directly and no download is begun, so there is no progress to show and the
    // caption must fall back to zero.
    panel.state = States::Download;
    panel.lastState = States::Download; // stays: nothing ends it
    std::string saved = LocaleText::CurrentLocale();
    LocaleText::SetLocale("de_DE");
    Frames(1);
    // Put back before the first check, so a failing ASSERT cannot leave the German notation to
    // later tests.
    LocaleText::SetLocale(saved);
    auto boxes = gui().Find(GuiControl::Box);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, "0,0");
    EXPECT_EQ(boxes[2].rect.width, 0) << "an empty bar";
}

namespace {
// The player as a scene has it: a video camera for the foreground, a main camera, the
// player's screen and the player itself under a stage object.
struct PlayerRig {
    // The scene owns all four. The pointers are for the tests to look at and are good only while
    // the scene keeps the objects.
    SceneObject* stage = nullptr;
    SceneObject* screen = nullptr;
    VideoSequence* sequence = nullptr;
    VideoPlayer* player = nullptr;

    // The player is a child of the stage, so with stageActive false it is inactive too, whatever
    // its own flag says. The screen always begins hidden, as before a first foreground video.
    PlayerRig(Scene& scene, bool stageActive) {
        SceneObject& videoEye = scene.CreateObject("Video Camera");
        videoEye.tag = VideoSequence::kVideoCameraTag;
        Camera& videoCamera = videoEye.AddComponent<Camera>();
        videoCamera.SetEnabled(false);
        scene.CreateObject("Main Camera").AddComponent<Camera>();
        screen = &scene.CreateObject("Player Screen");
        screen->SetActive(false);
        stage = &scene.CreateObject("Player Stage");
        stage->SetActive(stageActive);
        SceneObject& object = scene.CreateObject("Video Player", stage);
        // The camera is handed over in the callback that is part of adding the component. The
        // sequence is added to the same object after the player.
        player = &object.AddComponent<VideoPlayer>([&](VideoPlayer& p) { p.targetCamera = &videoCamera; });
        sequence = &object.AddComponent<VideoSequence>();
        sequence->videoCanvas = screen;
    }
};
} // namespace

class DriverPanelVideos : public DriverPanel {
protected:
    // A stored course of two real videos and one without videos.
    void WriteCourses() {
        // WriteCourse lays out the stored course first. The loop then puts real clips under the
        // names delta_1 and delta_2, replacing files already there, so that the player has
        // something it can decode. An ASSERT that fails here ends this helper only.
        WriteCourse("delta", 4, 2, 2);
        for (int number : {1, 2})
            ASSERT_TRUE(std::filesystem::copy_file(TestClips::Small(1, 10),
                                                   Path("delta/delta_" + std::to_string(number) + ".ovra"),
                                                   std::filesystem::copy_options::overwrite_existing));
        WriteCourse("empty", 5, 0);
    }
};

TEST_F(DriverPanelVideos, VideoButtonsPlayThroughThePlayerAndThePanelHidesWhileItsScreenShows) {
    WriteCourses();
    PlayerRig rig(engine->GetScene(), true);
    OVRA_DriverUI& panel = AddPanel("http://127.0.0.1:1");
    panel.videoPlayer = rig.sequence;
    Frames(2);
    std::vector<std::string> listed = CourseButtons();
    // Sorted so that the check does not depend on the order in which the stored courses were
    // listed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"N-delta", "N-empty"}));

    // A course without videos: its box, "X" and the JSON view only.
    Click("N-empty");
    Frames(1);
    ASSERT_NE(Drawn(GuiControl::Box, "N-empty"), nullptr);
    EXPECT_EQ(gui().Find(GuiControl::ScrollView).size(), 2u) << "the course list and the JSON view";

    Click("N-delta");
    Frames(1);
    auto views = gui().Find(GuiControl::ScrollView);
    // The course list, the JSON view and, drawn last, the video list. The empty course above had
    // only the first two, so index 2 exists only for a course with videos.
    ASSERT_EQ(views.size(), 3u);
    // The video list begins at 0.4 of the screen's height, 0.4 x 720 = 288. Its two videos make a
    // content height of 40, and the second button stands at y 20.
    EXPECT_NEAR(views[2].rect.y, 288, 0.01);
    EXPECT_EQ(views[2].rect.x, 640);
    EXPECT_EQ(views[2].content, Rect(0, 0, 492, 40));
    const GuiRecord* second = Drawn(GuiControl::Button, "Video 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rect, Rect(10, 20, 482, 20));
    EXPECT_EQ(second->scrollDepth, 1);

    Click("Video 2");
    EXPECT_TRUE(rig.sequence->isPlaying);
    // Videos are numbered from 1, so the second button gives 2 and not the list position 1.
    EXPECT_EQ(rig.sequence->currentIndex, 2) << "the video's own number";
    // The pass of the click itself had already begun with the panel visible, so one more frame is
    // needed to see it gone.
    Frames(1);
    EXPECT_TRUE(gui().LastPass().empty()) << "nothing of the panel while a video plays";
    ASSERT_TRUE(
        PumpUntil([&] { return rig.player->IsPlaying() && rig.player->url.find("delta_2") != std::string::npos; },
                  "the second video playing"));
    EXPECT_TRUE(rig.screen->ActiveSelf());
    EXPECT_TRUE(gui().LastPass().empty());

    // Closing sends the video on in the background, which sets the player's flag
    // again; the panel stays, as the player's screen is gone.
    rig.sequence->ClosePlayer();
    Frames(1);
    EXPECT_NE(Drawn(GuiControl::Box, "OVRA API Driver"), nullptr) << "back when the player closes";
    EXPECT_NE(Drawn(GuiControl::Box, "N-delta"), nullptr);
    // Here isPlaying is true again, just as during the foreground video. What differs is the
    // inactive player screen, so the panel must not decide by the playing flag alone.
    ASSERT_TRUE(PumpUntil([&] { return rig.sequence->isPlaying && rig.player->IsPlaying(); }, "the background video"));
    Frames(1);
    EXPECT_FALSE(rig.screen->ActiveSelf());
    EXPECT_NE(Drawn(GuiControl::Box, "OVRA API Driver"), nullptr) << "a video behind the menus hides nothing";
}

TEST_F(DriverPanelVideos, VideoButtonActivatesThePlayersParentFirst) {
    WriteCourses();
    // The stage starts inactive, so the player under it could not run. The button has to activate
    // the parent before it starts the video.
    PlayerRig rig(engine->GetScene(), false);
    OVRA_DriverUI& panel = AddPanel("http://127.0.0.1:1");
    panel.videoPlayer = rig.sequence;
    Frames(1);
    Click("N-delta");
    // No extra frame is needed between the two clicks: each waits for the next pass, and by then
    // the lesson panel is open and draws its video buttons.
    Click("Video 1");
    EXPECT_TRUE(rig.stage->ActiveSelf());
    EXPECT_TRUE(rig.sequence->isPlaying);
    EXPECT_EQ(rig.sequence->currentIndex, 1);
}

TEST_F(DriverPanel, VideoButtonDoesNothingWithoutAPlayer) {
    WriteCourse("delta", 4, 1, 1);
    // The panel's videoPlayer is deliberately left unset here. The button is still offered, and
    // pressing it must change neither the open lesson nor the panel's visibility.
    OVRA_DriverUI& panel = AddPanel("http://127.0.0.1:1");
    Click("N-delta");
    Frames(1);
    ASSERT_NE(Drawn(GuiControl::Button, "Video 1"), nullptr);
    Click("Video 1");
    Frames(1);
    EXPECT_NE(Drawn(GuiControl::Box, "OVRA API Driver"), nullptr);
    EXPECT_NE(panel.currentData, nullptr);
}
