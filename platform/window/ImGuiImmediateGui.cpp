/*
 * Draws the developer panels' controls through ImGui inside one undecorated window as large as the
 * display. Controls belong between BeginPass, which resets the state of the pass, and EndPass,
 * which closes what is still open. Each rectangle is divided by pointScale and moved by the last
 * entry of origins, a stack with the window's position at the bottom and one entry above it per
 * open scroll view. Plain text goes to the text painter, while fields, buttons and scroll views
 * are ImGui items with ids numbered in call order.
 */
#include "platform/window/ImGuiImmediateGui.h"

#include "platform/ui/TextMarkup.h"
#include "platform/window/ImGuiFonts.h"
#include "platform/window/TextPainter.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace {
// The window covers the whole display, so NoBringToFrontOnFocus matters: without it a click on a
// panel would raise it over the other ImGui windows.
const ImGuiWindowFlags kPassFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse;

ImVec4 Times(ImVec4 a, Color b) { return {a.x * b.r, a.y * b.g, a.z * b.b, a.w * b.a}; }

ImU32 ToColor(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}
} // namespace

// scrollStates is left alone here: scrollIndex starts again at 0, so the first scroll view of this
// pass finds the state the first one left in the last pass.
void ImGuiImmediateGui::BeginPass(ImVec2 scale) {
    pointScale = scale;
    tint = Color::White();
    pointerOver = false;
    nextId = 0;
    scrollIndex = 0;
    origins.clear();
    open = false;
}

// The pass window is opened by the first control, so a frame without developer
// panels costs ImGui nothing.
void ImGuiImmediateGui::Open() {
    if (open) return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##ImmediateGui", nullptr, kPassFlags);
    // Behind every other ImGui window (dropdown lists, the text box of a widget being
    // edited), also when the panels appear after them.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    // Begin has read both style values by now, so they can go before the controls draw.
    ImGui::PopStyleVar(2);
    open = true;
    origins.push_back(ImGui::GetWindowPos());
}

void ImGuiImmediateGui::EndPass() {
    while (origins.size() > 1) EndScrollView(); // a panel that forgot one
    // Begin ran only if a control opened the window, and End must match it.
    if (open) ImGui::End();
    open = false;
    origins.clear();
}

ImVec2 ImGuiImmediateGui::Min(const Rect& rect) const {
    ImVec2 origin = origins.empty() ? ImVec2(0, 0) : origins.back();
    return {origin.x + rect.x / pointScale.x, origin.y + rect.y / pointScale.y};
}

// At least one point each way, because ImGui takes a size of 0 as a request to choose the size
// itself.
ImVec2 ImGuiImmediateGui::Size(const Rect& rect) const {
    return {std::max(1.0f, rect.width / pointScale.x), std::max(1.0f, rect.height / pointScale.y)};
}

ImU32 ImGuiImmediateGui::Tinted(ImVec4 color) const { return ImGui::ColorConvertFloat4ToU32(Times(color, tint)); }

// Leaves an id pushed that the caller must pop. An item keeps its id from pass to pass as long as
// the same number of placed items comes before it; Box and Label take none.
void ImGuiImmediateGui::PlaceItem(const Rect& rect) {
    ImGui::SetCursorScreenPos(Min(rect));
    ImGui::PushID(nextId++);
}

void ImGuiImmediateGui::NoteHover() {
    // Asks about the item submitted last, so it has to follow the widget directly. The active test
    // keeps pointerOver set while a held button or a text selection is dragged outside the item.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) pointerOver = true;
}

void ImGuiImmediateGui::Box(const Rect& rect, const std::string& caption) {
    Open();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ImVec2 min = Min(rect), size = Size(rect);
    ImVec2 max(min.x + size.x, min.y + size.y);
    list.AddRectFilled(min, max, Tinted(ImVec4(0.1f, 0.1f, 0.1f, 0.7f)), 3.0f);
    if (caption.empty()) return;
    TextStyle style;
    style.size = ImGuiFonts::kDefaultSize;
    style.alignment = TextAnchor::UpperCenter;
    style.wrap = false;
    style.truncate = false;
    style.color = Tinted(ImVec4(1, 1, 1, 1));
    style.pixelScale = pointScale.y;
    text.Draw(list, TextMarkup::Parse(caption, false), ImVec2(min.x, min.y + 3), max, style);
}

void ImGuiImmediateGui::Label(const Rect& rect, const std::string& value, const GuiStyle* guiStyle) {
    Open();
    ImVec2 min = Min(rect), size = Size(rect);
    TextStyle style;
    style.size = ImGuiFonts::kDefaultSize;
    style.wrap = true;
    style.truncate = false;
    Color color = Color::White();
    bool bold = false;
    if (guiStyle) {
        // A style's font size is scaled like the rectangles: 32 at a scale of 2 gives 16 points.
        // The default size is in points already.
        if (guiStyle->fontSize > 0) style.size = static_cast<float>(guiStyle->fontSize) / pointScale.y;
        style.alignment = guiStyle->alignment;
        style.wrap = guiStyle->wordWrap;
        color = guiStyle->textColor;
        bold = guiStyle->bold;
    }
    style.color = ToColor(color * tint);
    style.pixelScale = pointScale.y;
    std::vector<TextLine> lines = TextMarkup::Parse(value, false);
    if (bold)
        for (TextLine& line : lines)
            for (TextRun& run : line.runs) run.bold = true;
    text.Draw(*ImGui::GetWindowDrawList(), lines, min, ImVec2(min.x + size.x, min.y + size.y), style);
}

std::string ImGuiImmediateGui::Field(const Rect& rect, const std::string& value, bool password,
                                     const std::string& maskChar) {
    Open();
    PlaceItem(rect);
    ImVec2 size = Size(rect);
    ImFont* font = password ? fonts.PickMask(maskChar, ImGuiFonts::kDefaultSize) : fonts.Default();
    ImGui::PushFont(font);
    // ImGui makes the box as high as the font plus twice this padding, so the padding fills the
    // rectangle: a height of 30 with a 16 point font gives 7 above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, std::max(0.0f, (size.y - font->FontSize) / 2)));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, Tinted(ImVec4(0.16f, 0.16f, 0.16f, 0.9f)));
    ImGui::PushStyleColor(ImGuiCol_Text, Tinted(ImVec4(1, 1, 1, 1)));
    ImGui::SetNextItemWidth(size.x);
    // ImGui keeps its own copy while the box is being edited and writes it back here.
    std::string buffer = value;
    ImGui::InputText("##field", &buffer, password ? ImGuiInputTextFlags_Password : 0);
    NoteHover();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    ImGui::PopID();
    return buffer;
}

std::string ImGuiImmediateGui::TextField(const Rect& rect, const std::string& value) {
    return Field(rect, value, false, "");
}

std::string ImGuiImmediateGui::PasswordField(const Rect& rect, const std::string& value, const std::string& maskChar) {
    return Field(rect, value, true, maskChar);
}

bool ImGuiImmediateGui::Button(const Rect& rect, const std::string& caption) {
    Open();
    PlaceItem(rect);
    ImGui::PushStyleColor(ImGuiCol_Button, Tinted(ImVec4(0.26f, 0.30f, 0.36f, 0.95f)));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Tinted(ImVec4(0.34f, 0.40f, 0.48f, 1)));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, Tinted(ImVec4(0.20f, 0.24f, 0.30f, 1)));
    ImGui::PushStyleColor(ImGuiCol_Text, Tinted(ImVec4(1, 1, 1, 1)));
    // ImGui shows only what precedes "##" but hashes the whole label, so a button with an empty
    // caption still has an id.
    std::string label = caption + "##button";
    bool clicked = ImGui::Button(label.c_str(), Size(rect));
    NoteHover();
    ImGui::PopStyleColor(4);
    ImGui::PopID();
    return clicked;
}

// Returns the scroll offset, which the caller hands back in the next pass. If 40 was returned and
// 40 comes back, ImGui's own offset wins, say 60 after a turn of the wheel; if 0 comes back, the
// caller moved the view and it goes to 0.
Vector2 ImGuiImmediateGui::BeginScrollView(const Rect& area, Vector2 position, const Rect& content) {
    Open();
    std::size_t index = static_cast<std::size_t>(scrollIndex++);
    if (index >= scrollStates.size()) scrollStates.resize(index + 1);
    ScrollState& state = scrollStates[index];
    PlaceItem(area);
    ImGui::SetNextWindowContentSize(Size(Rect(0, 0, content.XMax(), content.YMax())));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##scroll", Size(area), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // The caller moved the view itself (or this is the first pass): follow it.
    Vector2 result(ImGui::GetScrollX() * pointScale.x, ImGui::GetScrollY() * pointScale.y);
    if (!state.known || !(position == state.returned)) {
        // ImGui applies a new scroll offset at the child's next Begin, so GetScrollX and
        // GetScrollY still tell the old one in this pass and the result is taken from the caller.
        ImGui::SetScrollX(position.x / pointScale.x);
        ImGui::SetScrollY(position.y / pointScale.y);
        result = position;
    }
    state.returned = result;
    state.known = true;
    if (ImGui::IsWindowHovered()) pointerOver = true;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    // The cursor position already includes the scroll offset. Taking off the content's corner puts
    // a control at content.x on the left edge of the unscrolled view.
    origins.push_back(ImVec2(origin.x - content.x / pointScale.x, origin.y - content.y / pointScale.y));
    return result;
}

void ImGuiImmediateGui::EndScrollView() {
    // The bottom entry belongs to the pass window, so a call without an open scroll view does
    // nothing.
    if (origins.size() <= 1) return;
    origins.pop_back();
    ImGui::EndChild();
    // The id was pushed on the outer window's stack, so it is popped only after EndChild has made
    // that window current again.
    ImGui::PopID();
}
