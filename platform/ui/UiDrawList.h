// The widgets to draw this frame, in drawing order: root canvases by sorting order
// then scene order, and within each the active objects depth-first in sibling order
// (parents under their children). The window backend draws this list; the event
// system hits the same list from the end, so drawing and hits always agree.
#pragma once

#include "platform/ui/UiDrawItem.h"

#include <vector>

class Scene;
class RectTransform;

class UiDrawList {
public:
    static std::vector<UiDrawItem> Collect(const Scene& scene);
    // The clip rectangle of an element (false when nothing clips it).
    static bool ClipRectOf(const RectTransform& element, Rect& out);
};
