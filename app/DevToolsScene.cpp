/*
 * Puts together the developer scene: the video player, two cameras on a spinning cube, a help line
 * and one object that carries the tools. The order in `Build` follows the references between the
 * parts: the driver panel needs the player's sequence, the video test needs the cube, and the keys
 * need the recording camera's renderer. The finished player goes back to the caller.
 */
#include "app/DevToolsScene.h"

#include "app/DevToolsKeys.h"
#include "app/LibraryScreens.h"
#include "app/ScreenKit.h"
#include "app/Spinner.h"
#include "devtools/DebugProc.h"
#include "devtools/DebugUI_FPS.h"
#include "devtools/FFmpegConfig.h"
#include "devtools/LiveTasksPanel.h"
#include "devtools/LogoController.h"
#include "devtools/OVRA_DriverUI.h"
#include "devtools/TextFilter.h"
#include "devtools/VideoProcessingLayer.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// Where the indicator sits: in the free band under the panels, seen by both cameras.
constexpr Vector3 kIndicatorPosition{4, -5.2f, 0};

void BuildMainCamera(Scene& scene) {
    SceneObject& eye = scene.CreateObject("Main Camera");
    eye.tag = "MainCamera";
    eye.AddComponent<Transform>(Vector3(0, 0, -10));
    eye.AddComponent<Camera>().backgroundColor = Palette::kBackground;
}

MeshRenderer& BuildIndicator(Scene& scene) {
    // The cube has two uses: it is the subject of the recording camera and the indicator handed to
    // the video test.
    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, "Video Tool Indicator");
    Transform* transform = cube.GetComponent<Transform>();
    transform->SetLocalPosition(kIndicatorPosition);
    transform->SetLocalScale({0.5f, 0.5f, 0.5f});
    cube.material->unlit = false;
    cube.Object().AddComponent<Spinner>().degreesPerSecond = {10, 30, 0};
    return cube;
}

// An offscreen camera on the indicator: rendered once at start, and to a file on F10.
RenderOnStart& BuildRecordingCamera(Scene& scene) {
    SceneObject& eye = scene.CreateObject("Recording Camera");
    // Placed relative to the cube, 3 units in front of it at (4, -5.2, -3), so moving
    // `kIndicatorPosition` takes this camera along.
    eye.AddComponent<Transform>(kIndicatorPosition + Vector3(0, 0, -3));
    Camera& camera = eye.AddComponent<Camera>();
    camera.backgroundColor = Palette::kSurface;
    camera.targetTexture = RenderTexture::Create(320, 180);
    camera.targetTexture->name = "Recording";
    camera.SetEnabled(false); // drawn only when asked
    // Sits on the camera's own object and is returned so that `Build` can give it to the keys for
    // F10.
    return eye.AddComponent<RenderOnStart>();
}

void BuildHelpLine(Scene& scene) {
    SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    CanvasScaler& scaler = canvasObject.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    // A match of 1 scales by height alone: in a window 1080 high the factor is 1080 / 720 = 1.5,
    // whatever the width.
    scaler.matchWidthOrHeight = 1;
    ScreenKit kit(scene);
    // Written with escapes, as label texts in scenes are, for TextFilter to turn.
    Text& help = kit.Label(
        canvasObject, "Help", Place::BottomLeft(16, 8, 520, 48),
        "Developer tools\\nF12 screenshot to EditorScreenshot.png \\u00b7 F10 render to RecScreenShot.png",
        TypeSize::kSmall, Palette::kQuiet);
    help.Object().AddComponent<TextFilter>();
    help.Object().AddComponent<LogoController>();
}

} // namespace

PlayerScreen DevToolsScene::Build(Scene& scene, OVRA::OVRA_ServiceLayer& layer, const Configuration& configuration,
                                  std::function<void()> toggleFullScreen) {
    // The video tools' configuration is reached through a shared `Current()` object, so the notice
    // is set before the tools are added.
    FFmpeg::FFmpegConfig::Current().copyrightNotice = configuration.copyrightNotice;
    // The player of the main scene without its menus: there are none to hide here.
    LibraryScreens noMenus;
    PlayerScreen player = PlayerScreen::Build(scene, layer, noMenus, std::move(toggleFullScreen));
    // Goes on the service layer's object, not on the tools object below, and can only be wired
    // once the player exists.
    layer.Object().AddComponent<OVRA::OVRA_DriverUI>().videoPlayer = player.sequence;

    BuildMainCamera(scene);
    MeshRenderer& indicator = BuildIndicator(scene);
    RenderOnStart& recorder = BuildRecordingCamera(scene);
    BuildHelpLine(scene);

    SceneObject& tools = scene.CreateObject("Developer Tools");
    tools.AddComponent<DebugUI_FPS>().showInAnyBuild = true;
    tools.AddComponent<DebugProc>();
    tools.AddComponent<LiveTasksPanel>();
    VideoProcessingLayer& videoTest = tools.AddComponent<VideoProcessingLayer>();
    videoTest.indicator = &indicator;
    DevToolsKeys& keys = tools.AddComponent<DevToolsKeys>();
    // The screenshot component lives beside the keys, while the renderer stays on its camera; the
    // keys hold references to both.
    keys.capture = &tools.AddComponent<ScreenCap>();
    keys.render = &recorder;
    return player;
}
