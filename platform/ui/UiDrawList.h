// The widgets to draw this frame, in drawing order: root canvases by sorting order
// then scene order, and within each the active objects depth-first in sibling order
// (parents under their children), each control's own items after its children, and
// last the overlay (open lists). A subtree whose canvas groups fade it out wholly
// and block no raycasts (a hidden menu) is left out: it can be neither seen nor hit,
// unless a group inside it ignores its parents. The window backend draws this list; the event
// system hits the same list from the end, so drawing and hits always agree.
// ForFrame collects once per frame for every user of the frame: the hit tests of
// each pointer and the painter; the event system calls Invalidate after it delivered
// events, which may have changed the widgets, so the painter then collects anew.
#pragma once

#include "platform/ui/UiDrawItem.h"

#include <vector>

class Scene;
class RectTransform;

class UiDrawList {
public:
    static std::vector<UiDrawItem> Collect(const Scene& scene);
    static const std::vector<UiDrawItem>& ForFrame(const Scene& scene);
    static void Invalidate();
    // The clip rectangle of an element (false when nothing clips it).
    static bool ClipRectOf(const RectTransform& element, Rect& out);
};
