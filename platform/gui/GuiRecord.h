// One control as the headless recorder saw it drawn: its kind, rectangle as given
// (content coordinates inside a scroll view) and on the screen (scroll areas'
// origins and scroll positions applied), caption or text, tint, style and how many
// scroll views enclose it.
#pragma once

#include "platform/gui/GuiStyle.h"
#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/render/Vector2.h"

#include <optional>
#include <string>

enum class GuiControl { Box, Label, TextField, PasswordField, Button, ScrollView };

struct GuiRecord {
    GuiControl kind = GuiControl::Label;
    Rect rect;
    Rect screenRect;
    std::string text;      // caption, label text, field text (unmasked)
    std::string shownText; // what is drawn: the mask for a password field
    Color tint;
    std::optional<GuiStyle> style;
    int scrollDepth = 0;
    Vector2 scrollPosition; // for a scroll view: the position passed in
    Rect content;           // for a scroll view: its content rectangle
};
