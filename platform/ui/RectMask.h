// Clips the drawing and the pointer hits of everything below this object to its
// rectangle. A scroll view's viewport clips the same way without one.
#pragma once

#include "platform/core/Component.h"

class RectMask : public Component {};
