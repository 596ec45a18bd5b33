// The video player's sound at other speeds than 1x, on real H.264/AAC clips with a
// 440 Hz tone, headless: a captured sound device is played by hand in step with the
// manual frame clock, so the player's clock follows the sample being heard as it
// does on a real device.
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/media/VideoPlayer.h"
#include "tests/Deadline.h"
#include "tests/fixtures/CapturedSound.h"
#include "tests/fixtures/FrequencyAnalysis.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
constexpr double kStep = 1.0 / 60.0;

class VideoSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(kStep));
        soundHandle = engine->Services().Install<AudioOutput>(sound);
        player = &engine->GetScene().CreateObject("Player").AddComponent<VideoPlayer>();
        player->playOnAwake = false;
        player->errorReceived += [this](VideoPlayer&, const std::string& message) { errors.push_back(message); };
        engine->RunFrame();
    }
    void TearDown() override {
        engine->Shutdown();
        engine.reset();
    }

    // A frame, then the device plays that frame's time. The drift is read in the
    // frame, where the player compares its clock with what has been heard so far.
    // As for the pictures, the worker gets a moment (wall clock) to have the sound of
    // the next frames written, as it has in real time before a device asks for it.
    void Step() {
        StepWithVideo(*engine, player);
        drift = Drift();
        if (!sound->last) return;
        WaitWithDeadline([&] { return !player->IsPlaying() || sound->last->QueuedSeconds() >= 2 * kStep; },
                         "the sound of the next frames", Nap(std::chrono::milliseconds(1)),
                         std::chrono::milliseconds(100), AtDeadline::End);
        sound->last->Play(kStep);
    }
    void Start(const std::string& clip, float speed) {
        player->url = clip;
        player->SetPlaybackSpeed(speed);
        player->Play();
        ASSERT_TRUE(
            StepWithVideoUntil(*engine, player, [this] { return player->presentedFrames > 0 || !errors.empty(); }));
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_TRUE(sound->last);
    }
    // Picture clock minus the media time being heard (0 when nothing is heard yet).
    double Drift() const {
        std::optional<double> heard = player->HeardTime();
        return heard ? player->GetTime() - *heard : 0.0;
    }

    std::unique_ptr<Engine> engine;
    std::shared_ptr<CapturedSound> sound = std::make_shared<CapturedSound>();
    ServiceHandle soundHandle;
    VideoPlayer* player = nullptr;
    std::vector<std::string> errors;
    double drift = 0;
};

class VideoSoundSpeeds : public VideoSoundTest, public ::testing::WithParamInterface<float> {};

TEST_P(VideoSoundSpeeds, TheSoundIsHeardAtItsPitchAndLastsTheMediaOverTheSpeed) {
    const float speed = GetParam();
    Start(TestClips::Small(4, 30), speed);
    EXPECT_TRUE(player->IsSoundAudible()) << speed << "x";
    int steps = 0;
    while (player->IsPlaying() && steps < int(4.0 / speed / kStep) + 120) {
        Step();
        ++steps;
        if (steps > 60 && player->IsPlaying()) EXPECT_LT(std::abs(drift), 0.040) << "step " << steps;
    }
    EXPECT_FALSE(player->IsPlaying()) << "the video did not end";
    const CapturedStream& stream = *sound->last;
    const double expected = 4.0 * CapturedStream::kRate / speed;
    EXPECT_NEAR(double(stream.Frames()), expected, 0.02 * expected);
    std::vector<float> heard = stream.Samples();
    EXPECT_NEAR(DominantFrequency(heard, heard.size() / 2 / 4, 16384, CapturedStream::kRate), 440.0, 8.8);
}

INSTANTIATE_TEST_SUITE_P(Speeds, VideoSoundSpeeds, ::testing::Values(0.5f, 1.0f, 1.5f, 2.0f, 3.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "x" + std::to_string(int(std::lround(info.param * 100)));
                         });

// A minute of a lesson at 2x: the picture keeps to the sound being heard (within
// 40 ms, every frame after the first second), and the media runs at twice the frame
// clock, so the pictures did not simply follow a sound that plays too slowly.
TEST_F(VideoSoundTest, AtTwiceTheSpeedPictureAndSoundStayInStepForAMinute) {
    Start(TestClips::Small(60, 30), 2.0f);
    const double startMedia = player->GetTime();
    double worst = 0;
    int steps = 0;
    while (player->IsPlaying() && player->GetTime() < 58.0 && steps < 2000) {
        Step();
        ++steps;
        if (steps > 60) worst = std::max(worst, std::abs(drift));
    }
    EXPECT_GE(player->GetTime(), 58.0);
    EXPECT_LT(worst, 0.040);
    EXPECT_NEAR((player->GetTime() - startMedia) / (steps * kStep), 2.0, 0.01);
}

TEST_F(VideoSoundTest, VolumeAndMuteReachTheSoundDevice) {
    Start(TestClips::Small(2, 30), 1.0f);
    player->SetDirectAudioVolume(0, 0.65f);
    EXPECT_FLOAT_EQ(sound->last->volume, 0.65f);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(0), 0.65f);
    player->SetDirectAudioVolume(0, 7.0f);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(0), 1.0f);
    player->SetDirectAudioMute(0, true);
    EXPECT_TRUE(sound->last->muted);
    EXPECT_FALSE(player->IsSoundAudible());
    player->SetDirectAudioMute(0, false);
    EXPECT_FALSE(sound->last->muted);
}
} // namespace
