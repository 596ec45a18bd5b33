// What components call in OnGui: the backend's immediate GUI for this pass. Outside
// a GUI pass (no backend installed) every control draws nothing, buttons report no
// click and fields return their text unchanged.
#pragma once

#include "platform/gui/ImmediateGui.h"

class Gui {
public:
    static void Box(const Rect& rect, const std::string& caption);
    static void Label(const Rect& rect, const std::string& text, const GuiStyle* style = nullptr);
    static std::string TextField(const Rect& rect, const std::string& text);
    static std::string PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar);
    static bool Button(const Rect& rect, const std::string& caption);
    static Vector2 BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content);
    static void EndScrollView();
    static void SetColor(Color tint);
    static Color GetColor();

    // The backend's implementation for the GUI pass, installed for the pass with a handle.
    static ImmediateGui* Current();
};
