// A view of the 3D scene from its object's Transform, looking along the transform's
// forward (+z). Cameras draw in ascending depth order into the screen, or into their
// target texture when one is set; rect is the viewport in normalized units of that
// target. Screen points are pixels with the origin at the bottom-left and z the
// distance in front of the camera in world units; viewport points are 0..1 with the
// same z. The camera's tag is its object's tag ("MainCamera" marks the main one) and
// enabled is the component's enabled flag.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Color.h"
#include "platform/render/Matrix4x4.h"
#include "platform/render/Rect.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Vector3.h"

#include <memory>
#include <vector>

class Scene;
class Transform;

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect rect{0, 0, 1, 1};
    float depth = 0;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    std::shared_ptr<RenderTexture> targetTexture;
    bool orthographic = false;
    float orthographicSize = 5; // half the view height in world units

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* Main(const Scene& scene);
    // Enabled cameras on active objects, in drawing order (depth, then scene order).
    static std::vector<Camera*> AllCameras(const Scene& scene);

    // Size of what the camera draws into (its target texture, else the screen).
    int TargetWidth() const;
    int TargetHeight() const;
    Rect PixelRect() const;
    int PixelWidth() const { return static_cast<int>(PixelRect().width); }
    int PixelHeight() const { return static_cast<int>(PixelRect().height); }
    float Aspect() const;

    // World to OpenGL eye space (right-handed: the camera looks down -z there).
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;

    // Renders the camera once, now (used with a target texture and the camera
    // disabled). Without a render device only the camera-rendered steps run.
    void Render();
    int RenderCount() const { return renderCount; }

private:
    Transform* OwnTransform() const;
    int renderCount = 0;
};
