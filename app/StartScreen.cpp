#include "app/StartScreen.h"

#include "app/Spinner.h"
#include "app/StatusPanel.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace {

// A rectangle anchored to the parent's top-left corner: x and y measured from there
// (y downwards), in reference pixels.
RectLayout FromTopLeft(float x, float y, float width, float height) {
    RectLayout layout;
    // Equal anchors make sizeDelta the rectangle's actual size instead of an offset from the
    // parent's size.
    layout.anchorMin = layout.anchorMax = {0, 1};
    layout.pivot = {0, 1};
    // The layout's y axis points up, so a distance measured downwards is negated: y = 48 becomes
    // -48.
    layout.anchoredPosition = {x, -y};
    layout.sizeDelta = {width, height};
    return layout;
}

Text& AddLabel(Scene& scene, SceneObject& parent, const std::string& name, const RectLayout& where,
               const std::string& text, int size) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.AddComponent<RectTransform>(where);
    Text& label = object.AddComponent<Text>(text, size);
    label.color = Color::White();
    return label;
}

void BuildStage(Scene& scene) {
    SceneObject& eye = scene.CreateObject("Main Camera");
    eye.tag = "MainCamera";
    eye.AddComponent<Transform>(Vector3(0, 0, -10));
    Camera& camera = eye.AddComponent<Camera>();
    camera.backgroundColor = Color(0.05f, 0.07f, 0.12f);

    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, "Background Cube");
    Transform* transform = cube.GetComponent<Transform>();
    transform->SetLocalPosition({3.5f, -0.5f, 0});
    transform->SetLocalEulerAngles({25, 35, 0});
    transform->SetLocalScale({2.5f, 2.5f, 2.5f});
    cube.material->SetColor(Color(0.2f, 0.45f, 0.85f));
    // Lighting gives the faces different shades, which makes the turning visible on a cube of a
    // single colour.
    cube.material->unlit = false;
    // Replaces the default of 20 degrees per second about y alone, so the cube also tilts about x
    // as it turns.
    cube.Object().AddComponent<Spinner>().degreesPerSecond = {6, 18, 0};
}

} // namespace

void StartScreen::Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer, const std::string& serviceAddress,
                        const std::string& copyrightNotice) {
    BuildStage(scene);

    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    CanvasScaler& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    // Width and height count equally in the scale. On a 1920 x 1080 window both ratios are 1.5, so
    // a 620-wide panel is drawn 930 pixels wide.
    scaler.matchWidthOrHeight = 0.5f;

    SceneObject& panel = scene.CreateObject("Status Panel", &canvas);
    panel.AddComponent<RectTransform>(FromTopLeft(48, 48, 620, 330));
    panel.AddComponent<UiImage>().color = Color(0, 0, 0, 0.55f);

    AddLabel(scene, panel, "Title", FromTopLeft(28, 22, 560, 56), "<b>Ovra</b>", 40);
    AddLabel(scene, panel, "Subtitle", FromTopLeft(28, 78, 560, 30), "Your courses, online and offline", 18);
    StatusPanel& status = panel.AddComponent<StatusPanel>();
    status.serviceLayer = &serviceLayer;
    status.serviceAddress = serviceAddress;
    // The five status lines are 28 high and 32 apart, from 130 to 258; the last ends at 286,
    // inside the panel's height of 330.
    status.serviceLine = &AddLabel(scene, panel, "Service Line", FromTopLeft(28, 130, 580, 28), "", 18);
    status.connectionLine = &AddLabel(scene, panel, "Connection Line", FromTopLeft(28, 162, 580, 28), "", 18);
    status.accountLine = &AddLabel(scene, panel, "Account Line", FromTopLeft(28, 194, 580, 28), "", 18);
    status.libraryLine = &AddLabel(scene, panel, "Library Line", FromTopLeft(28, 226, 580, 28), "", 18);
    status.downloadLine = &AddLabel(scene, panel, "Download Line", FromTopLeft(28, 258, 580, 28), "", 18);

    // Only the 800 x 24 size survives from the helper. Anchors, pivot and position are all
    // replaced to hang the line from the bottom-left corner, where a positive y of 20 lifts it
    // above the edge.
    RectLayout bottom = FromTopLeft(48, 0, 800, 24);
    bottom.anchorMin = bottom.anchorMax = {0, 0};
    bottom.pivot = {0, 0};
    bottom.anchoredPosition = {48, 20};
    AddLabel(scene, canvas, "Copyright", bottom, copyrightNotice, 14).color = Color(0.7f, 0.7f, 0.75f);
}
