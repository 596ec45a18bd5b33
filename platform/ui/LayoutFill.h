// Marks a child of a stack layout group that takes the room its siblings leave along
// the stack's axis (shared equally when several are marked), as the list under a
// screen's heading takes the rest of the screen's height. Its own size along the axis
// is ignored while a stack places it.
#pragma once

#include "platform/core/Component.h"

class LayoutFill : public Component {};
