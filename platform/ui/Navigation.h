// How keyboard and controller moves leave a selectable control: not at all, along
// one axis, to the nearest control in the direction (automatic), or to the controls
// named explicitly.
#pragma once

#include "platform/core/Ref.h"

class Selectable;

enum class NavigationMode { None, Horizontal, Vertical, Automatic, Explicit };

struct Navigation {
    NavigationMode mode = NavigationMode::Automatic;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};
