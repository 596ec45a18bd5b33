// Visibility of a UI element's rectangle as a camera draws it: how many of its four
// corners fall inside a viewport (a canvas's rectangle on screen, or the whole
// screen), and on which side of the viewport's centre height its pivot lies.
// Lower viewport edges count as inside, upper ones as outside; depth is ignored.
#pragma once

class Camera;
class RectTransform;

class RendererExtensions {
public:
    static int CountCornersVisibleFrom(const RectTransform& element, const RectTransform& canvas, const Camera* cam);
    static bool IsFullyVisibleFrom(const RectTransform& element, const RectTransform& canvas, const Camera* cam);
    static int VerticalDirectionFrom(const RectTransform& element, const RectTransform& canvas, const Camera* cam);

    static int CountCornersVisibleFrom(const RectTransform& element, const Camera* cam);
    static bool IsFullyVisibleFrom(const RectTransform& element, const Camera* cam);
    static bool IsVisibleFrom(const RectTransform& element, const Camera* cam);
    static int VerticalDirectionFrom(const RectTransform& element, const Camera* cam);
};
