// A navigation move (keyboard arrows, stick, d-pad) for the current selection.
#pragma once

#include "platform/render/Vector2.h"
#include "platform/ui/BaseEventData.h"

enum class MoveDirection { Left, Up, Right, Down, None };

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};
