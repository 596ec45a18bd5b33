/*
 * Selects the cameras to draw and converts points between world, viewport and screen space. The
 * conversions meet in the viewport: world points pass through the camera's local frame, screen
 * points through PixelRect, and the combined functions chain the two. Aspect comes from the
 * clipped pixel rectangle, so the projection and the point conversions follow the same target size
 * and viewport. A camera without a transform acts as if it stood at the world origin.
 */
#include "platform/render/Camera.h"

#include "platform/core/Scene.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The search follows drawing order, so of several tagged cameras the one with the lowest depth
// wins; null when there is none.
Camera* Camera::Main(const Scene& scene) {
    for (Camera* camera : AllCameras(scene))
        if (camera->Object().tag == "MainCamera") return camera;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras(const Scene& scene) {
    std::vector<Camera*> cameras;
    for (Camera* camera : scene.FindAll<Camera>())
        if (camera->IsActiveAndEnabled()) cameras.push_back(camera);
    // A stable sort is needed to keep scene order among cameras of equal depth.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

int Camera::TargetWidth() const { return targetTexture ? targetTexture->Width() : Screen::Width(); }
int Camera::TargetHeight() const { return targetTexture ? targetTexture->Height() : Screen::Height(); }

Rect Camera::PixelRect() const {
    float w = static_cast<float>(TargetWidth()), h = static_cast<float>(TargetHeight());
    // The part of rect outside the target is cut off: x 0.5 with width 1 on a 1280-pixel target
    // gives x 640 and width 640.
    Rect clipped = rect.Intersection(Rect(0, 0, 1, 1));
    return {clipped.x * w, clipped.y * h, clipped.width * w, clipped.height * h};
}

float Camera::Aspect() const {
    Rect pixels = PixelRect();
    // An empty viewport gets aspect 1, which avoids a division by zero here.
    return pixels.height > 0 ? pixels.width / pixels.height : 1.0f;
}

Transform* Camera::OwnTransform() const { return HasObject() ? Transform::Of(Object()) : nullptr; }

Matrix4x4 Camera::WorldToCameraMatrix() const {
    Transform* transform = OwnTransform();
    Matrix4x4 worldToLocal = transform ? transform->WorldToLocalMatrix() : Matrix4x4::Identity();
    // The flip is applied after the move into local space: a point 5 units ahead has local z 5 and
    // eye z -5.
    return Matrix4x4::Scale({1, 1, -1}) * worldToLocal;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        float halfW = orthographicSize * Aspect();
        return Matrix4x4::Orthographic(-halfW, halfW, -orthographicSize, orthographicSize, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

// Viewport points are computed from the camera's local frame directly, so they
// stay exact for points on the near plane and behind the camera.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Transform* transform = OwnTransform();
    Vector3 local = transform ? transform->InverseTransformPoint(world) : world;
    float halfHeight, halfWidth;
    if (orthographic) {
        halfHeight = orthographicSize;
        halfWidth = halfHeight * Aspect();
        return {local.x / (2 * halfWidth) + 0.5f, local.y / (2 * halfHeight) + 0.5f, local.z};
    }
    // Dividing by 360 halves the angle and turns it into radians at once: 60 degrees gives tan 30,
    // about 0.577.
    float tanHalf = std::tan(fieldOfView * std::numbers::pi_v<float> / 360.0f);
    // In the camera's own plane the view has no height to divide by, so such points are reported
    // at the centre.
    if (local.z == 0) return {0.5f, 0.5f, 0};
    // The view grows with distance: at 90 degrees and aspect 1, local (1, 0, 2) has a half width
    // of 2 and lands at x 0.75. Behind the camera both half sizes turn negative, which mirrors the
    // point.
    halfHeight = tanHalf * local.z;
    halfWidth = halfHeight * Aspect();
    return {local.x / (2 * halfWidth) + 0.5f, local.y / (2 * halfHeight) + 0.5f, local.z};
}

// Reverses WorldToViewportPoint, with z as the distance ahead. In perspective a distance of 0
// gives the camera's position whatever x and y are.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    float distance = viewport.z;
    float halfHeight = orthographic ? orthographicSize
                                    : std::tan(fieldOfView * std::numbers::pi_v<float> / 360.0f) * distance;
    float halfWidth = halfHeight * Aspect();
    Vector3 local((viewport.x - 0.5f) * 2 * halfWidth, (viewport.y - 0.5f) * 2 * halfHeight, distance);
    Transform* transform = OwnTransform();
    return transform ? transform->TransformPoint(local) : local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect pixels = PixelRect();
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect pixels = PixelRect();
    // An empty viewport divides by 1 instead of 0, so the result stays finite.
    float w = pixels.width > 0 ? pixels.width : 1, h = pixels.height > 0 ? pixels.height : 1;
    return {(screen.x - pixels.x) / w, (screen.y - pixels.y) / h, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

void Camera::Render() {
    ++renderCount;
    // The count has already risen, whether or not a device draws the camera.
    if (RenderDevice* device = RenderDevice::Current())
        device->RenderCamera(*this);
    else if (HasObject())
        GetScene().RunCameraRendered(*this);
}
