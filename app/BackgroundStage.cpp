/*
 * Creates two independent objects in the given scene, a tagged camera and a primitive cube, and
 * keeps no state of its own; after that the cube's Spinner component does the turning.
 */
#include "app/BackgroundStage.h"

#include "app/ScreenKit.h"
#include "app/Spinner.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"

void BackgroundStage::Build(Scene& scene) {
    SceneObject& eye = scene.CreateObject("Main Camera");
    eye.tag = "MainCamera";
    eye.AddComponent<Transform>(Vector3(0, 0, -10));
    Camera& camera = eye.AddComponent<Camera>();
    camera.backgroundColor = Palette::background;

    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, "Background Cube");
    Transform* transform = cube.GetComponent<Transform>();
    transform->SetLocalPosition({3.5f, -0.5f, 0});
    transform->SetLocalEulerAngles({25, 35, 0});
    transform->SetLocalScale({2.5f, 2.5f, 2.5f});
    cube.material->SetColor(Color(0.2f, 0.45f, 0.85f));
    cube.material->unlit = false;
    // At these rates a full turn takes 360 / 6 = 60 s about x and 360 / 18 = 20 s about y.
    cube.Object().AddComponent<Spinner>().degreesPerSecond = {6, 18, 0};
}
