// Videos in the window: a picture of known colour converted from its planes by the
// shader, full screen on the near plane of its camera and on a surface of the 3D
// scene through the player's render texture; the sound device opens on SDL's dummy
// driver and the clock keeps going.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Transform.h"
#include "tests/Deadline.h"
#include "tests/fixtures/TestClips.h"

#include <chrono>
#include <thread>

namespace {

class VideoWindowTest : public WindowTest {
protected:
    VideoPlayer& MakePlayer(const std::string& clip) {
        VideoPlayer& player = scene().CreateObject("Video player").AddComponent<VideoPlayer>();
        player.playOnAwake = false;
        player.url = clip;
        return player;
    }
    // Frames (the worker decoding meanwhile on the wall clock) until a picture shows.
    bool UntilShown(VideoPlayer& player) {
        return FramesUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return player.presentedFrames > 0 && player.IsPlaying();
            },
            2000);
    }
};

TEST_F(VideoWindowTest, APictureFillsTheVideoCameraFullScreenWithBarsBesideIt) {
    Camera& camera = AddCamera("Video camera", {0, 0, -5}, Color::Blue());
    camera.Object().tag = "Video Camera";
    VideoPlayer& player = MakePlayer(TestClips::Solid(81, 90, 240, 2, 320, 240)); // red, 4:3
    player.renderMode = VideoRenderMode::CameraNearPlane;
    player.targetCamera = camera;
    player.Play();
    ASSERT_TRUE(UntilShown(player));
    Frames(1);
    Image screen = Capture();
    int w = screen.width, h = screen.height;
    EXPECT_TRUE(Near(At(screen, w / 2, h / 2), {255, 0, 0, 255}, 10));
    EXPECT_TRUE(Near(At(screen, w / 2, 2), {255, 0, 0, 255}, 10)); // top to bottom
    EXPECT_TRUE(Near(At(screen, 3, h / 2), {0, 0, 0, 255}, 4));    // a bar, not the camera's blue
    EXPECT_TRUE(Near(At(screen, w - 3, h / 2), {0, 0, 0, 255}, 4));
}

TEST_F(VideoWindowTest, APictureShowsOnASurfaceThroughTheRenderTexture) {
    Camera& camera = AddCamera("Menu camera", {0, 0, -3}, Color::Blue());
    auto target = RenderTexture::Create(512, 512, 0);
    MeshRenderer& surface = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Surface");
    surface.material = Material::Create(Color::White(), target);
    VideoPlayer& player = MakePlayer(TestClips::Solid(145, 54, 34, 2)); // green
    player.renderMode = VideoRenderMode::RenderTexture;
    player.targetTexture = target;
    player.isLooping = true;
    player.audioOutputMode = VideoAudioOutputMode::None;
    player.Play();
    ASSERT_TRUE(UntilShown(player));
    Frames(1);
    Image screen = Capture();
    Vector2 centre = camera.WorldToScreenPoint({0, 0, 0}).XY();
    EXPECT_TRUE(Near(At(screen, int(centre.x), int(centre.y)), {0, 255, 0, 255}, 10));
    EXPECT_TRUE(Near(At(screen, 3, 3), {0, 0, 255, 255}, 4)); // the camera's own background around it

    Image pixels;
    ASSERT_TRUE(RenderDevice::ReadTexturePixels(*target, pixels));
    EXPECT_EQ(pixels.width, 512);
    EXPECT_TRUE(Near(At(pixels, 256, 256), {0, 255, 0, 255}, 10));
}

TEST_F(VideoWindowTest, TheSoundDeviceOpensAndTheClockFollowsIt) {
    AddCamera("Video camera", {0, 0, -5}, Color::Black());
    VideoPlayer& player = MakePlayer(TestClips::Small(3, 30));
    player.Play();
    ASSERT_TRUE(UntilShown(player));
    EXPECT_TRUE(player.IsSoundAudible());
    // The frame clock gives ten seconds a frame, far more than the real time a frame
    // takes on any machine; the dummy device drains the sound at the real pace, and
    // the playback clock goes with the sound. Frames run until a second of real time
    // has passed and the device has taken sound (an unchanged frame can take well under
    // a millisecond, so a fixed number of them may end before the first callback); the
    // real time is measured, so the frame rate does not matter.
    constexpr double kStep = 10;
    clock->SetStep(kStep);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double from = player.GetTime();
    int frames = 0;
    WaitWithDeadline([&] { return elapsed() >= 1.0 && player.HeardTime(); }, "a second of heard sound",
                     [&] {
                         Frames(1);
                         ++frames;
                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     });
    const double seconds = elapsed();
    ASSERT_TRUE(player.HeardTime());
    EXPECT_TRUE(player.IsPlaying());
    // A drift beyond a jump is taken at once: never further from the sound than a
    // jump and what was heard since the last frame.
    EXPECT_NEAR(player.GetTime(), *player.HeardTime(), VideoPlayer::kAudioJump + 0.1);
    // Far behind what the frame clock alone gives: no further than the real time
    // passed, give or take a jump at either end and a buffer of sound.
    const double bound = seconds + 2 * VideoPlayer::kAudioJump + 0.1;
    ASSERT_GT(frames * kStep, 2 * bound) << frames << " frames in " << seconds << " s cannot tell the clocks apart";
    EXPECT_LT(player.GetTime() - from, bound) << frames << " frames in " << seconds << " s";
}

} // namespace

// A video playing into a texture that no surface drawn shows (its surface hidden, as
// with 3D off) holds its picture and its time, still playing, and goes on from there
// once the surface shows again.
TEST_F(VideoWindowTest, AVideoNobodySeesHoldsStillAndGoesOnWhenItShowsAgain) {
    AddCamera("Menu camera", {0, 0, -3}, Color::Blue());
    auto target = RenderTexture::Create(512, 512, 0);
    MeshRenderer& surface = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Surface");
    surface.material = Material::Create(Color::White(), target);
    VideoPlayer& player = MakePlayer(TestClips::Solid(145, 54, 34, 3));
    player.renderMode = VideoRenderMode::RenderTexture;
    player.targetTexture = target;
    player.isLooping = true;
    player.audioOutputMode = VideoAudioOutputMode::None;
    player.Play();
    ASSERT_TRUE(UntilShown(player));
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            Frames(1);
        }
    };
    run(10);
    EXPECT_TRUE(player.IsSeen());

    surface.Object().SetActive(false);
    run(2);
    EXPECT_FALSE(player.IsSeen());
    double heldAt = player.GetTime();
    std::uint64_t presented = player.presentedFrames, drawn = backend->FramesDrawn();
    run(40);
    EXPECT_DOUBLE_EQ(player.GetTime(), heldAt);
    EXPECT_EQ(player.presentedFrames, presented);
    EXPECT_LE(backend->FramesDrawn() - drawn, 1u) << "nothing moved on the screen";
    EXPECT_TRUE(player.IsPlaying()) << "held, not paused";

    surface.Object().SetActive(true);
    run(20);
    EXPECT_TRUE(player.IsSeen());
    EXPECT_GT(player.GetTime(), heldAt);
    EXPECT_LT(player.GetTime(), heldAt + 0.5) << "from where it was held";
    EXPECT_GT(player.presentedFrames, presented);
}
