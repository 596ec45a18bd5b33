// The tints a selectable control gives its target graphic in each state; the tint
// multiplies the graphic's own colour (times colorMultiplier).
#pragma once

#include "platform/render/Color.h"

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;

    Color For(SelectionState state) const {
        switch (state) {
        case SelectionState::Highlighted: return highlightedColor * colorMultiplier;
        case SelectionState::Pressed: return pressedColor * colorMultiplier;
        case SelectionState::Selected: return selectedColor * colorMultiplier;
        case SelectionState::Disabled: return disabledColor * colorMultiplier;
        case SelectionState::Normal: break;
        }
        return normalColor * colorMultiplier;
    }
};
