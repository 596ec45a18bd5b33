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

namespace {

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
        std::vector<std::string> all = {arguments.front(), "--session",
                                        "--dest",          "org.mpris.MediaPlayer2.ovra",
                                        "--object-path",   "/org/mpris/MediaPlayer2"};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        ProgramRun run = RunToEnd("/usr/bin/gdbus", all, root.Path(), std::chrono::seconds(10));
        return run.exitCode == 0 ? run.output : "failed: " + run.output;
    }
    void Call(const std::string& method) {
        ASSERT_EQ(Gdbus({"call", "--method", "org.mpris.MediaPlayer2.Player." + method}).rfind("failed", 0),
                  std::string::npos);
    }
    std::string Get(const std::string& property) {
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

    ASSERT_EQ(Gdbus({"call", "--method", "org.mpris.MediaPlayer2.Player.Seek", "2000000"}).rfind("failed", 0),
              std::string::npos);
    ASSERT_TRUE(StepUntil([&] { return player->GetTime() >= 1.9; }, 20));

    Call("Stop");
    ASSERT_TRUE(StepUntil([&] { return !sequence->isPlaying; }, 20));
    Steps(3);
    EXPECT_NE(Get("PlaybackStatus").find("'Stopped'"), std::string::npos);
}

TEST_F(MediaSessionTest, TheMediaKeysActAsTheControlsDo) {
    Begin({1, 2}, 4);
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(PlayingVideo(1));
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
