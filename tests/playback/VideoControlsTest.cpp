// The per-frame step of the video sequence: the fade of the controls, the icon, the
// time label and slider, slider seeking, triggers, the auxiliary axis, and the
// keys added for the foreground presentation. The frame clock is stepped by hand and
// each time threshold is checked on both sides.
#include "tests/playback/VideoSequenceFixture.h"

#include "platform/core/Numeric.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/media/AudioSource.h"

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;
using Ms = VideoSequence::TimeSpan;

TEST(VideoSequenceText, TheTimeLabelShowsHoursOnlyForVideosOfAnHourOrMore) {
    struct Case {
        Ms elapsed, total;
        const char* text;
    };
    // The total alone decides the form: 3:07 into a video of 1:02:05 reads 0:03:07, so both halves
    // match. Parts of a second are cut, not rounded, so 59:58.999 stays 59:58.
    for (Case c :
         {Case{Ms(0), Ms(0), "00:00/00:00"}, Case{3min + 7s, 12min + 40s, "03:07/12:40"},
          Case{59min + 58s + 999ms, 59min + 59s, "59:58/59:59"}, Case{3min + 7s, 1h + 2min + 5s, "0:03:07/1:02:05"},
          Case{1h + 2min + 5s, 1h + 2min + 5s, "1:02:05/1:02:05"}, Case{Ms(0), 1h, "0:00:00/1:00:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VideoSequence::TimeLabelText(c.elapsed, c.total), c.text);
    }
}

TEST(VideoSequenceText, TheDurationComesFromTheFramesElseFromTheContainerElseIsZero) {
    struct Case {
        std::uint64_t frames;
        float rate;
        double container;
        Ms expected;
    };
    // Frames divided by rate win when both are above zero: 60 / 30 gives 2 s despite a container
    // that says 9, 107970 / 30 = 3599 s is 59:59, and 111750 / 30 = 3725 s is 1:02:05. With either
    // at 0 the container's seconds count.
    for (Case c :
         {Case{60, 30, 9, Ms(2000)}, Case{107970, 30, 0, 59min + 59s}, Case{111750, 30, 0, 1h + 2min + 5s},
          Case{0, 30, 2.5, Ms(2500)}, Case{60, 0, 2.5, Ms(2500)}, Case{0, 0, 0, Ms(0)}, Case{60, 0, 0, Ms(0)}}) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(VideoSequence::VideoDuration(c.frames, c.rate, c.container), c.expected);
    }
}

TEST(VideoSequenceText, TheControlsFadeDuringTheSecondSecondAfterInput) {
    struct Case {
        float seconds, alpha;
    };
    // Between 1 and 2 s the alpha is 2 minus the seconds, so 1.03125 gives 0.96875. The
    // odd-looking times are multiples of 1/32, which a float holds exactly.
    for (Case c : {Case{0, 1}, Case{0.96875f, 1}, Case{1.0f, 1}, Case{1.03125f, 0.96875f}, Case{1.5f, 0.5f},
                   Case{1.96875f, 0.03125f}, Case{2.0f, 0}, Case{5.0f, 0}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_FLOAT_EQ(VideoSequence::ControlsAlpha(c.seconds), c.alpha);
    }
}

class ControlsTest : public VideoSequenceTest {
protected:
    void Begin(int seconds = 1) {
        AddVideos({1, 2}, seconds);
        BuildScene();
        Steps(3);
    }
    CanvasGroup& Group() { return *sequence->videoUIGroup.Get(); }
    // The release gets a frame of its own, so pressing the same key again counts as a new press.
    void Press(const char* key) {
        Input::Feed().KeyDown(key);
        Step();
        Input::Feed().KeyUp(key);
        Step();
    }
    // Takes one frame only, with the button down, so a caller can read the effect of that frame;
    // the release reaches the next frame.
    void Button(const char* name) {
        Input::Feed().VirtualButtonDown(name);
        Step();
        Input::Feed().VirtualButtonUp(name);
    }
    // Seeks the paused player and waits for the picture there.
    void PausedAt(double seconds) {
        // Toggled only while playing, since on a paused player the toggle would start it.
        if (player->IsPlaying()) sequence->TogglePause();
        player->SetTime(seconds);
        // Read after the seek, so the wait below ends only on a picture presented since.
        std::uint64_t shown = player->presentedFrames;
        ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > shown; }));
    }
};

TEST_F(ControlsTest, TheControlsStayOneSecondFadeOutOverTheNextAndComeBackWithInput) {
    Begin();
    sequence->PlayLesson(data, 1, true);
    Input::Feed().KeyDown("a");
    FrameAt(10.0); // a key held: active
    // Released before the next frame, so 10.0 stays the time of the last input and the cases below
    // lie 0.96875 to 2.03125 s after it.
    Input::Feed().KeyUp("a");
    EXPECT_FLOAT_EQ(sequence->lastInputTime, 10.0f);
    struct Case {
        double at;
        float alpha;
        bool shown;
    };
    // At 12.0 the alpha reaches 0 and the controls object itself is switched off.
    for (Case c : {Case{10.96875, 1, true}, Case{11.0, 1, true}, Case{11.03125, 0.96875f, true}, Case{11.5, 0.5f, true},
                   Case{11.96875, 0.03125f, true}, Case{12.0, 0, false}, Case{12.03125, 0, false}}) {
        SCOPED_TRACE(c.at);
        FrameAt(c.at);
        EXPECT_FLOAT_EQ(Group().alpha, c.alpha);
        EXPECT_EQ(controls->ActiveSelf(), c.shown);
    }
    Input::Feed().MouseButtonDown(0);
    FrameAt(13.0);
    Input::Feed().MouseButtonUp(0);
    EXPECT_FLOAT_EQ(Group().alpha, 1);
    EXPECT_TRUE(controls->ActiveSelf());
}

TEST_F(ControlsTest, EachNamedInputCountsAsActivityAndAnAxisAtRestDoesNot) {
    Begin();
    struct Case {
        const char* axis;
        float value;
        bool active;
    };
    // Horizontal counts from 0.01 in either direction and 0.009 is rest, while Mouse X counts at
    // 0.001 already.
    for (Case c :
         {Case{"Horizontal", 0.01f, true}, Case{"Horizontal", -0.01f, true}, Case{"Horizontal", 0.009f, false},
          Case{"AuxHorizontal", 0.01f, true}, Case{"AuxHorizontal", -0.009f, false}, Case{"Mouse X", 0.001f, true}}) {
        SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.value));
        // Five seconds on from the last frame, so lastInputTime can equal this time only if this
        // very frame counted as input.
        double at = Time::FrameTime() + 5;
        Input::Feed().VirtualAxis(c.axis, c.value);
        FrameAt(at);
        Input::Feed().VirtualAxis(c.axis, 0);
        EXPECT_EQ(sequence->lastInputTime == static_cast<float>(at), c.active);
        Step();
    }
}

TEST_F(ControlsTest, HideSkipsTheActivityTestOnceWhileTheControlsAreFullyShown) {
    Begin();
    FrameAt(20.0);
    Input::Feed().KeyDown("a");
    FrameAt(20.5);
    EXPECT_FLOAT_EQ(sequence->lastInputTime, 20.5f);
    // _Hide leaves a flag that the next frame uses up: the frame at 21.0 skips the held key, and
    // the one at 21.5 sees it again. At 21.0 only 0.5 s have passed since the input, so the
    // controls are still fully shown.
    sequence->_Hide();
    FrameAt(21.0); // the key is still held, but this frame is not tested
    EXPECT_FLOAT_EQ(sequence->lastInputTime, 20.5f);
    EXPECT_FALSE(sequence->hideFlag);
    FrameAt(21.5);
    Input::Feed().KeyUp("a");
    EXPECT_FLOAT_EQ(sequence->lastInputTime, 21.5f);
}

TEST_F(ControlsTest, TheIconShowsPauseWhilePlayingAndPlayOtherwise) {
    Begin();
    Step();
    EXPECT_EQ(icon->sprite, playSprite);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    Step();
    EXPECT_EQ(icon->sprite, pauseSprite);
    Click(*playButton);
    Step();
    EXPECT_EQ(icon->sprite, playSprite);
}

TEST_F(ControlsTest, TheLabelAndSliderFollowTheVideoOnceItIsPrepared) {
    Begin(2);
    // A marker text, so a refresh before the video is prepared would show.
    timeLabel->SetText("unchanged");
    sequence->PlayLesson(data, 1, true);
    Step();
    EXPECT_EQ(timeLabel->GetText(), "unchanged"); // not prepared yet
    ASSERT_TRUE(PlayingVideo(1));
    PausedAt(1.0);
    Step();
    EXPECT_EQ(sequence->duration, Ms(2000));
    EXPECT_EQ(sequence->current, Ms(1000));
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    EXPECT_EQ(timeLabel->GetText(), "00:01/00:02");
}

TEST_F(ControlsTest, ASliderClickSeeksOnceAndLandsWithinOneFrame) {
    Begin(2);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    PausedAt(0.2);
    // The slider is set without its callback and _SetPlayback called by hand. That raises
    // isClicked; the next frame does the seek, to 0.75 of 2 s = 1.5 s, and lowers it.
    slider->SetValueWithoutNotify(0.75f);
    sequence->_SetPlayback();
    EXPECT_TRUE(sequence->isClicked);
    std::uint64_t shown = player->presentedFrames;
    Step();
    EXPECT_FALSE(sequence->isClicked);
    ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > shown; }));
    EXPECT_LE(std::abs(player->currentFrame->time - 1.5), 1.0 / 30.0);
}

TEST_F(ControlsTest, WhileScrubbingTheDragMovesTheVideoAndTheSliderIsNotRefreshed) {
    Begin(2);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    PausedAt(0.5);
    Step();
    std::string label = timeLabel->GetText();
    sequence->_BeginScrubbing();
    sequence->_SetPlayback(); // a click during the drag does nothing more
    EXPECT_FALSE(sequence->isClicked);
    for (float value : {0.25f, 0.5f, 0.9f}) {
        slider->SetValueWithoutNotify(value);
        Step();
        // Each frame of the drag puts the player at the slider's share of the 2 s, 0.9 giving 1.8
        // s, while the label keeps its old text.
        EXPECT_NEAR(player->GetTime(), 2.0 * value, 1e-6);
        EXPECT_FLOAT_EQ(slider->Value(), value);
        EXPECT_EQ(timeLabel->GetText(), label);
    }
    sequence->_EndScrubbing();
    ASSERT_TRUE(StepUntil([&] { return timeLabel->GetText() != label; }));
    // The drag ended at 1.8 s, cut to 00:01.
    EXPECT_EQ(timeLabel->GetText(), "00:01/00:02");
}

TEST_F(ControlsTest, TriggersJumpTenSecondsWithinTheVideo) {
    Begin(12);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    struct Case {
        double from;
        const char* trigger;
        double to;
    };
    // 4 - 10 stops at 0 and 3 + 10 stops at the length, 12; the other two cases move the full ten
    // seconds. The player is paused first so its own progress can't blur the result.
    for (Case c : {Case{4.0, "LeftTrigger", 0.0}, Case{10.5, "LeftTrigger", 0.5}, Case{1.0, "RightTrigger", 11.0},
                   Case{3.0, "RightTrigger", 12.0}}) {
        SCOPED_TRACE(std::string(c.trigger) + " from " + std::to_string(c.from));
        PausedAt(c.from);
        Button(c.trigger);
        EXPECT_NEAR(player->GetTime(), c.to, 1e-5);
    }
}

TEST_F(ControlsTest, TheAuxiliaryAxisSetsTheSpeedAndRewindsWithResume) {
    Begin(3);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    struct Case {
        float axis, speed;
    };
    // 0.5 still plays at normal speed and 1.0 doubles it; back at rest the speed returns to 1.
    for (Case c : {Case{0.005f, 1.0f}, Case{0.5f, 1.0f}, Case{1.0f, 2.0f}, Case{0.0f, 1.0f}}) {
        SCOPED_TRACE(c.axis);
        Input::Feed().VirtualAxis("AuxHorizontal", c.axis);
        Step();
        EXPECT_FLOAT_EQ(player->PlaybackSpeed(), c.speed);
        EXPECT_TRUE(player->IsPlaying());
    }
    PausedAt(2.5);
    sequence->TogglePause();
    Step();
    ASSERT_TRUE(player->IsPlaying());
    Input::Feed().VirtualAxis("AuxHorizontal", -0.5f);
    // A negative axis pauses the player and keeps in lastResumeState that it was playing, so
    // letting go of the axis can start it again.
    Step();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(sequence->lastResumeState);
    double before = player->GetTime();
    Step();
    // At -0.5 a frame goes back 1 s. Two more would pass the start, so the time stays at 0.
    EXPECT_NEAR(player->GetTime(), before - 1.0, 1e-5);
    Step();
    Step();
    EXPECT_NEAR(player->GetTime(), 0.0, 1e-9); // no further than the start
    Input::Feed().VirtualAxis("AuxHorizontal", 0);
    Step();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(sequence->lastResumeState);
}

TEST_F(ControlsTest, BracketsStepTheSpeedMMutesAndFSwitchesFullScreenInTheForegroundOnly) {
    Begin(3);
    sequence->PlayLesson(data, 1, false);
    ASSERT_TRUE(PlayingVideo(1));
    // In the background the keys must do nothing: the speed stays 1 and full screen is not
    // toggled.
    Press("]");
    Press("f");
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 1.0f);
    EXPECT_EQ(fullScreenToggles, 0);

    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    Press("]");
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 1.25f);
    EXPECT_TRUE(speedLabel->Object().ActiveSelf());
    EXPECT_EQ(speedLabel->GetText(), "Speed 1.25x");
    // Steps are 0.25 up to 2, so 1.25 takes three presses, and 0.5 above it. From 2.5 the first
    // press reaches 3 and the other two stay there.
    for (int i = 0; i < 3; ++i) Press("]");
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 2.0f);
    Press("]");
    EXPECT_EQ(speedLabel->GetText(), "Speed 2.5x");
    for (int i = 0; i < 3; ++i) Press("]");
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 3.0f);
    // More presses than there are steps, so the lower end, 0.5, is reached and held.
    for (int i = 0; i < 10; ++i) Press("[");
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 0.5f);
    EXPECT_EQ(speedLabel->GetText(), "Speed 0.5x");
    Steps(100); // the note goes after a moment; the axis at rest keeps the chosen speed
    EXPECT_FALSE(speedLabel->Object().ActiveSelf());
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 0.5f);

    // M is the learner's mute: on the audio source the direct output goes through,
    // so a new video or presentation keeps it.
    AudioSource* source = player->GetTargetAudioSource(0);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->mute);
    Press("m");
    EXPECT_TRUE(source->mute);
    EXPECT_FALSE(player->IsSoundAudible());
    EXPECT_EQ(speedLabel->GetText(), "Muted");
    Press("m");
    EXPECT_FALSE(source->mute);
    EXPECT_EQ(speedLabel->GetText(), "Volume 100 %");
    Press("f");
    // The F pressed in the background was not counted, so this is the first switch.
    EXPECT_EQ(fullScreenToggles, 1);
}

} // namespace
