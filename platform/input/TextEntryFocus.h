// Whether a text field has the keyboard, and where its caret is on the screen (pixels,
// origin bottom-left). The field being edited keeps it up to date; the window
// backend reads it to keep character keys from also reading as key presses and to
// put an input method's candidate window beside the caret.
#pragma once

#include "platform/render/Rect.h"

class TextEntryFocus {
public:
    static void Take(const void* owner, Rect caret);
    // Only the owner's release counts, so a field ending its edit after another began
    // leaves the other's focus alone.
    static void Release(const void* owner);
    static bool Active();
    static Rect Caret();
};
