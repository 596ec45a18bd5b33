// The immediate-mode GUI of the developer panels, as a backend implements it. Each
// GUI pass describes every control anew; rectangles are pixels with the origin at
// the top-left of the screen, y downwards. Inside a scroll view, rectangles are in
// the view's content coordinates. The tint (SetColor) applies to the controls drawn
// after it, until changed; each pass starts white. A button returns true in the
// pass that handles its click; text fields return the edited text.
#pragma once

#include "platform/gui/GuiStyle.h"
#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/render/Vector2.h"

#include <string>

class ImmediateGui {
public:
    virtual ~ImmediateGui() = default;

    virtual void Box(const Rect& rect, const std::string& caption) = 0;
    virtual void Label(const Rect& rect, const std::string& text, const GuiStyle* style = nullptr) = 0;
    virtual std::string TextField(const Rect& rect, const std::string& text) = 0;
    // maskChar is one UTF-8 character (for instance "\u2022").
    virtual std::string PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) = 0;
    virtual bool Button(const Rect& rect, const std::string& caption) = 0;
    virtual Vector2 BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) = 0;
    virtual void EndScrollView() = 0;
    virtual void SetColor(Color tint) = 0;
    virtual Color GetColor() const = 0;
};
