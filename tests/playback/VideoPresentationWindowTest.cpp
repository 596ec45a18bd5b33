// The two presentations in a real window: a video of one known colour fills the
// screen in the foreground (the "Video Camera" on, the menu camera off), and after
// the close it shows on the surface of the 3D background through the render
// texture, around which the menu camera's own picture stays.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"
#include "playback/VideoSequence.h"
#include "service/OVRA_ServiceLayer.h"
#include "tests/fixtures/TestClips.h"

#include "platform/core/Platform.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

class VideoPresentationWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PlatformFolders folders; // the storage root the player reads videos from
        folders.persistentData = folder->Path();
        Platform::Configure(folders);
        std::filesystem::create_directories(*folder / "demo");
        ASSERT_TRUE(TestClips::CopyTo(TestClips::Solid(81, 90, 240, 2, 320, 180), *folder / "demo/demo_1.ovra"));
        data->safetitle = "demo";
        Build();
    }
    void TearDown() override {
        WindowTest::TearDown();
        Platform::Configure({});
    }

    void Build() {
        menuCamera = &AddCamera("Menu camera", {0, 0, -3}, Color::Blue());
        Camera& videoCamera = AddCamera("Video camera", {0, 0, -10}, Color::Black());
        videoCamera.Object().tag = VideoSequence::kVideoCameraTag;
        videoCamera.depth = 10;
        videoCamera.SetEnabled(false);
        MeshRenderer& surface = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Surface");
        material = Material::Create(Color::White(), Texture::FromImage(Image{}));
        surface.material = material;

        SceneObject& object = scene().CreateObject("Video player");
        player = &object.AddComponent<VideoPlayer>([&](VideoPlayer& p) {
            p.targetCamera = &videoCamera;
            p.renderMode = VideoRenderMode::RenderTexture;
        });
        sequence = &object.AddComponent<VideoSequence>([&](VideoSequence& s) {
            s.renderMaterial = material;
            s.fallback = material->mainTexture;
            s.videoCanvas = &scene().CreateObject("Player screen");
            s.menuCanvas = &scene().CreateObject("Menus");
        });
        Frames(3); // the first activation: cameras, render texture
    }
    // Frames until the player shows a picture and plays, the worker decoding meanwhile.
    bool UntilPlaying() {
        return FramesUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return player->IsPlaying() && player->currentFrame;
            },
            2000);
    }

    std::shared_ptr<OVRA::LessonData> data = std::make_shared<OVRA::LessonData>();
    Camera* menuCamera = nullptr;
    std::shared_ptr<Material> material;
    VideoPlayer* player = nullptr;
    VideoSequence* sequence = nullptr;
};

TEST_F(VideoPresentationWindowTest, TheForegroundFillsTheScreenAndTheBackgroundShowsOnTheSurface) {
    sequence->PlayLesson(data, 1, true);
    ASSERT_TRUE(UntilPlaying());
    Frames(2);
    Image screen = Capture();
    int w = screen.width, h = screen.height;
    for (auto [x, y] : {std::pair{w / 2, h / 2}, std::pair{4, 4}, std::pair{w - 4, h - 4}})
        EXPECT_TRUE(Near(At(screen, x, y), {255, 0, 0, 255}, 10)) << x << "," << y;

    sequence->ClosePlayer();
    ASSERT_TRUE(UntilPlaying());
    Frames(2);
    screen = Capture();
    Vector2 centre = menuCamera->WorldToScreenPoint({0, 0, 0}).XY();
    EXPECT_TRUE(Near(At(screen, int(centre.x), int(centre.y)), {255, 0, 0, 255}, 10));
    EXPECT_TRUE(Near(At(screen, 4, 4), {0, 0, 255, 255}, 4));
    EXPECT_EQ(material->mainTexture, sequence->rt);
}

} // namespace
