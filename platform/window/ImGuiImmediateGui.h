// The immediate-mode GUI of the developer panels on Dear ImGui. One pass is one
// transparent full-screen ImGui window behind every other; each control is placed
// at its rectangle (pixels, top-left origin; content coordinates inside a scroll
// view) and identified by its order in the pass, as immediate GUIs do. Boxes are
// translucent dark panels with a centred caption; labels use the TextPainter with
// their style; buttons, fields and scroll views are ImGui's own, tinted by the
// current colour. Pointer over a control or a scroll view is reported so the widget
// event system can leave it alone.
#pragma once

#include "platform/gui/ImmediateGui.h"

#include <imgui.h>

#include <string>
#include <vector>

class ImGuiFonts;
class TextPainter;

class ImGuiImmediateGui : public ImmediateGui {
public:
    ImGuiImmediateGui(const ImGuiFonts& fonts, TextPainter& text) : fonts(fonts), text(text) {}

    // pointScale: pixels per ImGui unit.
    void BeginPass(ImVec2 pointScale);
    void EndPass();
    // After EndPass: whether the pointer was over a control or scroll view.
    bool CapturesPointer() const { return pointerOver; }

    void Box(const Rect& rect, const std::string& caption) override;
    void Label(const Rect& rect, const std::string& text, const GuiStyle* style = nullptr) override;
    std::string TextField(const Rect& rect, const std::string& text) override;
    std::string PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) override;
    bool Button(const Rect& rect, const std::string& caption) override;
    Vector2 BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) override;
    void EndScrollView() override;
    void SetColor(Color value) override { tint = value; }
    Color GetColor() const override { return tint; }

private:
    struct ScrollState {
        Vector2 returned; // the position given back last pass
        bool known = false;
    };
    void Open();
    ImVec2 Min(const Rect& rect) const;
    ImVec2 Size(const Rect& rect) const;
    ImU32 Tinted(ImVec4 color) const;
    std::string Field(const Rect& rect, const std::string& text, bool password, const std::string& maskChar);
    void PlaceItem(const Rect& rect);
    void NoteHover();

    const ImGuiFonts& fonts;
    TextPainter& text;
    ImVec2 pointScale{1, 1};
    Color tint = Color::White();
    bool open = false;
    bool pointerOver = false;
    int nextId = 0;
    int scrollIndex = 0;
    std::vector<ImVec2> origins;           // content origin of each open scroll view
    std::vector<ScrollState> scrollStates; // by scroll view order in the pass
};
