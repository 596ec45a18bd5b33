// The headless immediate GUI: records every control of each pass, and plays a user
// into the next pass: ClickNext(caption) makes the first button with that caption
// report a click in the next pass, TypeNext makes a text or password field return
// new text. Input for a control the next pass does not draw is dropped with a
// warning. Tests read LastPass() (the pass completed most recently).
#pragma once

#include "platform/gui/GuiRecord.h"
#include "platform/gui/ImmediateGui.h"

#include <deque>
#include <string>
#include <vector>

class GuiRecorder : public ImmediateGui {
public:
    void BeginPass();
    void EndPass();

    void Box(const Rect& rect, const std::string& caption) override;
    void Label(const Rect& rect, const std::string& text, const GuiStyle* style = nullptr) override;
    std::string TextField(const Rect& rect, const std::string& text) override;
    std::string PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) override;
    bool Button(const Rect& rect, const std::string& caption) override;
    Vector2 BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) override;
    void EndScrollView() override;
    void SetColor(Color tint) override { color = tint; }
    Color GetColor() const override { return color; }

    // Input for the next pass.
    void ClickNext(const std::string& caption);
    // The n-th text or password field (0-based, in drawing order) returns text.
    void TypeNext(int fieldIndex, const std::string& text);
    // The first field drawn after a label with this text returns text.
    void TypeNextAfterLabel(const std::string& labelText, const std::string& text);
    // The n-th scroll view (0-based) returns this position.
    void ScrollNext(int viewIndex, Vector2 position);

    const std::vector<GuiRecord>& LastPass() const { return last; }
    const std::vector<GuiRecord>& CurrentPass() const { return current; }
    int PassCount() const { return passes; }
    // Records of the last pass of that kind, or that kind and text.
    std::vector<GuiRecord> Find(GuiControl kind) const;
    const GuiRecord* Find(GuiControl kind, const std::string& text) const;
    // Clicks waiting for the next pass.
    const std::deque<std::string>& PendingClicks() const { return clicks; }

private:
    struct Typing {
        int fieldIndex = -1;
        std::string afterLabel;
        std::string text;
    };
    struct Scrolling {
        int viewIndex;
        Vector2 position;
    };
    std::string Field(GuiControl kind, const Rect& rect, const std::string& text, const std::string& shown);
    GuiRecord& Record(GuiControl kind, const Rect& rect, const std::string& text);
    Vector2 Origin() const;

    std::vector<GuiRecord> current, last;
    std::vector<std::pair<Rect, Vector2>> scrollStack; // area and position
    Color color = Color::White();
    int passes = 0;
    int fieldsThisPass = 0;
    int viewsThisPass = 0;
    std::string lastLabel;
    bool inPass = false;

    std::deque<std::string> clicks, clicksNow;
    std::vector<Typing> typing, typingNow;
    std::vector<Scrolling> scrolling, scrollingNow;
};
