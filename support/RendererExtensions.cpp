/*
 * Answers visibility questions by projecting world corners to screen points and comparing them
 * with a viewport rectangle. The canvas overloads build that rectangle from the canvas's own
 * corners with the same camera, the others take the whole screen; both then share CountInside and
 * Direction, so the two families follow the same edge and centre rules.
 */
#include "support/RendererExtensions.h"

#include "platform/render/Camera.h"
#include "platform/render/Rect.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace {
Vector2 ToScreen(const Camera* cam, Vector3 world) { return RectTransform::WorldToScreenPoint(cam, world); }

Rect CanvasViewport(const RectTransform& canvas, const Camera* cam) {
    // Corners 0 and 2 are opposite ones, so their difference gives width and height. This
    // describes a canvas drawn upright on the screen; a rotated one would not be matched by such a
    // rectangle.
    const auto corners = canvas.WorldCorners();
    const Vector2 bottomLeft = ToScreen(cam, corners[0]);
    const Vector2 topRight = ToScreen(cam, corners[2]);
    return {bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y};
}

Rect ScreenViewport() { return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}; }

int CountInside(const RectTransform& element, const Rect& viewport, const Camera* cam) {
    int count = 0;
    for (const Vector3& corner : element.WorldCorners()) {
        const Vector2 point = ToScreen(cam, corner);
        // With a viewport from 0 to 1920 across, x = 0 is inside and x = 1920 is outside, so a
        // point on an edge shared by two adjoining viewports belongs to just one.
        if (point.x >= viewport.x && point.x < viewport.x + viewport.width && point.y >= viewport.y &&
            point.y < viewport.y + viewport.height)
            ++count;
    }
    return count;
}

int Direction(const RectTransform& element, const Rect& viewport, const Camera* cam) {
    const float y = ToScreen(cam, element.Position()).y;
    const float centre = viewport.y + viewport.height / 2;
    // In a viewport 1080 high starting at 0 the centre is 540: y = 300 gives -1, y = 800 gives 1
    // and exactly 540 gives 0.
    return y < centre ? -1 : (y > centre ? 1 : 0);
}
} // namespace

int RendererExtensions::CountCornersVisibleFrom(const RectTransform& element, const RectTransform& canvas,
                                                const Camera* cam) {
    return CountInside(element, CanvasViewport(canvas, cam), cam);
}
bool RendererExtensions::IsFullyVisibleFrom(const RectTransform& element, const RectTransform& canvas,
                                            const Camera* cam) {
    return CountCornersVisibleFrom(element, canvas, cam) == 4;
}
int RendererExtensions::VerticalDirectionFrom(const RectTransform& element, const RectTransform& canvas,
                                              const Camera* cam) {
    return Direction(element, CanvasViewport(canvas, cam), cam);
}
int RendererExtensions::CountCornersVisibleFrom(const RectTransform& element, const Camera* cam) {
    return CountInside(element, ScreenViewport(), cam);
}
bool RendererExtensions::IsFullyVisibleFrom(const RectTransform& element, const Camera* cam) {
    return CountCornersVisibleFrom(element, cam) == 4;
}
bool RendererExtensions::IsVisibleFrom(const RectTransform& element, const Camera* cam) {
    return CountCornersVisibleFrom(element, cam) > 0;
}
int RendererExtensions::VerticalDirectionFrom(const RectTransform& element, const Camera* cam) {
    return Direction(element, ScreenViewport(), cam);
}
