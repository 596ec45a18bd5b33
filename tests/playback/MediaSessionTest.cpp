// The media session over a headless player on real videos, with a private session
// bus: the screen is kept awake exactly while a lesson plays in the player (never for
// the muted background video, not while paused, not after close), and the desktop's
// media controls (gdbus calls from another program) drive the player as its own
// controls do, with the lesson's metadata following.
#include "playback/MediaSession.h"
#include "tests/PrivateSessionBus.h"
#include "tests/StandInScreenSaver.h"
#include "tests/TestProgram.h"
#include "tests/playback/VideoSequenceFixture.h"

#include <cmath>

namespace {

// Runs a real MediaSession against a bus of its own. Frames stepped here move the player and the
// session, while Gdbus plays the other program, so the effect of a call is waited for with
// StepUntil or a few Steps rather than read at once.
class MediaSessionTest : public VideoSequenceTest {
protected:
    void Begin(std::initializer_list<int> numbers, int seconds) {
        ASSERT_TRUE(privateBus.Up());
        screensaver = std::make_unique<StandInScreenSaver>();
        ASSERT_TRUE(screensaver->Owned());
        AddVideos(numbers, seconds);
        BuildScene();
        session = &sequence->Object().AddComponent<MediaSession>([&](MediaSession& s) { s.sequence = sequence; });
        Steps(3);
        ASSERT_TRUE(session->IsConnected());
    }

    // Frames until the stand-in holds `count` cookies (the bus answers on its own thread).
    bool HeldBecomes(std::size_t count) {
        return StepUntil([&] { return screensaver->Held().size() == count; }, 20);
    }

    std::string Gdbus(const std::vector<std::string>& arguments) {
        // The verb comes first, then the fixed options, then the rest: {"call", "--method", X}
        // runs as call --session --dest ... --object-path ... --method X. The list must not be
        // empty, since front() is read.
        std::vector<std::string> all = {arguments.front(), "--session",
                                        "--dest",          "org.mpris.MediaPlayer2.ovra",
                                        "--object-path",   "/org/mpris/MediaPlayer2"};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        ProgramRun run = RunToEnd("/usr/bin/gdbus", all, root.Path(), std::chrono::seconds(10));
        // A failure becomes text that begins with "failed", which the callers look for at position
        // 0 only.
        return run.exitCode == 0 ? run.output : "failed: " + run.output;
    }
    void Call(const std::string& method) {
        ASSERT_EQ(Gdbus({"call", "--method", "org.mpris.MediaPlayer2.Player." + method}).rfind("failed", 0),
                  std::string::npos);
    }
    void Set(const std::string& property, const std::string& value) {
        // The value is in GVariant text form; the angle brackets in "<0.5>" make it the variant
        // that Properties.Set takes.
        ASSERT_EQ(Gdbus({"call", "--method", "org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player",
                         property, value})
                      .rfind("failed", 0),
                  std::string::npos);
    }
    std::string Get(const std::string& property) {
        // Gives gdbus's raw output, so tests search it for a fragment such as 'Playing' in its
        // quotes; a failed call is not asserted here.
        return Gdbus(
            {"call", "--method", "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", property});
    }

    PrivateBus privateBus;
    std::unique_ptr<StandInScreenSaver> screensaver;
    MediaSession* session = nullptr;
};

TEST_F(MediaSessionTest, TheScreenIsKeptAwakeExactlyWhileALessonPlaysInThePlayer) {
    Begin({1, 2}, 4);
    sequence->PlayLesson(data, 1, false); // behind the menus, muted
    ASSERT_TRUE(PlayingVideo(1));
    // A request that must not come can't be waited for, so ten frames give a wrong one time to
    // show.
    Steps(10);
    EXPECT_EQ(screensaver->Inhibits(), 0) << "the background video lets the screen sleep";

    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    ASSERT_TRUE(HeldBecomes(1));
    sequence->TogglePause();
    ASSERT_TRUE(HeldBecomes(0)) << "paused";
    sequence->TogglePause();
    ASSERT_TRUE(HeldBecomes(1)) << "playing again";
    sequence->ClosePlayer();
    ASSERT_TRUE(HeldBecomes(0)) << "closed";
    Steps(10);
    // Playing and resuming each asked once, pausing and closing each released once. The ten frames
    // before would let a surplus call show.
    EXPECT_EQ(screensaver->Inhibits(), 2);
    EXPECT_EQ(screensaver->Releases(), 2);
}

TEST_F(MediaSessionTest, TheDesktopsMediaControlsDriveThePlayerAndSeeTheLesson) {
    Begin({1, 2}, 4);
    EXPECT_NE(Get("PlaybackStatus").find("'Stopped'"), std::string::npos);
    Call("PlayPause"); // nothing in the player: nothing starts
    Steps(5);
    EXPECT_FALSE(sequence->isPlaying);

    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    Steps(3);
    EXPECT_NE(Get("PlaybackStatus").find("'Playing'"), std::string::npos);
    EXPECT_NE(Get("Metadata").find("/app/ovra/lesson/demo/1"), std::string::npos);
    // Lesson 1 of the two has a successor; after Next the player is at lesson 2, the last, and the
    // same property reads false.
    EXPECT_NE(Get("CanGoNext").find("true"), std::string::npos);

    Call("Pause");
    ASSERT_TRUE(StepUntil([&] { return !player->IsPlaying(); }, 20));
    EXPECT_NE(Get("PlaybackStatus").find("'Paused'"), std::string::npos);
    Call("PlayPause");
    ASSERT_TRUE(StepUntil([&] { return player->IsPlaying(); }, 20));

    Call("Next");
    ASSERT_TRUE(PlayingVideo(2));
    Steps(3);
    EXPECT_NE(Get("Metadata").find("/app/ovra/lesson/demo/2"), std::string::npos);
    EXPECT_NE(Get("CanGoNext").find("false"), std::string::npos);

    // Seek takes an offset in microseconds, so this is 2 s forward within the 4 s video. Call has
    // no room for a method's argument, hence Gdbus directly.
    ASSERT_EQ(Gdbus({"call", "--method", "org.mpris.MediaPlayer2.Player.Seek", "2000000"}).rfind("failed", 0),
              std::string::npos);
    ASSERT_TRUE(StepUntil([&] { return player->GetTime() >= 1.9; }, 20));

    Call("Stop");
    ASSERT_TRUE(StepUntil([&] { return !sequence->isPlaying; }, 20));
    Steps(3);
    EXPECT_NE(Get("PlaybackStatus").find("'Stopped'"), std::string::npos);
}

TEST_F(MediaSessionTest, TheDesktopSetsTheVolumeAndTheSpeedInThePlayersOwnSteps) {
    Begin({1, 2}, 4);
    Set("Volume", "<0.5>"); // nothing in the player: nothing changes
    Steps(5);
    EXPECT_EQ(sequence->volume.Percent(), PlayerVolume::kDefault);

    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    struct VolumeCase {
        std::string value;
        int percent;
        std::string note;
    };
    // 62 % goes to 60 and 33 % to 35, the nearest multiples of five; 1.7 and -0.2 end at 100 and
    // 0. Each case must differ from the volume before it, or the wait would pass without the call.
    for (const VolumeCase& c : {VolumeCase{"<0.62>", 60, "Volume 60 %"}, VolumeCase{"<0.33>", 35, "Volume 35 %"},
                                VolumeCase{"<1.7>", 100, "Volume 100 %"}, VolumeCase{"<-0.2>", 0, "Volume 0 %"}}) {
        SCOPED_TRACE(c.value);
        Set("Volume", c.value);
        ASSERT_TRUE(StepUntil([&] { return sequence->volume.Percent() == c.percent; }, 20));
        EXPECT_EQ(speedLabel->GetText(), c.note);
    }
    // Muted, the desktop sees no volume; a volume it sets unmutes.
    Set("Volume", "<0.4>");
    // Starts the mute check from a volume other than the 0 the last case left, so the 0.0 read
    // below can only come from the mute.
    ASSERT_TRUE(StepUntil([&] { return sequence->volume.Percent() == 40; }, 20));
    backend->TapKey("m");
    ASSERT_TRUE(StepUntil([&] { return sequence->volume.Muted(); }, 20));
    Steps(2);
    EXPECT_NE(Get("Volume").find("0.0"), std::string::npos) << Get("Volume");
    Set("Volume", "<0.8>");
    ASSERT_TRUE(StepUntil([&] { return !sequence->volume.Muted(); }, 20));
    EXPECT_EQ(sequence->volume.Percent(), 80);
    Steps(2);
    EXPECT_NE(Get("Volume").find("0.8"), std::string::npos) << Get("Volume");

    struct RateCase {
        std::string value;
        float speed;
    };
    // The nearest step wins: 1.6 gives 1.5 and 2.2 gives 2, while 9 and 0.1 stop at the ends, 3
    // and 0.5.
    for (const RateCase& c : {RateCase{"<1.6>", 1.5f}, RateCase{"<2.2>", 2.0f}, RateCase{"<9.0>", 3.0f},
                              RateCase{"<0.1>", 0.5f}, RateCase{"<0.8>", 0.75f}}) {
        SCOPED_TRACE(c.value);
        Set("Rate", c.value);
        ASSERT_TRUE(StepUntil([&] { return std::abs(player->PlaybackSpeed() - c.speed) < 1e-4f; }, 20));
        EXPECT_FLOAT_EQ(sequence->ChosenSpeed(), c.speed);
    }
    Steps(2);
    EXPECT_NE(Get("Rate").find("0.75"), std::string::npos) << Get("Rate");
    Set("Rate", "<0.0>");
    ASSERT_TRUE(StepUntil([&] { return !player->IsPlaying(); }, 20)) << "a rate of 0 pauses";
    // The pause is not stored as a speed: the 0.75 of the last case stays.
    EXPECT_FLOAT_EQ(player->PlaybackSpeed(), 0.75f);
}

TEST_F(MediaSessionTest, TheMediaKeysActAsTheControlsDo) {
    Begin({1, 2}, 4);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
    // One key does both: the first tap pauses the playing lesson, the second resumes it.
    backend->TapKey("audio play");
    ASSERT_TRUE(StepUntil([&] { return !player->IsPlaying(); }, 20));
    Steps(2); // the tap's release, so the next press is a press of its own
    backend->TapKey("audio play");
    ASSERT_TRUE(StepUntil([&] { return player->IsPlaying(); }, 20));
    Steps(2);
    backend->TapKey("audio next");
    ASSERT_TRUE(PlayingVideo(2));
    Steps(2);
    backend->TapKey("audio stop");
    ASSERT_TRUE(StepUntil([&] { return !sequence->isPlaying; }, 20));
}

} // namespace
