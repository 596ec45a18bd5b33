// One pointer (the mouse, or one finger) as the event system tracks it between
// events: where it is and was pressed, which objects it is over, presses and drags.
// A simulated press uses one record with every field at its default (primary
// button).
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Vector2.h"
#include "platform/ui/BaseEventData.h"

#include <vector>

enum class PointerButton { Left, Right, Middle };

class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    int pointerId = -1; // -1 the mouse's primary button, fingers by id
    PointerButton button = PointerButton::Left;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    int clickCount = 0;
    double clickTime = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Ref<SceneObject> pointerEnter;          // the object whose enter was delivered
    Ref<SceneObject> pointerPress;          // the object that took the down
    Ref<SceneObject> lastPress;             // the object that took the one before (for click counts)
    Ref<SceneObject> rawPointerPress;       // what was under the pointer at the down
    Ref<SceneObject> pointerDrag;           // the object being dragged
    Ref<SceneObject> pointerCurrentRaycast; // topmost object under the pointer
    int currentPart = -1;                   // the part of its control there (a list row), -1 none
    std::vector<Ref<SceneObject>> hovered;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
};
