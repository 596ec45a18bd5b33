/*
 * Works out where a canvas lies and how large its units are, and gathers a scene's root canvases
 * in drawing order. ActiveCamera makes the basic choice: with a camera the pixels, pose and scale
 * come from that camera's view, without one they come from the screen. From there PixelRect feeds
 * ScaleFactor, both feed CanvasSize, and RootScale divides the camera's view height by that size.
 * Nothing is cached, so a changed screen, camera or scaler shows in the next call.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Scene.h"
#include "platform/render/Screen.h"
#include "platform/render/Transform.h"
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A canvas above counts even when it is disabled, and a canvas without an object is not a root.
bool Canvas::IsRootCanvas() const {
    if (!HasObject()) return false;
    for (const SceneObject* node = Object().Parent(); node; node = node->Parent())
        if (node->GetComponent<Canvas>()) return false;
    return true;
}

Camera* Canvas::ActiveCamera() const {
    if (renderMode != CanvasRenderMode::ScreenSpaceCamera) return nullptr;
    return worldCamera.Get();
}

Rect Canvas::PixelRect() const {
    if (Camera* camera = ActiveCamera()) return camera->PixelRect();
    return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Canvas::ScaleFactor() const {
    Rect pixels = PixelRect();
    auto* scaler = HasObject() ? Object().GetComponent<CanvasScaler>() : nullptr;
    // A disabled scaler counts as none, which leaves one pixel per unit.
    if (!scaler || !scaler->IsEnabled()) return 1;
    const Display& display = Screen::GetDisplay();
    return scaler->WithDesktopScale(scaler->ComputeScaleFactor(pixels.width, pixels.height), display.ContentScale(),
                                    display.TextScale(), pixels.width);
}

Vector2 Canvas::CanvasSize() const {
    Rect pixels = PixelRect();
    float scale = ScaleFactor();
    // Guards the divisions below. At a scale of 1.5 a screen of 1920 x 1080 pixels gives 1280 x
    // 720 units.
    if (scale <= 0) scale = 1;
    return {pixels.width / scale, pixels.height / scale};
}

// An overlay canvas sits on the screen with one pixel per unit times the scale
// factor; a camera canvas fills its camera's view at planeDistance.
Vector3 Canvas::RootPosition() const {
    Rect pixels = PixelRect();
    Camera* camera = ActiveCamera();
    if (!camera) return {pixels.x + pixels.width / 2, pixels.y + pixels.height / 2, 0};
    Transform* transform = Transform::Of(camera->Object());
    Vector3 origin = transform ? transform->Position() : Vector3();
    Vector3 forward = transform ? transform->Forward() : Vector3::Forward();
    return origin + forward * planeDistance;
}

Quaternion Canvas::RootRotation() const {
    Camera* camera = ActiveCamera();
    Transform* transform = camera ? Transform::Of(camera->Object()) : nullptr;
    return transform ? transform->Rotation() : Quaternion::Identity();
}

float Canvas::RootScale() const {
    Camera* camera = ActiveCamera();
    if (!camera) return ScaleFactor();
    // The height of the camera's view in world units. The field of view is in degrees, and pi /
    // 360 both halves it and turns it into radians: 60 degrees at distance 100 gives 2 * 100 *
    // tan(30 degrees), about 115.5. An orthographic view has the same height at any distance.
    float viewHeight = camera->orthographic
                           ? 2 * camera->orthographicSize
                           : 2 * planeDistance * std::tan(camera->fieldOfView * std::numbers::pi_v<float> / 360.0f);
    float canvasHeight = CanvasSize().y;
    return canvasHeight > 0 ? viewHeight / canvasHeight : 1;
}

namespace {
void CollectRoots(const SceneObject& object, std::vector<Canvas*>& found) {
    if (!object.ActiveInHierarchy() || object.IsDestroyed()) return;
    // The walk stops at the first canvas on a branch, enabled or not, so a disabled canvas also
    // keeps the canvases below it out of the list.
    if (Canvas* canvas = object.GetComponent<Canvas>()) {
        if (canvas->IsEnabled()) found.push_back(canvas);
        return; // canvases below belong to this one
    }
    for (const auto& child : object.Children()) CollectRoots(*child, found);
}
} // namespace

std::vector<Canvas*> Canvas::RootCanvases(const Scene& scene) {
    std::vector<Canvas*> found;
    RootCanvases(scene, found);
    return found;
}

void Canvas::RootCanvases(const Scene& scene, std::vector<Canvas*>& into) {
    into.clear();
    for (const auto& root : scene.Roots()) CollectRoots(*root, into);
    // An insertion sort: stable, and without the buffer stable_sort allocates; there
    // are a handful of root canvases.
    auto bySortingOrder = [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; };
    // The part before next is already sorted. upper_bound finds the first canvas there with a
    // greater order and rotate moves next in front of it, so equal orders stay in scene order: 0,
    // 5, 0 becomes 0, 0, 5 with the later 0 second.
    for (auto next = into.begin(); next != into.end(); ++next)
        std::rotate(std::upper_bound(into.begin(), next, *next, bySortingOrder), next, next + 1);
}
