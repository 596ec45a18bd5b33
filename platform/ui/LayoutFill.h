// Marks a child of a stack layout group that takes the room its siblings leave along
// the stack's axis, as the list under a screen's heading takes the rest of the
// screen's height. Several share that room equally; each takes at least its own size
// along the axis (a space that must stay clear), the others sharing what is left.
#pragma once

#include "platform/core/Component.h"

class LayoutFill : public Component {};
