// One finger on the screen in the current frame. Positions are pixels, origin at the
// bottom-left. A touch reads Began in its first frame, Moved or Stationary while it
// stays, and Ended or Cancelled in the frame it leaves (then it is gone).
#pragma once

#include "platform/render/Vector2.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition; // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};
