// How immediate-GUI text is drawn: alignment inside its rectangle, font size in
// pixels (0 = the backend's default), colour, bold and wrapping.
#pragma once

#include "platform/render/Color.h"
#include "platform/ui/TextAnchor.h"

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 0;
    Color textColor = Color::White();
    bool bold = false;
    bool wordWrap = false;
};
