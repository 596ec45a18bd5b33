// The window draws a frame only when its picture changes or one is asked for.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/gui/Gui.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Texture.h"
#include "platform/render/Transform.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/GuiLayer.h"
#include "tests/fixtures/TestClips.h"

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makes an opaque square of one colour; color.a is ignored and alpha is fixed at 255.
Image Filled(Rgba color) {
    Image image;
    image.width = image.height = 4;
    // 4 columns by 4 rows by 4 bytes, 64 in all, so the loop below writes 16 pixels.
    image.pixels.resize(4 * 4 * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = static_cast<std::uint8_t>(color.r);
        image.pixels[i + 1] = static_cast<std::uint8_t>(color.g);
        image.pixels[i + 2] = static_cast<std::uint8_t>(color.b);
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Counts its GUI passes with a GUI to draw into and without one.
class GuiPassWatcher : public Component {
public:
    int withGui = 0;
    int withoutGui = 0;
    // The conditional yields the counter itself, so ++ changes the chosen member. A pass adds to
    // exactly one of them, and their sum is the number of passes.
    void OnGui() override { ++(Gui::Current() ? withGui : withoutGui); }
};

} // namespace

class FramePacingWindowTest : public WindowTest {
protected:
    // Frames drawn while `count` frames run after the change.
    std::uint64_t DrawnAfter(const std::function<void()>& change, int count = 3) {
        Frames(4); // settle: whatever was pending is drawn
        // Read after settling, so that draws left over from the setup or from an earlier change
        // are not counted as the work of this one.
        std::uint64_t before = backend->FramesDrawn();
        change();
        Frames(count);
        return backend->FramesDrawn() - before;
    }
};

TEST_F(FramePacingWindowTest, AStillSceneIsDrawnOnceAndEachChangeOnceMore) {
    Camera& camera = AddCamera("Camera", {0, 0, -6}, Color::Black());
    (void)camera;
    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Cube");
    SceneObject& canvas = MakeCanvas();
    UiImage& panel = MakeImage("Panel", canvas, {20, 20, 100, 60}, Color::Green());
    RawImage& picture = MakeRect("Picture", canvas, {200, 20, 64, 64}).Object().AddComponent<RawImage>();
    auto texture = Texture::FromImage(Filled({0, 0, 255, 255}));
    picture.texture = texture;

    EXPECT_EQ(DrawnAfter([] {}, 30), 0u) << "nothing changed";
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a mesh moved",
         [&] {
             cube.GetComponent<Transform>()->SetLocalPosition({1, 0, 0});
         }},
        {"a material's colour", [&] { cube.material->SetColor(Color::Red()); }},
        {"a widget's colour", [&] { panel.color = Color::White(); }},
        {"a texture's pixels",
         [&] {
             texture->SetPixels(Filled({255, 0, 0, 255}));
         }},
        {"a frame asked for", [&] { backend->RequestFrame(); }},
    };
    for (const Change& change : changes) EXPECT_EQ(DrawnAfter(change.apply), 1u) << change.what;
}

TEST_F(FramePacingWindowTest, AScreenshotOfAStillSceneShowsItsLatestPicture) {
    AddCamera("Camera", {0, 0, -6}, Color::Black());
    SceneObject& canvas = MakeCanvas();
    UiImage& panel = MakeImage("Panel", canvas, {20, 20, 100, 60}, Color::Green());
    Frames(10);
    // The scene has settled by now and nothing in it changes, so a higher count after Capture
    // comes from the screenshot.
    std::uint64_t before = backend->FramesDrawn();
    Image first = Capture();
    EXPECT_GT(backend->FramesDrawn(), before) << "the screenshot has its frame drawn";
    // The panel covers x 20 to 120 and y 20 to 80, so 60,50 lies well inside it, away from the
    // edges.
    EXPECT_TRUE(Near(At(first, 60, 50), {0, 255, 0, 255}, 12));
    panel.color = Color::Blue();
    Frames(3);
    Image second = Capture();
    EXPECT_TRUE(Near(At(second, 60, 50), {0, 0, 255, 255}, 12));
}

TEST_F(FramePacingWindowTest, ACameraMovedEveryFrameIsDrawnEveryFrame) {
    Camera& camera = AddCamera("Camera", {0, 0, -6}, Color::Black());
    MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Cube");
    Frames(4);
    std::uint64_t before = backend->FramesDrawn();
    for (int i = 0; i < 10; ++i) {
        // The i + 1 makes the first step a real move: x goes from 0 to 0.01, then on to 0.10.
        // Starting at 0 would repeat the settled picture and cost one of the ten expected draws.
        camera.GetComponent<Transform>()->SetLocalPosition({0.01f * static_cast<float>(i + 1), 0, -6});
        Frames(1);
    }
    EXPECT_EQ(backend->FramesDrawn() - before, 10u);
}

// A hidden (or minimized) window draws no frame and makes no GUI lists, so its GUI
// steps find no GUI; a screenshot still shows the widgets as they are, also when it
// is asked for at the end of a frame, after the GUI pass; shown again, it draws.
TEST_F(FramePacingWindowTest, AHiddenWindowDrawsNothingYetItsScreenshotsShowTheLatestWidgets) {
    AddCamera("Camera", {0, 0, -6}, Color::Black());
    SceneObject& canvas = MakeCanvas();
    UiImage& panel = MakeImage("Panel", canvas, {20, 20, 100, 60}, Color::Green());
    auto& watcher = canvas.AddComponent<GuiPassWatcher>();
    Frames(4);
    EXPECT_GT(watcher.withGui, 0);
    // The fixture hands out no SDL window, so it is found through the GL context current on this
    // thread.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_HideWindow(window);
    // The hide gets a frame to take effect before the counts are read, so the ten frames below can
    // be checked exactly.
    Frames(1);

    std::uint64_t drawn = backend->FramesDrawn(), skipped = backend->FramesSkipped();
    watcher.withGui = watcher.withoutGui = 0;
    // Changed only once hidden, so a screenshot showing blue cannot be the green picture drawn
    // before.
    panel.color = Color::Blue();
    Frames(10);
    EXPECT_EQ(backend->FramesDrawn(), drawn) << "a hidden window draws nothing";
    EXPECT_EQ(backend->FramesSkipped() - skipped, 10u);
    EXPECT_EQ(watcher.withGui, 0);
    EXPECT_EQ(watcher.withoutGui, 10);

    EXPECT_TRUE(Near(At(Capture(), 60, 50), {0, 0, 255, 255}, 12)) << "asked before the frame";
    panel.color = Color::Red();
    std::string path = *folder / "late.png";
    std::shared_ptr<CaptureRequest> late;
    // The hook is called at the end of each frame while installed; the null check keeps it to a
    // single request. It holds references to late and path, so it must be removed before they go
    // out of scope.
    HookId hook = engine->AddHook(FrameHook::EndOfFrame, [&] {
        if (!late) late = ScreenCapture::CaptureScreenshot(path);
    });
    // Exactly one frame: with a second, a request served late would pass as well.
    Frames(1);
    engine->RemoveHook(hook);
    ASSERT_TRUE(late && late->done) << "served in the frame that asked";
    EXPECT_TRUE(Near(At(Served(late, path), 60, 50), {255, 0, 0, 255}, 12)) << "asked at the frame's end";

    SDL_ShowWindow(window);
    // Read again because the screenshots above may have drawn frames of their own.
    drawn = backend->FramesDrawn();
    Frames(3);
    EXPECT_GT(backend->FramesDrawn(), drawn) << "shown again, it draws";
    EXPECT_GT(watcher.withGui, 0);
}

// A 30-picture-a-second video in a 60-frame-a-second loop: each new picture is
// drawn once, and the frames between, which would look the same, are not (drawing a
// picture uploads its planes, which must not count as a change of its own).
TEST_F(FramePacingWindowTest, AVideoIsDrawnOncePerPicture) {
    Camera& camera = AddCamera("Video camera", {0, 0, -5}, Color::Blue());
    VideoPlayer& player = scene().CreateObject("Video player").AddComponent<VideoPlayer>();
    player.playOnAwake = false;
    player.url = TestClips::Solid(81, 90, 240, 3);
    player.targetCamera = camera;
    player.audioOutputMode = VideoAudioOutputMode::None;
    player.Play();
    ASSERT_TRUE(FramesUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return player.presentedFrames > 0;
        },
        2000));
    std::uint64_t drawn = backend->FramesDrawn(), presented = player.presentedFrames;
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4)); // the decoder keeps ahead
        Frames(1);
    }
    std::uint64_t pictures = player.presentedFrames - presented;
    EXPECT_GE(pictures, 20u) << "the video went on";
    EXPECT_LE(backend->FramesDrawn() - drawn, pictures + 1) << "pictures: " << pictures;
}

// Widgets that hold still over a camera that moves every frame are drawn into the
// kept picture once and composited after; what shows is what drawing them straight
// onto the screen shows (a translucent panel blended over the camera's colour), and a
// change of a widget shows at once.
TEST_F(FramePacingWindowTest, StillWidgetsOverAMovingSceneAreKeptAndShowTheirLatestState) {
    Camera& camera = AddCamera("Camera", {0, 0, -6}, Color(0.0f, 0.0f, 1.0f, 1.0f));
    SceneObject& canvas = MakeCanvas();
    UiImage& panel = MakeImage("Panel", canvas, {20, 20, 100, 60}, Color(1.0f, 0.0f, 0.0f, 0.5f));
    MakeImage("Solid", canvas, {200, 20, 60, 60}, Color::Green());
    auto move = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Vector3 at = camera.GetComponent<Transform>()->LocalPosition();
            camera.GetComponent<Transform>()->SetLocalPosition({at.x + 0.001f, 0, -6});
            Frames(1);
        }
    };
    move(4);
    const GuiLayer& layer = backend->Layer();
    std::uint64_t renders = layer.Renders(), composites = layer.Composites();
    move(20);
    EXPECT_EQ(layer.Renders() - renders, 0u) << "the picture kept from the first still frame";
    EXPECT_GE(layer.Composites() - composites, 20u);
    Image kept = Capture();
    EXPECT_TRUE(Near(At(kept, 60, 50), {128, 0, 128, 255}, 6)) << "half red over blue";
    EXPECT_TRUE(Near(At(kept, 230, 50), {0, 255, 0, 255}, 4));
    EXPECT_TRUE(Near(At(kept, 400, 50), {0, 0, 255, 255}, 4)) << "nothing kept beside the widgets";
    // Composited around the two widgets only, the solid one copied.
    EXPECT_FALSE(layer.Coverage().Opaque().empty());
    EXPECT_GT(layer.Coverage().Pixels(), 100 * 60 + 60 * 60);
    EXPECT_LT(layer.Coverage().Pixels(), 4 * (100 + 60) * 80);

    panel.color = Color(1.0f, 1.0f, 1.0f, 0.25f);
    move(1);
    Image changed = Capture();
    EXPECT_TRUE(Near(At(changed, 60, 50), {64, 64, 255, 255}, 6)) << "a quarter white over blue";
    move(3);
    EXPECT_TRUE(Near(At(Capture(), 60, 50), {64, 64, 255, 255}, 6)) << "kept again after the change";
}

// Many new widget pictures in one frame (a page of covers arriving together) are
// uploaded a few a frame, within the frame's budget, and each shows once uploaded;
// within a few frames every one shows, and the frames they show in are drawn.
TEST_F(FramePacingWindowTest, ManyNewWidgetPicturesAreUploadedAFewAFrameAndAllShowSoon) {
    AddCamera("Camera", {0, 0, -6}, Color::Black());
    SceneObject& canvas = MakeCanvas();
    Frames(3);
    constexpr int kPictures = 6;
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < kPictures; ++i) {
        Image image;
        image.width = image.height = 512; // a mebibyte each: one a frame
        image.pixels.assign(std::size_t(512) * 512 * 4, 255);
        for (std::size_t p = 0; p < image.pixels.size(); p += 4) image.pixels[p + 1] = image.pixels[p + 2] = 0;
        textures.push_back(Texture::FromImage(image));
        RawImage& raw = MakeRect("Cover " + std::to_string(i), canvas, {10.0f + 60.0f * float(i), 10, 50, 50})
                            .Object()
                            .AddComponent<RawImage>();
        raw.texture = textures.back();
    }
    std::uint64_t uploads = backend->Renderer().Resources().Uploads();
    Frames(1);
    std::uint64_t first = backend->Renderer().Resources().Uploads() - uploads;
    EXPECT_GE(first, 1u);
    EXPECT_LT(first, std::uint64_t(kPictures)) << "not all in one frame";
    std::uint64_t drawn = backend->FramesDrawn();
    Frames(kPictures + 1);
    EXPECT_EQ(backend->Renderer().Resources().Uploads() - uploads, std::uint64_t(kPictures));
    EXPECT_GE(backend->FramesDrawn() - drawn, 2u) << "the frames they arrive in are drawn";
    Image screen = Capture();
    for (int i = 0; i < kPictures; ++i)
        EXPECT_TRUE(Near(At(screen, 35 + 60 * i, 35), {255, 0, 0, 255}, 6)) << "cover " << i;
}

// The scene is not drawn under widgets that cover it opaquely, and everywhere else it
// shows as before: through a translucent widget, beside a widget, and through the
// transparent pixels of a widget's picture.
TEST_F(FramePacingWindowTest, TheSceneShowsWhereverTheWidgetsDoNotCoverItOpaquely) {
    AddCamera("Camera", {0, 0, -6}, Color::Blue());
    MeshRenderer& wall = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Wall");
    wall.GetComponent<Transform>()->SetLocalScale({40, 40, 1});
    wall.material->SetColor(Color::Red());
    wall.material->unlit = true;
    SceneObject& canvas = MakeCanvas();
    MakeImage("Opaque", canvas, {20, 20, 100, 60}, Color::Green());
    MakeImage("Translucent", canvas, {200, 20, 100, 60}, Color(1, 1, 1, 0.5f));
    Image halves;
    halves.width = 8;
    halves.height = 8;
    halves.pixels.assign(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) {
            std::uint8_t* p = &halves.pixels[std::size_t((y * 8 + x) * 4)];
            p[0] = p[1] = p[3] = 255; // opaque yellow on the right, clear on the left
        }
    RawImage& picture = MakeRect("Half clear", canvas, {400, 20, 100, 60}).Object().AddComponent<RawImage>();
    auto texture = Texture::FromImage(halves);
    texture->filterMode = FilterMode::Point;
    picture.texture = texture;
    Frames(4);
    Image screen = Capture();
    EXPECT_TRUE(Near(At(screen, 70, 50), {0, 255, 0, 255}, 4)) << "the opaque widget";
    EXPECT_TRUE(Near(At(screen, 250, 50), {255, 128, 128, 255}, 6)) << "half white over the scene";
    EXPECT_TRUE(Near(At(screen, 420, 50), {255, 0, 0, 255}, 6)) << "the scene through the clear half";
    EXPECT_TRUE(Near(At(screen, 480, 50), {255, 255, 0, 255}, 6)) << "the opaque half";
    EXPECT_TRUE(Near(At(screen, 600, 300), {255, 0, 0, 255}, 4)) << "beside the widgets";
}
