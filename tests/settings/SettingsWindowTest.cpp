// The settings applied to a real window under Xvfb: a windowed size is taken and a
// later one replaces it, the anti-aliasing choice blends a slanted edge that 0x
// leaves hard, and a size the display cannot give leaves the window as it was.
#include "tests/platform/window/WindowFixture.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Transform.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "settings/AppSettingsData.h"

namespace {
int PartlyCoveredPixels(const Image& screen) {
    int partial = 0;
    for (std::size_t i = 0; i < screen.pixels.size(); i += 4)
        if (screen.pixels[i] > 20 && screen.pixels[i] < 235) ++partial;
    return partial;
}
} // namespace

using SettingsWindowTest = WindowTest;

TEST_F(SettingsWindowTest, WindowedSizesAreTakenOneAfterAnother) {
    Display& display = Screen::GetDisplay(); // the window's, installed by the backend
    AppSettingsData data;
    data.windowMode = 0;
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{1280, 720}}) {
        EXPECT_TRUE(display.SetResolution(width, height, false)) << width;
        Frames(2);
        EXPECT_EQ(display.Width(), width);
        EXPECT_EQ(display.Height(), height);
        EXPECT_FALSE(display.IsFullScreen());
    }
    // Through the record: the display's own first mode, windowed.
    const auto modes = display.SupportedResolutions();
    ASSERT_FALSE(modes.empty());
    data.resolution = 0;
    data.quality = 1;
    EXPECT_TRUE(data.Apply(display, false));
    Frames(2);
    EXPECT_EQ(display.Width(), modes[0].width);
    EXPECT_EQ(display.Height(), modes[0].height);
    EXPECT_EQ(display.QualityLevel(), 1);
}

TEST_F(SettingsWindowTest, AnImpossibleSizeLeavesTheWindowAsItWas) {
    Display& display = Screen::GetDisplay(); // the window's, installed by the backend
    ASSERT_TRUE(display.SetResolution(1024, 768, false));
    Frames(1);
    EXPECT_FALSE(display.SetResolution(0, 768, false));
    EXPECT_FALSE(display.SetResolution(100000, 100000, true));
    Frames(2);
    EXPECT_FALSE(display.IsFullScreen());
    EXPECT_EQ(display.Width(), 1024);
    EXPECT_EQ(display.Height(), 768);
}

TEST_F(SettingsWindowTest, TheAntiAliasingChoiceBlendsASlantedEdge) {
    Display& display = Screen::GetDisplay(); // the window's, installed by the backend
    SceneObject& cameraObject = scene().CreateObject("Camera");
    cameraObject.AddComponent<Transform>(Vector3{0, 0, -4});
    cameraObject.AddComponent<Camera>().backgroundColor = Color::Black();
    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Cube");
    cube.material->SetColor(Color::White());
    cube.GetComponent<Transform>()->SetLocalEulerAngles({0, 0, 30});
    int partial[2] = {0, 0};
    for (int choice : {0, 2}) {
        AppSettingsData data;
        data.resolution = -1; // keep the window as it is
        data.quality = 2;
        data.antiAliasing = choice;
        data.Apply(display, false);
        EXPECT_EQ(display.AntiAliasing(), AppSettingsData::AntiAliasingSamples(choice));
        Frames(1);
        partial[choice / 2] = PartlyCoveredPixels(Capture());
    }
    EXPECT_LT(partial[0], 20) << "no anti-aliasing: edges are hard";
    EXPECT_GT(partial[1], 100) << "4x: slanted edges get partly covered pixels";
}
