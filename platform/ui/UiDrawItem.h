// One thing the renderer draws (and the pointer hits): its screen rectangle in pixels
// (origin bottom-left), the clip rectangle of the masks and scroll viewports above it,
// its final colour (own colour x selectable tint x canvas group alpha) and what it is.
// Most items are a graphic component (an image, a raw image, a label); controls add
// items of their own that no component stands for: the rows of an open list, a
// caret, a selection highlight (plain rectangles, one-line texts and arrows). Both
// backends take the same list; the window paints it by kind, headless only keeps it.
#pragma once

#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/render/Sprite.h"
#include "platform/render/Vector2.h"
#include "platform/ui/ColorBlock.h"
#include "platform/ui/TextAnchor.h"

#include <memory>
#include <string>
#include <vector>

class Canvas;
class Graphic;
class SceneObject;
class Selectable;

enum class UiDrawKind {
    Rect,     // a filled rectangle in the colour
    Image,    // graphic is a UiImage
    RawImage, // graphic is a RawImage
    Text,     // graphic is a Text label
    Label,    // `text` on one line per line break, not wrapped, at `fontPixels`
    Arrow,    // a triangle pointing down, filling the rectangle's middle
};

struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Rect;
    Graphic* graphic = nullptr;    // the component drawn; null for a control's own items
    SceneObject* object = nullptr; // what a hit on this item lands on
    Canvas* canvas = nullptr;
    Rect screenRect;
    bool clipped = false;
    Rect clipRect; // meaningful when clipped
    Color color;
    // A graphic item's rectangle size in its own units, before the scales above it
    // (zero when its object has no rect transform): with screenRect it gives the
    // pixels per unit there, without resolving the layout again.
    Vector2 unitSize;
    std::shared_ptr<Sprite> sprite; // for UiImage, after sprite swap
    Selectable* control = nullptr;  // the control whose target graphic (or own item) this is
    SelectionState state = SelectionState::Normal;
    bool raycastable = false; // raycast target, groups allow it, not clipped away
    // Which part of its control a hit lands on (a list row's index, ...); -1 for none.
    int part = -1;
    // Label items: the text, its size in pixels and its place in the rectangle.
    std::string text;
    float fontPixels = 14;
    TextAnchor alignment = TextAnchor::MiddleLeft;

    // An item a control adds of its own: hits land where its target's do, and it is
    // not hit unless made raycastable.
    static UiDrawItem OwnedBy(const UiDrawItem& target, UiDrawKind kind, const Rect& rect, Color color, int part = -1) {
        UiDrawItem item;
        item.kind = kind;
        item.object = target.object;
        item.canvas = target.canvas;
        item.control = target.control;
        item.screenRect = rect;
        item.color = color;
        item.part = part;
        return item;
    }
};

// Where a control adds its own items while the list is collected: in place (drawn
// right after its object and children, clipped as it is) or in the overlay (drawn
// above every canvas and hit first, as an open list must be).
struct UiDrawSink {
    std::vector<UiDrawItem>& inPlace;
    std::vector<UiDrawItem>& overlay;
};
