// The 3D side of the window: depth, render textures, read-back, anti-aliasing and
// the display facts the window answers.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Transform.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/WindowDisplay.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>

namespace {
// The black background gives probes a known value wherever no mesh is drawn. The camera comes back
// by reference, so a test can still set its depth, clear flags or target before the first frame.
Camera& MakeCamera(Scene& scene, const std::string& name, Vector3 position) {
    SceneObject& object = scene.CreateObject(name);
    object.AddComponent<Transform>(position);
    Camera& camera = object.AddComponent<Camera>();
    camera.backgroundColor = Color::Black();
    return camera;
}

// Colours the cube through its own material, and several tests give each cube a different colour
// and expect them to stay apart. Lighting is left as the material has it; a test that needs the
// bare colour sets `unlit` itself.
MeshRenderer& MakeCube(Scene& scene, const std::string& name, Vector3 position, Color color) {
    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, name);
    cube.GetComponent<Transform>()->SetLocalPosition(position);
    cube.material->SetColor(color);
    return cube;
}
} // namespace

using WindowRenderTest = WindowTest;

// The nearer cube covers the farther one, in whichever order they were made.
TEST_F(WindowRenderTest, NearerMeshCoversFartherWhateverTheOrder) {
    Camera& camera = MakeCamera(scene(), "Camera", {0, 0, -6});
    // The camera looks along +z from z -6, so the cubes are 8, 6 and 9 away. The nearest is made
    // second on purpose: if the first one drawn won, the pixel would be blue, if the last one won,
    // green. Only a depth comparison gives red.
    MakeCube(scene(), "Far first", {0, 0, 2}, Color::Blue());
    MakeCube(scene(), "Near", {0, 0, 0}, Color::Red());
    MakeCube(scene(), "Far last", {0, 0, 3}, Color::Green());
    Frames(1);
    Image screen = Capture();
    // The probe point is projected through the camera rather than written as a pixel, so the check
    // holds for whatever field of view the camera has.
    Vector2 centre = camera.WorldToScreenPoint({0, 0, 0}).XY();
    EXPECT_TRUE(Near(At(screen, static_cast<int>(centre.x), static_cast<int>(centre.y)), {255, 0, 0, 255}));
}

// Large backdrops are drawn after the other meshes, to shade less of them: what lies
// in front still shows, and surfaces in one plane show the one made later, as in the
// scene's order, among the backdrops and among the others.
TEST_F(WindowRenderTest, BackdropsStayBehindAndSurfacesInOnePlaneShowTheLaterOne) {
    Camera& camera = MakeCamera(scene(), "Camera", {0, 0, -6});
    // Hands its argument back so that it can wrap the call that creates a mesh. Without lighting,
    // the probes below can expect the plain material colours.
    auto unlit = [](MeshRenderer& renderer) -> MeshRenderer& {
        renderer.material->unlit = true;
        return renderer;
    };
    // With a cube of side 1, a scale of 40 puts this wall at x -34 to 6 and the later one at -6 to
    // 34, so they share -6 to 6. Both have the same z and thickness, which puts their front faces
    // in one plane, at z 4.5, where depth alone can't choose between them.
    MeshRenderer& wall = unlit(MakeCube(scene(), "Wall", {-14, 0, 5}, Color::Blue()));
    wall.GetComponent<Transform>()->SetLocalScale({40, 40, 1});
    MeshRenderer& later = unlit(MakeCube(scene(), "Later wall", {14, 0, 5}, Color(1, 1, 0)));
    later.GetComponent<Transform>()->SetLocalScale({40, 40, 1});
    unlit(MakeCube(scene(), "Box", {0, 1.5f, 0}, Color::Red()));
    // The two tiles repeat the one-plane case with small meshes. `name` is a plain character
    // pointer here, so it is turned into a string below to compare its text and not its address.
    for (auto [name, color] : {std::pair{"Tile", Color::White()}, std::pair{"Later tile", Color::Green()}}) {
        MeshRenderer& tile = unlit(MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Quad, name));
        // Tiles one unit wide cover x 1.5 to 2.5 and 1.1 to 2.1. They overlap from 1.5 to 2.1,
        // which is why the probes use 1.8 for the shared part and 2.3 for the part only the first
        // tile covers.
        tile.GetComponent<Transform>()->SetLocalPosition({std::string(name) == "Tile" ? 2.0f : 1.6f, -1.5f, -1});
        tile.material->SetColor(color);
    }
    Frames(2);
    Image screen = Capture();
    // Takes a world point and reads the captured pixel it projects to. The picture is captured
    // once, so the probes below all judge the same frame.
    auto at = [&](Vector3 world) {
        Vector2 p = camera.WorldToScreenPoint(world).XY();
        return At(screen, static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(Near(at({0, 1.5f, 0}), {255, 0, 0, 255})) << "the box before the walls";
    EXPECT_TRUE(Near(at({0, -1.5f, 5}), {255, 255, 0, 255})) << "the later wall where both lie";
    // The point lies on the walls' middle plane, 11 from the camera, while the visible faces are
    // 10.5 away. The line of sight therefore meets them at x -7.5 * 10.5 / 11, about -7.2, still
    // left of the later wall's edge at -6.
    EXPECT_TRUE(Near(at({-7.5f, 3, 5}), {0, 0, 255, 255})) << "the first wall beyond the later one";
    EXPECT_TRUE(Near(at({1.8f, -1.5f, -1}), {0, 255, 0, 255})) << "the later tile where both lie";
    EXPECT_TRUE(Near(at({2.3f, -1.5f, -1}), {255, 255, 255, 255})) << "the first tile beside it";
}

// A material without a texture is lit and fogged like one with a white texture:
// near, in the fog's middle and beyond its end, lit and unlit.
TEST_F(WindowRenderTest, UntexturedMeshesAreLitAndFoggedAsTexturedOnes) {
    // A reference to the shared settings, so each assignment below changes what the renderer
    // reads. `saved` has to be a copy, not a second reference, or there would be nothing to
    // restore.
    RenderSettings& lighting = ServiceRegistry::Current().Kept<RenderSettings>();
    const RenderSettings saved = lighting;
    lighting.lightDirection = {0, 0, -1}; // towards the camera: the quads face it
    // For a face turned to the light, ambient and light add up to 0.25 + 0.5 = 0.75. A red quad
    // then shows 255 * 0.75, about 191, and its green and blue stay 0.
    lighting.lightColor = Color(0.5f, 0.5f, 0.5f);
    lighting.ambientColor = Color(0.25f, 0.25f, 0.25f);
    lighting.fog = true;
    lighting.fogColor = Color::Blue();
    // Fog grows evenly from 5 to 15 away from the camera. At 10 it is (10 - 5) / (15 - 5) = 0.5,
    // so the lit red of 191 drops to 96 and the blue rises to 128. Up to 5 it adds nothing, and
    // from 15 on it replaces the colour.
    lighting.fogStart = 5;
    lighting.fogEnd = 15;
    Camera& camera = MakeCamera(scene(), "Camera", {0, 0, -6});
    // One white texel multiplies the material colour by 1, so the textured quad must match the
    // plain one exactly in what it is expected to show.
    Image white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    auto texture = Texture::FromImage(std::move(white));
    struct Case {
        float z;
        bool lit;
        Rgba expected;
    } cases[] = {
        {-2, true, {191, 0, 0, 255}},  // 4 away: before the fog, ambient and light
        {-2, false, {255, 0, 0, 255}}, // unlit: its colour
        {4, true, {96, 0, 128, 255}},  // 10 away: half fog
        {14, true, {0, 0, 255, 255}},  // 20 away: the fog's colour
    };
    // Each probe keeps the quad's world position and a pointer into `cases`. That array is a local
    // of fixed size, so the pointers hold until the checks at the end.
    std::vector<std::pair<Vector3, const Case*>> probes;
    float y = -1.5f;
    for (const Case& c : cases) {
        // The size grows with the distance from the camera at z -6: 4 away gives 0.48, 20 away
        // gives 2.4. After perspective the quads look equally large, and since their offsets are
        // scaled too, they form a grid of four rows and two columns in which no near quad hides a
        // far one.
        float height = (c.z + 6) * 0.12f;
        for (bool textured : {false, true}) {
            MeshRenderer& quad = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Quad, "Quad");
            Vector3 at{(textured ? 0.6f : -0.6f) * height, y * height, c.z};
            quad.GetComponent<Transform>()->SetLocalPosition(at);
            quad.GetComponent<Transform>()->SetLocalScale({height, height, 1});
            quad.material->SetColor(Color::Red());
            quad.material->unlit = !c.lit;
            if (textured) quad.material->mainTexture = texture;
            probes.push_back({at, &c});
        }
        // One row is exactly one quad high, so the rows, centred at -1.5, -0.5, 0.5 and 1.5, touch
        // without overlapping.
        y += 1.0f;
    }
    Frames(2);
    Image screen = Capture();
    // Put back as soon as the picture is taken and before the checks, which need only the captured
    // image.
    lighting = saved;
    // The column tells the two kinds apart: plain quads were placed at negative x and textured
    // ones at positive x, and the failure message reads it from there.
    for (const auto& [at, c] : probes) {
        Vector2 p = camera.WorldToScreenPoint(at).XY();
        EXPECT_TRUE(Near(At(screen, static_cast<int>(p.x), static_cast<int>(p.y)), c->expected, 6))
            << "at z " << c->z << (c->lit ? ", lit" : ", unlit") << (at.x > 0 ? ", textured" : ", plain");
    }
}

// The picture is checked twice, first in the texture's own pixels and then on the screen, so a
// failure shows whether the drawing or the display of the texture went wrong.
TEST_F(WindowRenderTest, CameraDrawsIntoItsRenderTextureWhichARawImageShows) {
    auto target = RenderTexture::Create(64, 48);
    target->name = "probe";
    // The off-screen camera and its cube stand at x 100, far outside the main camera's view. Green
    // on the screen can then come only through the texture.
    Camera& offscreen = MakeCamera(scene(), "Offscreen", {100, 0, -4});
    offscreen.targetTexture = target;
    // A lower depth draws first, so the texture is filled before the main camera and the canvas
    // use it in the same frame.
    offscreen.depth = -1;
    MakeCube(scene(), "Seen offscreen", {100, 0, 0}, Color::Green());
    MakeCamera(scene(), "Main", {0, 0, -10}).depth = 0;
    SceneObject& canvas = MakeCanvas();
    // The texture is 64 x 48 and the rectangle 160 x 120, both 4:3, so the picture is enlarged 2.5
    // times without distortion and its middle lands at 500 + 80, 300 + 60.
    RawImage& raw = MakeRect("Raw", canvas, {500, 300, 160, 120}).Object().AddComponent<RawImage>(target);
    (void)raw;
    Frames(2);

    Image pixels;
    // These must be hard assertions: the reader below indexes the buffer with a fixed row length
    // of 64 and would run outside it if the size differed.
    ASSERT_TRUE(RenderDevice::ReadTexturePixels(*target, pixels));
    ASSERT_EQ(pixels.width, 64);
    ASSERT_EQ(pixels.height, 48);
    // Rows are tightly packed, four bytes a pixel. Texel (32, 24) starts at byte (24 * 64 + 32) *
    // 4 = 6272.
    auto texel = [&](int x, int row) {
        const std::uint8_t* p = pixels.pixels.data() +
                                (static_cast<std::size_t>(row) * 64 + static_cast<std::size_t>(x)) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(Near(texel(32, 24), {0, 255, 0, 255})) << "the cube in the texture's middle";
    EXPECT_TRUE(Near(texel(1, 1), {0, 0, 0, 255})) << "the camera's background in its corner";

    Image screen = Capture();
    EXPECT_TRUE(Near(At(screen, 580, 360), {0, 255, 0, 255})) << "the raw image shows the texture";
    EXPECT_TRUE(Near(At(screen, 505, 305), {0, 0, 0, 255}));
}

// A camera above another hides it only where its clear reaches: a full screen of
// its colour hides it all, a part of the screen or a clear of depth alone leaves the
// rest of the lower camera's picture showing.
TEST_F(WindowRenderTest, ALowerCameraShowsWhereAHigherOneLeavesItsPicture) {
    // The scene has no mesh, so whatever colour shows comes from a camera's clear alone. The lower
    // camera clears the screen to red each frame, and blue marks where the upper one cleared after
    // it.
    Camera& lower = MakeCamera(scene(), "Lower", {0, 0, -6});
    lower.depth = -1;
    lower.backgroundColor = Color::Red();
    Camera& upper = MakeCamera(scene(), "Upper", {100, 0, -6});
    upper.backgroundColor = Color::Blue();
    struct Case {
        const char* what;
        Rect rect;
        CameraClear clear;
        Rgba left, right;
    } cases[] = {
        {"the whole screen cleared", {0, 0, 1, 1}, CameraClear::SolidColor, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {"the right half cleared", {0.5f, 0, 0.5f, 1}, CameraClear::SolidColor, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"depth alone cleared", {0, 0, 1, 1}, CameraClear::DepthOnly, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {"nothing cleared", {0, 0, 1, 1}, CameraClear::Nothing, {255, 0, 0, 255}, {255, 0, 0, 255}},
    };
    // The same two cameras serve all the cases, so each round must set both the rectangle and the
    // clear mode, or it would inherit one from the case before.
    for (const Case& c : cases) {
        upper.rect = c.rect;
        upper.clearFlags = c.clear;
        Frames(1);
        Image screen = Capture();
        // The probes sit at a quarter and three quarters of the width. With a 1280 wide window
        // these are 320 and 960, on either side of 640, where the half-width rectangle begins.
        EXPECT_TRUE(Near(At(screen, screen.width / 4, screen.height / 2), c.left)) << c.what;
        EXPECT_TRUE(Near(At(screen, 3 * screen.width / 4, screen.height / 2), c.right)) << c.what;
    }
}

// A planar video frame is uploaded from its padded rows; drawn without a converting
// shader it shows its luma as grey, and the same texture turned RGBA shows its colour.
TEST_F(WindowRenderTest, PlanarTextureShowsItsLumaAndTurnsBackToRgba) {
    // A luma row takes 64 bytes but only 40 of them are picture. The 24 left over are what the
    // upload must skip.
    Image frame = Image::Yuv420(40, 30, 64, 32, 32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 64; ++x) frame.planes[0].Row(y)[x] = x < 40 ? 200 : 0; // padding stays dark
    auto texture = Texture::FromImage(std::move(frame));
    texture->name = "frame";
    MakeCamera(scene(), "Main", {0, 0, -10});
    SceneObject& canvas = MakeCanvas();
    // The rectangle is five times the 40 x 30 frame. The probe at (495, 345) thus falls in the
    // last column, 195 / 5 = 39, and the last row, 145 / 5 = 29. If the padding counted as
    // picture, that point would be dark.
    MakeRect("Frame", canvas, {300, 200, 200, 150}).Object().AddComponent<RawImage>(texture);
    Frames(1);
    Image screen = Capture();
    EXPECT_TRUE(Near(At(screen, 400, 275), {200, 200, 200, 255})) << "the luma in grey";
    EXPECT_TRUE(Near(At(screen, 495, 345), {200, 200, 200, 255})) << "the right edge shows no row padding";

    Image red;
    red.width = 2;
    red.height = 2;
    red.pixels.assign(16, 0);
    // Sets the first and fourth byte of each pixel, red and alpha, which makes four opaque red
    // pixels.
    for (int i = 0; i < 4; ++i) red.pixels[i * 4] = red.pixels[i * 4 + 3] = 255;
    // The raw image keeps pointing at the same texture object while its size and its pixel layout
    // both change. Only the new pixels are handed over; nothing else is told about the switch.
    texture->SetPixels(std::move(red));
    Frames(1);
    EXPECT_TRUE(Near(At(Capture(), 400, 275), {255, 0, 0, 255})) << "channels read as they are again";
}

TEST_F(WindowRenderTest, AntiAliasingBlendsEdgesAndKeepsFaces) {
    backend->Display().SetAntiAliasing(4);
    EXPECT_EQ(backend->Display().AntiAliasing(), 4);
    Camera& camera = MakeCamera(scene(), "Camera", {0, 0, -4});
    MeshRenderer& cube = MakeCube(scene(), "Cube", {0, 0, 0}, Color::White());
    // Turning the cube about the viewing axis makes its outline cross the pixel grid at a slant
    // while the camera still sees the front face alone. An upright outline would give few partly
    // covered pixels.
    cube.GetComponent<Transform>()->SetLocalEulerAngles({0, 0, 30});
    Frames(1);
    Image screen = Capture();
    Vector2 centre = camera.WorldToScreenPoint({0, 0, 0}).XY();
    EXPECT_TRUE(Near(At(screen, static_cast<int>(centre.x), static_cast<int>(centre.y)), {255, 255, 255, 255}));
    // A white cube on black leaves only 0 or 255 without blending, so values in between come from
    // edge pixels. The limits 20 and 235 leave out those that are nearly black or white. One
    // channel is enough, since the picture is grey.
    int partial = 0;
    for (std::size_t i = 0; i < screen.pixels.size(); i += 4)
        if (screen.pixels[i] > 20 && screen.pixels[i] < 235) ++partial;
    EXPECT_GT(partial, 100) << "slanted edges get partly covered pixels";
}

TEST_F(WindowRenderTest, ScreenshotAtAMultiplierIsThatManyTimesLarger) {
    std::string path = *folder / "big.png";
    auto request = ScreenCapture::CaptureScreenshot(path, 2);
    // The call only files a request; the picture is written while frames run. Both the wait and
    // the success flag are asserted, because the file is read next.
    ASSERT_TRUE(FramesUntil([&] { return request->done; }, 5));
    ASSERT_TRUE(request->succeeded) << request->error;
    int w = 0, h = 0, channels = 0;
    // Reads only the image header, which is enough for the size and avoids decoding the whole
    // picture. The window is 1280 x 720, so a multiplier of 2 gives 2560 x 1440.
    ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &channels));
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1440);
}

TEST_F(WindowRenderTest, DisplayFactsComeFromTheWindow) {
    WindowDisplay& display = backend->Display();
    EXPECT_EQ(&Screen::GetDisplay(), &display);
    EXPECT_EQ(display.Width(), 1280);
    EXPECT_EQ(display.Height(), 720);
    auto modes = display.SupportedResolutions();
    ASSERT_FALSE(modes.empty());
    for (const Resolution& mode : modes) EXPECT_GT(mode.refreshRate, 0) << mode.ToString();
    // Packs a size into one number with the width leading: 1280 x 720 becomes 128000720 and comes
    // before 1280 x 600, 128000600. Modes of equal size that differ only in refresh rate count as
    // equal, so they may stand in either order.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
        return a.width * 100000 + a.height > b.width * 100000 + b.height;
    })) << "largest first";
    EXPECT_EQ(display.CurrentResolution().width, 1280);
    EXPECT_EQ(display.DeviceType(), DeviceKind::Desktop);
    EXPECT_EQ(display.QualityNames(), (std::vector<std::string>{"Low", "High", "Best"}));

    EXPECT_EQ(display.VSyncCount(), 0) << "opened with vertical sync off";
    display.SetVSyncCount(1);
    EXPECT_EQ(display.VSyncCount(), 1);
    // Turned off again so that the frames below don't wait for the display.
    display.SetVSyncCount(0);
    // There are three quality names, so the highest level is 2, and a request for 7 ends there.
    display.SetQualityLevel(7);
    EXPECT_EQ(display.QualityLevel(), 2);
    display.SetAnisotropicMode(2);
    EXPECT_EQ(display.AnisotropicMode(), 2);

    // The new size arrives through window events and not with the call, so frames run until both
    // dimensions have changed.
    display.SetResolution(800, 600, false);
    ASSERT_TRUE(FramesUntil([&] { return Screen::Width() == 800 && Screen::Height() == 600; }, 120))
        << Screen::Width() << "x" << Screen::Height();
    EXPECT_FALSE(display.IsFullScreen());
    // Xvfb runs no window manager to stretch a full-screen window, so only the state
    // can be checked here.
    display.SetFullScreen(true);
    // Entering full screen must show in the state at once, while leaving it is given frames to
    // take effect.
    EXPECT_TRUE(display.IsFullScreen());
    Frames(2);
    display.SetFullScreen(false);
    EXPECT_TRUE(FramesUntil([&] { return !display.IsFullScreen(); }, 120));
}

// Not a fixture test: no Xvfb. No display named, and one named that is not there
// (SDL then falls back to drivers that draw nowhere).
TEST(WindowWithoutDisplay, OpeningFailsWithAReasonAndInstallsNothing) {
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // The values are copied into strings because the pointers from `getenv` may stop being valid
    // once the variables are unset. Variables that were not set leave no entry.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    for (const char* display : {"", ":54321"}) {
        for (const char* name : names) ::unsetenv(name);
        // The empty entry stands for the round with no display named: the variable then stays
        // unset instead of being set to an empty text.
        if (*display) ::setenv("DISPLAY", display, 1);
        Engine engine(std::make_unique<ManualClock>(0.1));
        // Engine and backend are new in each round, so nothing carries over. The backend is built
        // on a reference to the engine and is declared after it, so it is destroyed first.
        WindowBackend backend(engine);
        EXPECT_FALSE(backend.Open()) << "DISPLAY=" << display;
        EXPECT_NE(backend.OpenError().find("no display"), std::string::npos) << backend.OpenError();
        EXPECT_FALSE(backend.IsOpen());
        EXPECT_EQ(engine.Backend(), nullptr);
        EXPECT_FALSE(ScreenCapture::IsAvailable());
        engine.RunFrame(); // a frame without a backend still runs
    }
    // Clearing first removes the display name set by the last round, even if the variable was not
    // set at the start. The checks above are all EXPECT, which carry on after a failure, so the
    // restoring is still reached.
    for (const char* name : names) ::unsetenv(name);
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}
