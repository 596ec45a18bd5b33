// The root of a tree of widgets drawn over the 3D view. A root canvas (no canvas
// above it) covers the whole screen: its size in canvas units is the screen size
// divided by its scale factor (from a CanvasScaler on the same object, else 1). An
// overlay canvas maps canvas units to screen pixels directly; a screen-space camera
// canvas sits planeDistance in front of its camera and fills that camera's view.
// Root canvases draw in ascending sortingOrder, then in scene order.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Quaternion.h"
#include "platform/render/Rect.h"
#include "platform/render/Vector2.h"
#include "platform/render/Vector3.h"

#include <vector>

class Scene;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    int sortingOrder = 0;

    bool IsRootCanvas() const;
    float ScaleFactor() const;
    // Canvas units covered by a root canvas.
    Vector2 CanvasSize() const;
    // The camera in use (a screen-space camera canvas without one acts as overlay).
    Camera* ActiveCamera() const;
    // The root canvas's pose in the world: the position of its centre, its rotation
    // and the world size of one canvas unit.
    Vector3 RootPosition() const;
    Quaternion RootRotation() const;
    float RootScale() const;
    // Pixels of what the canvas covers (the screen, or its camera's viewport).
    Rect PixelRect() const;

    // Active, enabled root canvases in drawing order.
    static std::vector<Canvas*> RootCanvases(const Scene& scene);
    // The same into a list the caller keeps (emptied first).
    static void RootCanvases(const Scene& scene, std::vector<Canvas*>& into);
};
