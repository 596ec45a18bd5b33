// The video player on real H.264/AAC files made by the clip encoder, headless: the
// frame clock is the manual clock, the decoding is real and runs on its worker, so
// each step waits (on the wall clock, with a deadline) for the worker to keep up.
#include "platform/media/VideoPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Waits.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoPrepareWait.h"
#include "tests/Deadline.h"
#include "tests/TempFolder.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Gives each test an engine with a single VideoPlayer and counts the events it raises. Tests move
// on through Step and StepUntil, which run engine frames of 1/60 s and let the decoding keep up,
// so expected positions can be worked out from the number of steps.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto manual = std::make_unique<ManualClock>(1.0 / 60.0);
        // The raw pointer is taken before the clock is moved into the engine, which owns it from
        // then on. It stays valid until TearDown resets the engine.
        clock = manual.get();
        engine = std::make_unique<Engine>(std::move(manual));
        SceneObject& object = engine->GetScene().CreateObject("Player");
        player = &object.AddComponent<VideoPlayer>();
        // Switched off before the first frame runs, so playback starts when a test asks for it.
        // The handlers are attached before that frame too, so no event is missed.
        player->playOnAwake = false;
        player->prepareCompleted += [this](VideoPlayer&) { ++prepared; };
        player->loopPointReached += [this](VideoPlayer&) { ++ends; };
        player->errorReceived += [this](VideoPlayer&, const std::string& message) { errors.push_back(message); };
        engine->RunFrame();
    }
    // The handlers capture the fixture, so the engine and the player in it are gone before the
    // fixture's counters are. The pointers clock and player dangle after the reset.
    void TearDown() override {
        engine->Shutdown();
        engine.reset();
    }

    void Step() { StepWithVideo(*engine, player); }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    bool StepUntil(const std::function<bool()>& condition) { return StepWithVideoUntil(*engine, player, condition); }
    // The wait ends on an error as well as on success, so a file that fails to open does not run
    // until the deadline. Tests that need to know which it was look at errors or IsPrepared.
    void Open(const std::string& path) {
        player->url = path;
        player->Prepare();
        ASSERT_TRUE(StepUntil([this] { return player->IsPrepared() || !errors.empty(); }));
    }
    // Prepared and playing, with the first picture shown.
    void Start(const std::string& path) {
        Open(path);
        player->Play();
        ASSERT_TRUE(StepUntil([this] { return player->presentedFrames > 0; }));
    }

    ManualClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    VideoPlayer* player = nullptr;
    int prepared = 0;
    int ends = 0;
    std::vector<std::string> errors;
};

// The clip encoder's files reorder their pictures (B-frames): the first picture comes
// from a one-thread decoder drained after the first keyframe, the threaded decoder
// gives the rest, and together they give every picture once, in order.
TEST(VideoDecoderStart, EveryPictureOfAFileWithReorderedPicturesComesOnceInOrder) {
    // The decoding threads may interleave differently each time, so the whole file is read three
    // times with a new decoder.
    for (int pass = 0; pass < 3; ++pass) {
        VideoDecoder decoder(TestClips::Small(1, 30), nullptr, false);
        std::vector<std::int64_t> indices;
        std::vector<double> times;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // If the deadline passes, the loop simply ends, and the comparison of the indices below
        // fails on the pictures that are missing.
        while (std::chrono::steady_clock::now() < deadline) {
            // No item means nothing is ready yet, not that the file is over: the end arrives as an
            // item of its own. A failed decoder would leave this empty for good, so its status is
            // checked before sleeping.
            std::optional<VideoDecoder::Item> item = decoder.Peek(0);
            if (!item) {
                ASSERT_NE(decoder.GetStatus(), VideoDecoder::Status::Failed) << decoder.TakeError();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            decoder.Pop();
            if (item->IsEnd()) break;
            indices.push_back(item->frame->index);
            times.push_back(item->frame->time);
        }
        // One second at 30 pictures a second gives the indices 0 to 29. Comparing whole lists
        // catches a picture that is lost, repeated or out of order.
        std::vector<std::int64_t> expected(30);
        for (int i = 0; i < 30; ++i) expected[std::size_t(i)] = i;
        EXPECT_EQ(indices, expected) << "pass " << pass;
        ASSERT_FALSE(times.empty());
        EXPECT_DOUBLE_EQ(times.front(), 0.0);
    }
}

TEST_F(VideoPlayerTest, PreparingOpensTheFileAndTellsItsRateCountAndLength) {
    Open(TestClips::Small(2, 30));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(player->IsPrepared());
    EXPECT_TRUE(player->CanSetTime());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FLOAT_EQ(player->FrameRate(), 30.0f);
    // Two seconds at 30 pictures a second make 60. The length below may be off by 0.05 s, one and
    // a half pictures.
    EXPECT_EQ(player->FrameCount(), 60u);
    EXPECT_NEAR(player->Length(), 2.0, 0.05);
    EXPECT_EQ(player->Width(), 160);
    EXPECT_EQ(player->Height(), 120);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, AFrameTaskAwaitsThePreparation) {
    bool resumed = false, preparedWhenResumed = false;
    player->url = TestClips::Small();
    // The lambda takes what it needs as parameters and captures nothing. The closure is a
    // temporary that ends with this statement, while the coroutine runs on; captures would be read
    // from a destroyed object, but parameters live in the coroutine's frame. The references point
    // to locals that outlast the steps below.
    player->StartTask([](VideoPlayer& target, bool& resumed, bool& seen) -> Task<> {
        target.Prepare();
        co_await WaitForPrepared(target);
        resumed = true;
        seen = target.IsPrepared();
    }(*player, resumed, preparedWhenResumed));
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(StepUntil([&] { return resumed; }));
    EXPECT_TRUE(preparedWhenResumed);
}

TEST_F(VideoPlayerTest, PicturesFollowThePlaybackClock) {
    Start(TestClips::Small(2, 30));
    EXPECT_EQ(player->currentFrame->index, 0);
    // 60 steps of 1/60 s make one second, which at 30 pictures a second is picture 30. One picture
    // either way is allowed.
    Steps(60); // one second of frames
    EXPECT_NEAR(player->GetTime(), 1.0, 0.02);
    EXPECT_NEAR(double(player->GetFrame()), 30.0, 1.0);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, PausingHoldsTheClockAndPlayGoesOn) {
    Start(TestClips::Small(2, 30));
    Steps(30);
    player->Pause();
    double held = player->GetTime();
    std::int64_t frame = player->GetFrame();
    // These steps would move a running clock by half a second, so the time is compared for
    // equality, not nearness.
    Steps(30);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_DOUBLE_EQ(player->GetTime(), held);
    EXPECT_EQ(player->GetFrame(), frame);
    player->Play();
    // 15 steps are 0.25 s, counted from the held time: the pause itself must not be added when
    // playing resumes.
    Steps(15);
    EXPECT_NEAR(player->GetTime(), held + 0.25, 0.02);
}

TEST_F(VideoPlayerTest, ASeekLandsWithinOneFrameOfItsTarget) {
    Start(TestClips::Small(3, 30));
    // The targets go both forwards and backwards and mostly fall between pictures. For example
    // 1.23 s lies between picture 36 at 1.2 s and picture 37 at 1.233 s, and either is within the
    // 1/30 s allowed.
    for (double target : {1.23, 0.0, 2.5, 0.51, 2.98}) {
        SCOPED_TRACE(target);
        // Paused, the clock does not run on while the worker seeks, so the time can be held to the
        // exact target below even though the picture may be a frame away.
        player->Pause();
        player->SetTime(target);
        // Read after the seek is asked for and before any step, so a higher count means a picture
        // has been shown since.
        std::uint64_t before = player->presentedFrames;
        ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > before; }));
        EXPECT_LE(std::abs(player->currentFrame->time - target), 1.0 / 30.0);
        EXPECT_NEAR(player->GetTime(), target, 1e-9);
    }
}

TEST_F(VideoPlayerTest, ASeekPastTheEndShowsTheLastPicture) {
    Start(TestClips::Small(2, 30));
    player->SetTime(10.0);
    std::uint64_t before = player->presentedFrames;
    ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > before; }));
    // The clip has 2 * 30 = 60 pictures, so the last index is 59.
    EXPECT_EQ(player->currentFrame->index, 59);
}

TEST_F(VideoPlayerTest, TheEndIsReachedOnceAndPlayingStopsAtTheLastPicture) {
    Start(TestClips::Small(1, 30));
    ASSERT_TRUE(StepUntil([&] { return ends > 0; }));
    // Another half second of frames after the end, in which a repeated event or a clock that ran
    // on would show.
    Steps(30);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->currentFrame->index, 29);
    EXPECT_NEAR(player->GetTime(), 1.0, 0.05);
}

TEST_F(VideoPlayerTest, LoopingRaisesTheEndAtEveryPassAndGoesOn) {
    player->isLooping = true;
    Start(TestClips::Small(1, 30));
    // 210 steps are 3.5 s over a clip of one second: three ends, then 0.5 s into the fourth pass,
    // at picture 15.
    Steps(60 * 3 + 30); // three and a half passes
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(player->GetTime(), 0.5, 0.05);
    EXPECT_NEAR(double(player->currentFrame->index), 15.0, 1.0);
}

TEST_F(VideoPlayerTest, LatePicturesAreDroppedWhenSkippingIsOn) {
    struct Case {
        bool skip;
        bool drops;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.skip);
        // Both cases use the same player. The second expects no drops at all after the first had
        // more than ten, so the counters must start over with the new playback.
        player->Stop();
        player->skipOnDrop = c.skip;
        Start(TestClips::Small(3, 30));
        // A loaded machine decodes slowly: let the queue fill before the stall, so
        // what is dropped depends on the clock alone.
        WaitWithDeadline([&] { return player->BufferedFrames() >= VideoDecoder::kQueueFrames; }, "a full queue",
                         Nap(std::chrono::milliseconds(1)), std::chrono::seconds(5), AtDeadline::End);
        // Moves the clock outside the usual 1/60 s frames. Half a second at 30 pictures a second
        // makes about 15 pictures late at once.
        clock->Move(0.5); // the program stalled for half a second
        Steps(2);
        if (c.drops) {
            // The queue holds fewer pictures than were late: the worker catches up.
            ASSERT_TRUE(StepUntil([&] { return player->currentFrame->index >= 15; }));
            // Of the roughly 15 late pictures most must be dropped rather than shown, hence more
            // than ten on one count and fewer than ten on the other.
            EXPECT_GT(player->droppedFrames, 10u);
            EXPECT_LT(player->presentedFrames, 10u);
        } else {
            EXPECT_EQ(player->droppedFrames, 0u);
            EXPECT_LE(player->currentFrame->index, 3); // one picture a frame, the clock waits
            // Without skipping, the stall is not made up: a clock that had taken it in would
            // already read more than 0.5 s.
            EXPECT_LT(player->GetTime(), 0.2);
        }
    }
}

TEST_F(VideoPlayerTest, PlaybackSpeedScalesTheClock) {
    Start(TestClips::Small(3, 30));
    player->SetPlaybackSpeed(2.0f);
    // 30 steps are 0.5 s, doubled to 1.0 s. The 60 steps at half speed then add 0.5 s, giving 1.5
    // s: a change of speed must not rescale the time already played.
    Steps(30);
    EXPECT_NEAR(player->GetTime(), 1.0, 0.04);
    player->SetPlaybackSpeed(0.5f);
    Steps(60);
    EXPECT_NEAR(player->GetTime(), 1.5, 0.04);
}

TEST_F(VideoPlayerTest, APictureKeepsItsPlanesAndColourTags) {
    Start(TestClips::Solid(81, 90, 240)); // red, limited range
    // This refers to the picture now shown, so it is read before the steps further down put
    // another in its place.
    const VideoFrame& frame = *player->currentFrame;
    ASSERT_EQ(frame.width, 160);
    // Samples are taken at the middle of each plane. Plane 0 is the full 160 x 120; planes 1 and 2
    // are half that each way, 80 x 60, so their middle is (40, 30). The margin of 3 allows for
    // lossy coding.
    EXPECT_NEAR(frame.At(0, 80, 60), 81, 3);
    EXPECT_NEAR(frame.At(1, 40, 30), 90, 3);
    EXPECT_NEAR(frame.At(2, 40, 30), 240, 3);
    EXPECT_FALSE(frame.fullRange);
    EXPECT_EQ(frame.matrix, VideoColorMatrix::Bt601); // untagged and small

    std::shared_ptr<Texture> picture = player->Picture();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Format(), PixelFormat::Yuv420p);
    ASSERT_TRUE(picture->Pixels().IsComplete());
    // The row comes first here, then the column, while At takes the column before the row: both
    // read the same sample.
    EXPECT_NEAR(picture->Pixels().planes[0].Row(60)[80], 81, 3);
    EXPECT_NEAR(picture->Pixels().planes[2].Row(30)[40], 240, 3);
    std::uint64_t version = picture->Version();
    EXPECT_EQ(player->Picture()->Version(), version); // the same picture is not copied again
    std::uint64_t before = player->presentedFrames;
    ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > before; }));
    // A new picture must raise the version, which is how a change of the texture's contents can be
    // told while the same picture leaves it alone.
    EXPECT_GT(player->Picture()->Version(), version);
}

TEST_F(VideoPlayerTest, FilesThatCannotPlayRaiseTheErrorAndThePlayerStaysUsable) {
    TempFolder folder;
    std::string good = TestClips::Small(2, 30);
    auto size = std::filesystem::file_size(good);
    std::string truncated = folder / "cut.mp4";
    std::filesystem::copy_file(good, truncated);
    // Half of a working clip, so the file begins as a proper video and then stops short. This is a
    // different failure from the text file and the empty one below.
    std::filesystem::resize_file(truncated, size / 2);
    std::ofstream(folder / "notes.mp4") << "These are not the pictures you are looking for.\n";
    std::ofstream(folder / "empty.mp4");
    // A FIFO with no writer: a blocking open would hold the worker, and the stop
    // that joins it, for good.
    ASSERT_EQ(::mkfifo((folder / "fifo.mp4").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.mp4");
    struct Case {
        std::string path;
        std::string message; // part of the library's message
    };
    for (const Case& c : {Case{truncated, "the file ends early"},
                          Case{folder / "notes.mp4", "Invalid data found when processing input"},
                          Case{folder / "empty.mp4", "Invalid data found when processing input"},
                          Case{folder / "missing.mp4", "No such file or directory"},
                          Case{folder / "fifo.mp4", "it is a FIFO, not a regular file"},
                          Case{folder / "folder.mp4", "it is not a regular file"}}) {
        SCOPED_TRACE(c.path);
        errors.clear();
        player->Stop();
        player->url = c.path;
        // Play is called without Prepare, so opening the file is part of it and the failure comes
        // back through the event while frames are stepped.
        player->Play();
        ASSERT_TRUE(StepUntil([&] { return !errors.empty(); }));
        EXPECT_NE(errors.front().find(c.message), std::string::npos) << errors.front();
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_FALSE(player->IsPreparing());
    }
    errors.clear();
    // Cleared so that the wait below is for the end of the good file, whatever the earlier ones
    // raised. The same player is used again to show that six failures did not leave it stuck.
    ends = 0;
    Start(good);
    ASSERT_TRUE(StepUntil([&] { return ends > 0; }));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(player->currentFrame->index, 59);
}

TEST_F(VideoPlayerTest, SettingTheFrameBeforeTheFileIsOpenStartsThere) {
    player->SetFrame(0);
    EXPECT_EQ(player->GetFrame(), 0);
    Start(TestClips::Small(2, 30));
    EXPECT_EQ(player->currentFrame->index, 0);
    // Frame 45 is 1.5 s into the clip at 30 pictures a second, so this seek goes forward while the
    // player is playing.
    player->SetFrame(45);
    std::uint64_t before = player->presentedFrames;
    ASSERT_TRUE(StepUntil([&] { return player->presentedFrames > before; }));
    EXPECT_EQ(player->GetFrame(), 45);
}

} // namespace

// A small file whose picture is over 8K (8192 x 8192 4:4:4 10-bit, 231 KB; or one
// side over 8192) is refused from its headers with the reason, before a decoder
// buffer is allocated: the process stays far below what one such picture takes.
TEST_F(VideoPlayerTest, VideosOverEightKAreRefusedBeforeTheirPicturesAreAllocated) {
    // The two files break different limits. 8192 x 8192 is about 67 million pixels, over the 35
    // megapixels; 8448 x 64 is about half a million, but its width is over 8192. A check of the
    // area alone would let the second through.
    for (const char* name : {"h264-444-10bit-8192x8192.mp4", "h264-8448x64.mp4"}) {
        SCOPED_TRACE(name);
        errors.clear();
        player->Stop();
        player->url = std::string(OVRA_HOSTILE_VIDEOS) + "/" + name;
        player->Play();
        ASSERT_TRUE(StepUntil([&] { return !errors.empty(); }));
        EXPECT_NE(errors.front().find("pixels, more than the 8192 x 4320 (35 megapixels) a video may have"),
                  std::string::npos)
            << errors.front();
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_FALSE(player->IsPrepared());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, hence the division. One 8192 x 8192 picture with three full
    // planes of two bytes a sample takes 384 MiB, so allocating even one in full would break the
    // bound. The value is the peak of the whole process, so tests run earlier in it count too.
    EXPECT_LT(usage.ru_maxrss / 1024, 200) << "MiB at the peak";
}
