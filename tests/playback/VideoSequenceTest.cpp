// The video sequence player, headless, on real videos in a temporary storage root:
// the play list, the two presentations, the renames for the decoder and their
// recovery, and the failures.
#include "tests/playback/VideoSequenceFixture.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "tests/fixtures/TestClips.h"

#include <filesystem>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

// Tests on a sequence whose start step has already run. Begin is called by each test and not from
// SetUp, because the set of files differs from test to test.
class SequenceStarted : public VideoSequenceTest {
protected:
    // After this the cameras are collected and the render texture exists, so PlayLesson can switch
    // the presentation at once.
    void Begin(std::initializer_list<int> numbers, int seconds = 1) {
        AddVideos(numbers, seconds);
        BuildScene();
        Steps(3); // the first activation: cameras, render texture
    }
};

// Three clips of one second run out by themselves. The play mode is raised once on opening and
// once on closing; moving from one video to the next raises nothing, hence exactly {true, false}
// at the end.
TEST_F(SequenceStarted, PlaysTheCourseInOrderThenClosesToTheBackgroundWithTheDetailsMenu) {
    Begin({1, 2, 3});
    ASSERT_EQ(sequence->cameras.size(), 2u);
    ASSERT_TRUE(sequence->rt);
    EXPECT_EQ(sequence->rt->Width(), 512);
    EXPECT_EQ(player->targetTexture, sequence->rt);
    EXPECT_TRUE(mainMenu->IsShown());

    sequence->PlayLesson(data, 1, true);
    EXPECT_TRUE(sequence->isPlaying);
    EXPECT_TRUE(InForeground());
    EXPECT_EQ(playModes, std::vector<bool>{true});
    EXPECT_TRUE(log.Contains("[VideoPlayer] Playing: " + VideoFile(1)));
    ASSERT_TRUE(PlayingVideo(1));
    ASSERT_TRUE(PlayingVideo(2));
    EXPECT_EQ(sequence->currentIndex, 2);
    EXPECT_TRUE(InForeground());
    ASSERT_TRUE(PlayingVideo(3));
    // There is no video 4, so the end of video 3 closes the player and the index stays at 3.
    ASSERT_TRUE(StepUntil([&] { return !sequence->isPlaying; }));

    EXPECT_EQ(sequence->currentIndex, 3);
    EXPECT_TRUE(InBackground());
    EXPECT_FALSE(mainMenu->IsShown());
    EXPECT_TRUE(lessonMenu->IsShown());
    EXPECT_EQ(playModes, (std::vector<bool>{true, false}));
    // The last video goes on from its start, muted and looping, into the texture.
    ASSERT_TRUE(PlayingVideo(3));
    EXPECT_LT(player->GetTime(), 0.5);
    EXPECT_FALSE(player->IsSoundAudible());
    EXPECT_TRUE(log.Contains("[VideoPlayer] Prep completed!"));
}

// Video 4 exists but is not reached: at the end of video 2 the sequence looks for number 3, does
// not find it and closes with the index still at 2.
TEST_F(SequenceStarted, ACourseWithAGapStopsBeforeIt) {
    Begin({1, 2, 4});
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(2));
    ASSERT_TRUE(StepUntil([&] { return !sequence->isPlaying; }));
    EXPECT_EQ(sequence->currentIndex, 2);
    EXPECT_TRUE(InBackground());
    EXPECT_TRUE(lessonMenu->IsShown());
}

// From video 1 there is nothing before it, so the button closes and the index stays 1. From video
// 2 it goes to 1 and the player stays in the foreground.
TEST_F(SequenceStarted, PreviousClosesAtTheFirstVideoAndPlaysTheOneBeforeOtherwise) {
    struct Case {
        int from;
        bool closes;
        int then;
    };
    Begin({1, 2});
    for (Case c : {Case{1, true, 1}, Case{2, false, 1}}) {
        SCOPED_TRACE(c.from);
        sequence->PlayLesson(data, c.from, true);
        ASSERT_TRUE(PlayingVideo(c.from));
        // Drops the event from opening, so that only what the click raises is compared: one false
        // for a close, nothing for a step back.
        playModes.clear();
        Click(*previousButton);
        EXPECT_EQ(sequence->currentIndex, c.then);
        EXPECT_EQ(sequence->isPlaying, !c.closes);
        if (c.closes) {
            EXPECT_TRUE(InBackground());
            EXPECT_EQ(playModes, std::vector<bool>{false});
        } else {
            EXPECT_TRUE(InForeground());
            EXPECT_TRUE(playModes.empty());
            ASSERT_TRUE(PlayingVideo(c.then));
        }
    }
}

TEST_F(SequenceStarted, NextAndCloseButtonsMoveOnAndClose) {
    Begin({1, 2});
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    Click(*nextButton);
    EXPECT_EQ(sequence->currentIndex, 2);
    ASSERT_TRUE(PlayingVideo(2));
    Click(*nextButton); // no video 3
    EXPECT_FALSE(sequence->isPlaying);
    EXPECT_TRUE(InBackground());
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    Click(*closeButton);
    EXPECT_TRUE(InBackground());
    EXPECT_TRUE(lessonMenu->IsShown());
    // Closing does not stop the video: it plays on in the background.
    ASSERT_TRUE(PlayingVideo(1));
}

// The index takes the requested number even though the file is missing, while the play mode, the
// log and the screens stay untouched. PlayAtIndex differs in that it raises the play mode.
TEST_F(SequenceStarted, AMissingFileInPlayLessonOnlyClearsThePlayingFlag) {
    Begin({1});
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    log.Clear();
    playModes.clear();
    sequence->PlayLesson(data, 5, true);
    EXPECT_FALSE(sequence->isPlaying);
    EXPECT_EQ(sequence->currentIndex, 5);
    EXPECT_TRUE(playModes.empty());
    EXPECT_FALSE(log.Contains("[VideoPlayer]"));
    EXPECT_TRUE(videoCanvas->ActiveSelf()); // the screens are as they were
    EXPECT_TRUE(videoCamera->IsEnabled());
}

// The failed call raises a single false but does not close the player, so the foreground stays up
// with nothing playing. PlayAllFromStart then shows that the sequence can still be started from
// video 1.
TEST_F(SequenceStarted, AMissingFileInPlayRaisesThePlayModeAndLeavesTheScreen) {
    Begin({1});
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    playModes.clear();
    sequence->PlayAtIndex(9);
    EXPECT_FALSE(sequence->isPlaying);
    EXPECT_EQ(playModes, std::vector<bool>{false});
    EXPECT_TRUE(videoCanvas->ActiveSelf());
    EXPECT_TRUE(videoCamera->IsEnabled());
    sequence->PlayAllFromStart();
    EXPECT_TRUE(sequence->isPlaying);
    ASSERT_TRUE(PlayingVideo(1));
}

TEST_F(SequenceStarted, TheFileCarriesItsMp4NameWhilePreparedAndItsOwnNameOneFrameAfterPlayBegins) {
    Begin({1});
    sequence->PlayLesson(data, 1, true);
    // No frame has run since PlayLesson, so the rename is done inside the call itself.
    EXPECT_EQ(CourseListing(), Names{"demo_1.mp4"});
    EXPECT_EQ(player->url, VideoFile(1, ".mp4"));
    // StepUntil stops at the frame in which playing begins, which lets the next lines tell that
    // frame from the one after it, when the name goes back.
    ASSERT_TRUE(StepUntil([&] { return player->IsPlaying(); }));
    EXPECT_EQ(CourseListing(), Names{"demo_1.mp4"}); // the frame in which playing began
    Step();
    EXPECT_EQ(CourseListing(), Names{"demo_1.ovra"});
    EXPECT_TRUE(player->IsPlaying()); // the open file plays on under its new name
}

TEST_F(SequenceStarted, AStoppedPreparationGivesTheFileItsNameBack) {
    Begin({1, 2});
    sequence->PlayLesson(data, 1, true);
    EXPECT_EQ(CourseListing(), (Names{"demo_1.mp4", "demo_2.ovra"}));
    sequence->PlayLesson(data, 2, true); // before video 1 was prepared
    // Again no frame lies between the call and the listing: giving video 1 its name back and
    // renaming video 2 both happen within PlayLesson.
    EXPECT_EQ(CourseListing(), (Names{"demo_1.ovra", "demo_2.mp4"}));
    ASSERT_TRUE(PlayingVideo(2));
}

TEST_F(SequenceStarted, ALeftOverMp4IsRecoveredUnlessItsOvraExists) {
    Begin({1});
    // A crash between the renames left video 2 under its preparing name.
    ASSERT_TRUE(TestClips::CopyTo(TestClips::Small(1, 30, 2), VideoFile(2, ".mp4")));
    // Only "demo_2.mp4" exists for this number, yet PlayLesson finds it, plays it and leaves it as
    // "demo_2.ovra" afterwards.
    sequence->PlayLesson(data, 2, true);
    EXPECT_TRUE(sequence->isPlaying);
    ASSERT_TRUE(PlayingVideo(2));
    Step();
    EXPECT_EQ(CourseListing(), (Names{"demo_1.ovra", "demo_2.ovra"}));

    // With both names present the ".mp4" is left alone and named in a warning; the
    // stored file plays under its own name and nothing is replaced.
    Click(*closeButton);
    // Video 2 is prepared anew for the background, under its ".mp4" name. Waiting until it plays,
    // and so is past its preparation, keeps that rename out of the next part.
    ASSERT_TRUE(StepUntil([&] { return player->IsPlaying(); }));
    std::ofstream(VideoFile(1, ".mp4")) << "not to be lost";
    log.Clear();
    sequence->PlayLesson(data, 1, true);
    EXPECT_TRUE(log.Count(LogLevel::Warning, VideoFile(1, ".mp4")) > 0);
    // PlayingVideo(1) would wait in vain here, since it looks for a url ending in "_1.mp4" and
    // this video plays under its ".ovra" name.
    ASSERT_TRUE(StepUntil([&] { return player->IsPlaying(); }));
    Steps(2);
    EXPECT_EQ(CourseListing(), (Names{"demo_1.mp4", "demo_1.ovra", "demo_2.ovra"}));
    std::ifstream kept(VideoFile(1, ".mp4"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not to be lost");
}

// Video 2 exists, so an end that moved on would show as index 2. Three ends with the index still
// at 1 prove that the clip loops.
TEST_F(SequenceStarted, TheBackgroundLoopsWithAnEndAtEachPassAndDoesNotMoveOn) {
    Begin({1, 2});
    sequence->PlayLesson(data, 1, false);
    EXPECT_TRUE(InBackground());
    EXPECT_EQ(playModes, std::vector<bool>{false});
    ASSERT_TRUE(PlayingVideo(1));
    Step();
    ends = 0;
    ASSERT_TRUE(StepUntil([&] { return ends >= 3; }));
    EXPECT_EQ(sequence->currentIndex, 1);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(InBackground());
    EXPECT_EQ(material->mainTexture, sequence->rt);
}

TEST_F(SequenceStarted, SpacePausesAndResumesTheBackgroundVideoToo) {
    Begin({1});
    sequence->PlayLesson(data, 1, false);
    ASSERT_TRUE(PlayingVideo(1));
    Input::Feed().KeyDown("space");
    Step();
    Input::Feed().KeyUp("space");
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(material->mainTexture, fallback); // drawing into the texture, not playing
    // A frame with the key up separates the two presses, so the second KeyDown counts as a new
    // one.
    Step();
    Input::Feed().KeyDown("space");
    Step();
    Input::Feed().KeyUp("space");
    EXPECT_TRUE(player->IsPlaying());
    // The resume is checked after its own frame and the texture one frame later, so the test does
    // not demand both in the same frame.
    Step();
    EXPECT_EQ(material->mainTexture, sequence->rt);
}

// Uses the plain fixture because the hook must be set before BuildScene, which Begin would call
// too early. With no cameras collected the call has nothing to switch, but the video itself still
// plays.
TEST_F(VideoSequenceTest, PlayLessonBeforeTheCamerasAreCollectedChangesNoCameraOrRenderMode) {
    AddVideos({1});
    // A count the scene cannot have, so the 0 expected below also proves that the hook ran.
    std::size_t camerasAtCall = 99;
    // Captures a local by reference, which is fine because the hook runs in the Step below, while
    // the test body is still active.
    beforeStart = [&] {
        camerasAtCall = sequence->cameras.size();
        sequence->PlayLesson(data, 1, false);
    };
    BuildScene();
    Step();
    EXPECT_EQ(camerasAtCall, 0u);
    EXPECT_TRUE(videoCamera->IsEnabled());
    EXPECT_TRUE(menuCamera->IsEnabled());
    EXPECT_EQ(player->renderMode, VideoRenderMode::CameraNearPlane); // the player's own
    EXPECT_FALSE(videoCanvas->ActiveSelf());
    EXPECT_TRUE(menuCanvas->ActiveSelf());
    ASSERT_TRUE(PlayingVideo(1));
}

// Video 1 is the first half of a good file and video 3 is plain text. Each must log an error, stay
// stopped and get its own name back, and neither may keep the good video 2 from playing
// afterwards.
TEST_F(SequenceStarted, FilesThatCannotPlayAreLoggedAndTheNextOnePlays) {
    Begin({2});
    std::string good = VideoFile(2);
    std::filesystem::copy_file(good, VideoFile(1));
    std::filesystem::resize_file(VideoFile(1), std::filesystem::file_size(good) / 2);
    std::ofstream(VideoFile(3)) << "plain text, not a video";
    for (int number : {1, 3}) {
        SCOPED_TRACE(number);
        // Without this the second pass would be satisfied by the error the first one logged.
        log.Clear();
        sequence->PlayLesson(data, number, true);
        ASSERT_TRUE(StepUntil([&] { return log.Contains("[VideoPlayer] Error: "); }));
        // The error is logged first; the check that the file has its name back allows one more
        // frame.
        Step();
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_TRUE(std::filesystem::exists(VideoFile(number))); // its name is back
    }
    sequence->PlayLesson(data, 2, true);
    ASSERT_TRUE(PlayingVideo(2));
}

TEST_F(SequenceStarted, DestructionPutsTheFallbackBack) {
    Begin({1});
    sequence->PlayLesson(data, 1, false);
    ASSERT_TRUE(PlayingVideo(1));
    Step();
    EXPECT_EQ(material->mainTexture, sequence->rt);
    // The fixture shares ownership of the material, which therefore outlives the sequence and
    // would go on showing its render texture if the fallback were not put back.
    engine->GetScene().Destroy(sequence->Object());
    Step();
    EXPECT_EQ(material->mainTexture, fallback);
}

} // namespace

// A video whose preparation fails (here its picture is over 8K) is not a black
// player at 00:00/00:00: the player screen says why, its controls stay up and Close
// is selected; the next video that prepares takes the message away.
TEST_F(SequenceStarted, AVideoThatCannotBePreparedSaysWhyWithCloseSelected) {
    Begin({2});
    Text& failureLabel = engine->GetScene().CreateObject("Failure", videoCanvas).AddComponent<Text>();
    // Starts hidden, so that its becoming active can serve as the signal that the failure was
    // shown.
    failureLabel.Object().SetActive(false);
    sequence->failureLabel = &failureLabel;
    // BuildScene makes no event system; this test needs one to ask which control is selected.
    EventSystem& events = engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    ASSERT_TRUE(TestClips::CopyTo(std::string(OVRA_HOSTILE_VIDEOS) + "/h264-444-10bit-8192x8192.mp4", VideoFile(1)));

    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(StepUntil([&] { return failureLabel.Object().ActiveSelf(); }));
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(failureLabel.text.rfind("This video cannot be played: its picture is 8192 x 8192 pixels", 0), 0u)
        << failureLabel.text;
    // A failed preparation does not close the player: the foreground stays, so that the message
    // can be read.
    EXPECT_TRUE(InForeground());
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &closeButton->Object());
    // Lets five seconds without input pass in a single frame, to see whether idle controls begin
    // to fade.
    FrameAt(Time::FrameTime() + 5);
    // Guards the next line, which dereferences the same component.
    ASSERT_TRUE(controls->GetComponent<CanvasGroup>());
    EXPECT_FLOAT_EQ(controls->GetComponent<CanvasGroup>()->alpha, 1.0f) << "the controls do not fade away";

    Click(*nextButton);
    ASSERT_TRUE(PlayingVideo(2));
    EXPECT_FALSE(failureLabel.Object().ActiveSelf());
}
