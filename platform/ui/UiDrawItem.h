// One graphic as the renderer draws it (and the pointer hits it): its screen
// rectangle in pixels (origin bottom-left), the clip rectangle of the masks and
// scroll viewports above it, its final colour (own colour x selectable tint x canvas
// group alpha), the sprite to use and the state of the control it belongs to.
#pragma once

#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/render/Sprite.h"
#include "platform/ui/ColorBlock.h"

#include <memory>

class Canvas;
class Graphic;
class SceneObject;
class Selectable;

struct UiDrawItem {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr;
    Rect screenRect;
    bool clipped = false;
    Rect clipRect;                   // meaningful when clipped
    Color color;
    std::shared_ptr<Sprite> sprite;  // for UiImage, after sprite swap
    Selectable* control = nullptr;   // the control whose target graphic this is
    SelectionState state = SelectionState::Normal;
    bool raycastable = false;        // raycast target, groups allow it, not clipped away
};
