// Where the user left off, followed on a real VideoSequence playing real 80-second
// videos headless: what is recorded at each moment (the 5 s cadence on both sides,
// pause, seek, next, close, quit), where a lesson opens again (resumed with its note,
// a watched one at 0:00, Home back to 0:00 taking the note away), and that the background video neither
// reads nor writes a position.
#include "playback/WatchTracker.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputFeed.h"
#include "tests/playback/VideoSequenceFixture.h"

#include <cmath>

using OVRA::WatchHistory;

namespace {
constexpr int kSeconds = 80;
constexpr double kClose = 0.25; // the player's clock against the frame clock
} // namespace

class WatchTrackerTest : public VideoSequenceTest {
protected:
    void SetUp() override {
        VideoSequenceTest::SetUp();
        history->SetAccount("a@example.com");
        AddVideo(1, kSeconds, 1);
        AddVideo(2, kSeconds, 2);
        BuildScene();
        note = &engine->GetScene().CreateObject("ResumeNote", videoCanvas).AddComponent<Text>();
        note->Object().SetActive(false);
        tracker = &engine->GetScene().CreateObject("Watch tracker").AddComponent<WatchTracker>();
        tracker->sequence = sequence;
        tracker->history = history;
        tracker->resumeNote = note;
        Steps(3);
    }

    // Plays video `number` in the foreground until its picture shows and the tracker
    // has begun to follow it.
    void Open(int number) {
        sequence->PlayLesson(data, number, true);
        ASSERT_TRUE(PlayingVideo(number));
        Steps(2);
    }

    // Plays on until the frame clock has moved `seconds` further.
    void PlayFor(double seconds) {
        double until = Time::FrameTime() + seconds;
        StepUntil([&] { return Time::FrameTime() >= until; }, 60);
    }

    double Recorded(int number) const {
        const OVRA::WatchRecord* record = history->Find(course, number);
        return record ? record->position : -1;
    }

    void PressKey(const char* key) {
        Input::Feed().KeyDown(key);
        Step();
        Input::Feed().KeyUp(key);
        Step();
    }

    std::shared_ptr<WatchHistory> history = std::make_shared<WatchHistory>();
    WatchTracker* tracker = nullptr;
    Text* note = nullptr;
};

TEST_F(WatchTrackerTest, WhilePlayingThePositionIsRecordedEveryFiveSecondsAndNotBetween) {
    Open(1);
    const double begun = Recorded(1);
    ASSERT_GE(begun, 0) << "opening records the lesson";
    EXPECT_LT(begun, 1.0);
    PlayFor(4.8);
    EXPECT_DOUBLE_EQ(Recorded(1), begun) << "no write before 5 s";
    PlayFor(0.4);
    EXPECT_NEAR(Recorded(1), begun + 5, 0.5) << "a write at 5 s";
    const double fifth = Recorded(1);
    PlayFor(4.7);
    EXPECT_DOUBLE_EQ(Recorded(1), fifth);
    PlayFor(0.5);
    EXPECT_NEAR(Recorded(1), fifth + 5, 0.5);
}

TEST_F(WatchTrackerTest, PauseSeekNextAndCloseEachRecordAtOnce) {
    Open(1);
    PlayFor(2);
    sequence->TogglePause();
    Step();
    EXPECT_NEAR(Recorded(1), player->GetTime(), kClose) << "the pause";
    EXPECT_GT(Recorded(1), 1.5);

    sequence->TogglePause();
    Step();
    player->SetTime(42);
    Steps(2);
    EXPECT_NEAR(Recorded(1), 42, 0.5) << "the seek";

    PlayFor(1);
    const double left = player->GetTime();
    sequence->NextVideo();
    ASSERT_TRUE(PlayingVideo(2));
    Steps(2);
    EXPECT_NEAR(Recorded(1), left, 0.5) << "moving on keeps where video 1 was left";
    EXPECT_GE(Recorded(2), 0);

    PlayFor(1.5);
    const double second = player->GetTime();
    sequence->ClosePlayer();
    Step();
    EXPECT_NEAR(Recorded(2), second, 0.5) << "the close";
}

TEST_F(WatchTrackerTest, QuittingRecordsThePositionBetweenTheFiveSecondWrites) {
    Open(1);
    PlayFor(3);
    const double now = player->GetTime();
    engine->Shutdown();
    EXPECT_NEAR(Recorded(1), now, 0.5);
}

TEST_F(WatchTrackerTest, ALessonOpensWhereItWasLeftWithItsNoteForThreeSeconds) {
    history->Record(course, 1, 42.4, kSeconds);
    Open(1);
    EXPECT_NEAR(player->GetTime(), 42.4, 0.5);
    ASSERT_TRUE(note->Object().ActiveSelf());
    EXPECT_EQ(note->GetText(), "Resumed at 00:42 \xE2\x80\x94 press Home to start over");
    PlayFor(2.5);
    EXPECT_TRUE(note->Object().ActiveSelf());
    PlayFor(0.6);
    EXPECT_FALSE(note->Object().ActiveSelf()) << "the note goes after 3 s";
}

// Home is the player's key; the tracker sees the jump, records it and takes the note away.
TEST_F(WatchTrackerTest, HomeGoesBackToTheStartAndTakesTheNoteAway) {
    history->Record(course, 1, 42.4, kSeconds);
    Open(1);
    ASSERT_NEAR(player->GetTime(), 42.4, 0.5);
    ASSERT_TRUE(note->Object().ActiveSelf());
    PressKey("home");
    Step();
    EXPECT_LT(player->GetTime(), 0.5);
    EXPECT_LT(Recorded(1), 0.5) << "the jump back is recorded";
    EXPECT_FALSE(note->Object().ActiveSelf()) << "the note's offer was taken";
}

// Another seek leaves the note its 3 s: it still tells how to start over.
TEST_F(WatchTrackerTest, ASeekElsewhereKeepsTheNote) {
    history->Record(course, 1, 42.4, kSeconds);
    Open(1);
    PressKey("end");
    Step();
    EXPECT_GT(player->GetTime(), kSeconds - 6.0);
    EXPECT_TRUE(note->Object().ActiveSelf());
}

// Opening where the history says: positions on both sides of the resume thresholds.
TEST_F(WatchTrackerTest, WatchedOrBarelyStartedLessonsOpenAtTheStart) {
    struct Case {
        double left;
        bool resumes;
    };
    for (Case c : {Case{10.0, false}, Case{11.0, true}, Case{49.5, true}, Case{50.5, false}, Case{79.5, false}}) {
        WatchHistory fresh;
        history->SetAccount("");
        history->SetAccount("a@example.com"); // forgets what the last case recorded
        history->Record(course, 1, c.left, kSeconds);
        Open(1);
        if (c.resumes)
            EXPECT_NEAR(player->GetTime(), c.left, 0.5) << c.left;
        else
            EXPECT_LT(player->GetTime(), 1.0) << c.left;
        EXPECT_EQ(note->Object().ActiveSelf(), c.resumes) << c.left;
        sequence->ClosePlayer();
        Steps(2);
    }
}

TEST_F(WatchTrackerTest, TheBackgroundVideoNeitherReadsNorWritesPositions) {
    history->Record(course, 1, 42.4, kSeconds);
    const std::uint64_t before = history->Version();
    sequence->PlayLesson(data, 1, false);
    ASSERT_TRUE(PlayingVideo(1));
    EXPECT_LT(player->GetTime(), 1.0) << "the background starts at 0:00";
    PlayFor(6);
    player->SetTime(20);
    PlayFor(1);
    sequence->TogglePause();
    Steps(2);
    EXPECT_EQ(history->Version(), before);
    EXPECT_DOUBLE_EQ(Recorded(1), 42.4);
    EXPECT_FALSE(note->Object().ActiveSelf());
}
