// Hardware decoding on real H.264 clips: software only when it is off (nothing asked
// of the hardware, nothing logged), the fall back to software with one log line on a
// machine without VA-API (as CI is), the hardware path where a render node exists,
// and the software decoder's threads by picture size. Its own program, so the first
// decoder here is the process's first to ask for the device.
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/media/HardwareDevice.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoPlayer.h"
#include "tests/Deadline.h"
#include "tests/fixtures/TestClips.h"
#include "tests/fixtures/VideoSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {
constexpr const char* kFallback = "decoding in software";

struct Decoded {
    int pictures = 0;
    std::vector<int> lumaAtCentre;
    bool hardware = false;
    int threads = 0;
    std::string error;
};

// Every picture of the file through a decoder, as fast as it goes (with a deadline).
Decoded DecodeAll(const std::string& path, VideoDecoderOptions options) {
    Decoded result;
    VideoDecoder decoder(path, nullptr, false, {}, options);
    // Takes what the worker has decoded; true at the end of the file or a failure.
    auto takeDecoded = [&] {
        while (std::optional<VideoDecoder::Item> item = decoder.Peek(0)) {
            decoder.Pop();
            if (item->IsEnd()) return true;
            ++result.pictures;
            const VideoFrame& frame = *item->frame;
            result.lumaAtCentre.push_back(frame.At(0, frame.width / 2, frame.height / 2));
            result.hardware = result.hardware || decoder.UsesHardware();
        }
        if (decoder.GetStatus() != VideoDecoder::Status::Failed) return false;
        result.error = decoder.TakeError();
        return true;
    };
    WaitWithDeadline(takeDecoded, "every picture", Nap(std::chrono::microseconds(200)), std::chrono::seconds(30));
    result.threads = decoder.Threads();
    return result;
}

VideoDecoderOptions With(VideoHardwareDecoding hardware, int threads = 0) {
    VideoDecoderOptions options;
    options.hardware = hardware;
    options.threads = threads;
    return options;
}

// The player's setting Off: the decoder never asks for the device and says nothing.
TEST(HardwareDecoding, OffDecodesEveryPictureInSoftwareWithoutAskingTheHardware) {
    LogCapture log;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60.0));
    VideoPlayer& player = engine.GetScene().CreateObject("Player").AddComponent<VideoPlayer>();
    player.playOnAwake = false;
    player.hardwareDecoding = VideoHardwareDecoding::Off;
    player.url = TestClips::Small(2, 30);
    player.Play();
    ASSERT_TRUE(StepWithVideoUntil(engine, &player, [&] { return player.presentedFrames > 0; }));
    EXPECT_FALSE(player.IsHardwareDecoding());
    EXPECT_EQ(player.DecoderThreads(), VideoDecoder::ThreadsFor(160, 120));
    Decoded direct = DecodeAll(TestClips::Small(2, 30), With(VideoHardwareDecoding::Off));
    EXPECT_EQ(direct.pictures, 60);
    EXPECT_FALSE(direct.hardware);
    EXPECT_EQ(log.Count("Hardware decoding"), 0) << log.Joined();
    engine.Shutdown();
}

TEST(HardwareDecoding, WithoutARenderNodeAutoDecodesInSoftwareAndSaysSoInOneLine) {
    if (HardwareDevice::HasRenderNode())
        GTEST_SKIP() << "this machine has a render node (/dev/dri/renderD*): the hardware path runs instead";
    LogCapture log;
    const std::string clip = TestClips::Solid(120, 128, 128, 1);
    Decoded first = DecodeAll(clip, With(VideoHardwareDecoding::Auto));
    Decoded second = DecodeAll(clip, With(VideoHardwareDecoding::Auto));
    Decoded software = DecodeAll(clip, With(VideoHardwareDecoding::Off));
    for (const Decoded* run : {&first, &second}) {
        EXPECT_TRUE(run->error.empty()) << run->error;
        EXPECT_FALSE(run->hardware);
        EXPECT_EQ(run->pictures, software.pictures);
        EXPECT_EQ(run->lumaAtCentre, software.lumaAtCentre);
        EXPECT_EQ(run->threads, VideoDecoder::ThreadsFor(160, 120));
    }
    EXPECT_EQ(log.Count("[VideoPlayer] Hardware decoding: not available (no render node in /dev/dri); " +
                        std::string(kFallback)),
              1)
        << log.Joined();
    EXPECT_EQ(log.Count("Hardware decoding"), 1) << "one line for the process, not one a video";
}

TEST(HardwareDecoding, WithARenderNodeThePicturesComeFromTheHardwareOrItSaysWhyNot) {
    if (!HardwareDevice::HasRenderNode())
        GTEST_SKIP() << "no render node (/dev/dri/renderD*) on this machine, so the VA-API path cannot run here; "
                        "the fall back to software is tested instead";
    LogCapture log;
    const std::string clip = TestClips::Solid(120, 128, 128, 1, 640, 360);
    Decoded hardware = DecodeAll(clip, With(VideoHardwareDecoding::Auto));
    Decoded software = DecodeAll(clip, With(VideoHardwareDecoding::Off));
    EXPECT_TRUE(hardware.error.empty()) << hardware.error;
    EXPECT_EQ(hardware.pictures, software.pictures);
    if (!hardware.hardware) {
        EXPECT_EQ(log.Count(kFallback), 1) << "a fall back says why: " << log.Joined();
        EXPECT_EQ(hardware.lumaAtCentre, software.lumaAtCentre);
        return;
    }
    EXPECT_EQ(hardware.threads, 1);
    ASSERT_EQ(hardware.lumaAtCentre.size(), software.lumaAtCentre.size());
    for (std::size_t i = 0; i < software.lumaAtCentre.size(); ++i)
        EXPECT_NEAR(hardware.lumaAtCentre[i], software.lumaAtCentre[i], 3) << "picture " << i;
}

TEST(HardwareDecoding, TheSoftwareDecoderRunsTheThreadsThePictureSizeNeeds) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    struct Case {
        int width, height, threads;
    };
    for (Case c : {Case{160, 120, VideoDecoder::kThreadsUpTo720p}, Case{1280, 720, VideoDecoder::kThreadsUpTo720p},
                   Case{1920, 1080, VideoDecoder::kThreadsUpTo1080p}, Case{1920, 1088, VideoDecoder::kThreadsUpTo1080p},
                   Case{3840, 2160, VideoDecoder::kThreadsAbove1080p}}) {
        EXPECT_EQ(VideoDecoder::ThreadsFor(c.width, c.height), std::min(c.threads, cores)) << c.width;
    }
    Decoded asked = DecodeAll(TestClips::Small(1, 30), With(VideoHardwareDecoding::Off, 3));
    EXPECT_EQ(asked.threads, 3);
    EXPECT_EQ(asked.pictures, 30);
}
} // namespace
