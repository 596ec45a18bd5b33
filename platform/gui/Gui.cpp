/*
 * Forwards each drawing call to the ImmediateGui in the registry, looked up anew every time. With
 * none there, calls without a result do nothing and the others return a neutral value, so callers
 * need no check of their own.
 */
#include "platform/gui/Gui.h"

#include "platform/core/ServiceRegistry.h"

ImmediateGui* Gui::Current() { return ServiceRegistry::Current().Find<ImmediateGui>(); }

void Gui::Box(const Rect& rect, const std::string& caption) {
    ImmediateGui* current = Current();
    if (current) current->Box(rect, caption);
}

void Gui::Label(const Rect& rect, const std::string& text, const GuiStyle* style) {
    ImmediateGui* current = Current();
    if (current) current->Label(rect, text, style);
}

std::string Gui::TextField(const Rect& rect, const std::string& text) {
    ImmediateGui* current = Current();
    // Handing the text back unchanged lets a caller store the result each frame without losing its
    // content.
    return current ? current->TextField(rect, text) : text;
}

std::string Gui::PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) {
    ImmediateGui* current = Current();
    return current ? current->PasswordField(rect, text, maskChar) : text;
}

bool Gui::Button(const Rect& rect, const std::string& caption) {
    ImmediateGui* current = Current();
    // Without a GUI the button reads as not pressed.
    return current && current->Button(rect, caption);
}

Vector2 Gui::BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) {
    ImmediateGui* current = Current();
    return current ? current->BeginScrollView(area, scrollPosition, content) : scrollPosition;
}

void Gui::EndScrollView() {
    ImmediateGui* current = Current();
    if (current) current->EndScrollView();
}

void Gui::SetColor(Color tint) {
    ImmediateGui* current = Current();
    if (current) current->SetColor(tint);
}

Color Gui::GetColor() {
    ImmediateGui* current = Current();
    // A tint given to SetColor without a GUI is not remembered, so this is white whatever was set.
    return current ? current->GetColor() : Color::White();
}
