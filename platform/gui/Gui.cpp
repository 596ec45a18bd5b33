#include "platform/gui/Gui.h"

namespace {
ImmediateGui* current = nullptr;
}

void Gui::Install(ImmediateGui* gui) { current = gui; }
ImmediateGui* Gui::Current() { return current; }

void Gui::Box(const Rect& rect, const std::string& caption) {
    if (current) current->Box(rect, caption);
}

void Gui::Label(const Rect& rect, const std::string& text, const GuiStyle* style) {
    if (current) current->Label(rect, text, style);
}

std::string Gui::TextField(const Rect& rect, const std::string& text) {
    return current ? current->TextField(rect, text) : text;
}

std::string Gui::PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) {
    return current ? current->PasswordField(rect, text, maskChar) : text;
}

bool Gui::Button(const Rect& rect, const std::string& caption) { return current && current->Button(rect, caption); }

Vector2 Gui::BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) {
    return current ? current->BeginScrollView(area, scrollPosition, content) : scrollPosition;
}

void Gui::EndScrollView() {
    if (current) current->EndScrollView();
}

void Gui::SetColor(Color tint) {
    if (current) current->SetColor(tint);
}

Color Gui::GetColor() { return current ? current->GetColor() : Color::White(); }
