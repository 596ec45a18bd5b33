// Draws the widgets of the scene's canvases for the window backend as UiDrawList
// orders them (the order the pointer hits them from the other end; DrawBatcher may
// swap widgets that do not overlap, to draw fewer batches): images (plain, sliced,
// filled), raw images and text labels on ImGui's background draw list, each in its
// final colour and clipped by the masks above it. Over them, as ImGui
// windows: the list of an open dropdown (picking calls Dropdown::Choose, a click
// elsewhere hides it; its highlighted option has the hovered look) and the text box of the input field being edited (ImGui's own
// text editing; the field's label and placeholder give way to it meanwhile).
#pragma once

#include "platform/render/Rect.h"
#include "platform/ui/UiDrawItem.h"
#include "platform/window/DrawBatcher.h"
#include "platform/window/LabelCache.h"
#include "platform/window/TextPainter.h"

#include <imgui.h>

#include <set>
#include <string>
#include <vector>

class Dropdown;
class GlResources;
class Graphic;
class ImGuiFonts;
class InputField;
class RawImage;
class Scene;
class Text;
class UiImage;

class CanvasPainter {
public:
    // With the OpenGL context and ImGui's renderer started.
    CanvasPainter(GlResources& resources, const ImGuiFonts& fonts);
    ~CanvasPainter();

    // screenHeight in pixels; pointScale: pixels per ImGui unit on each axis.
    void Paint(const Scene& scene, float screenHeight, ImVec2 pointScale);
    // The pointer belongs to what this painted over the widgets (an open list, a
    // hovered text box): the event system should leave it alone next frame.
    bool CapturesPointer() const { return listOpen || editorHovered; }
    // A text box has the keyboard.
    bool CapturesText() const { return editorActive; }
    // Widgets drawn in the last Paint (for tests and the benchmark).
    std::size_t DrawnCount() const { return drawn; }

private:
    ImVec2 ToGui(Vector2 screen) const;
    ImVec2 Min(const Rect& r) const { return ToGui({r.x, r.YMax()}); }
    ImVec2 Max(const Rect& r) const { return ToGui({r.XMax(), r.y}); }
    float UnitsPerPixel() const;
    float PixelScale(const UiDrawItem& item) const;

    void Collect(const std::vector<UiDrawItem>& items);
    BatchEntry EntryOf(const UiDrawItem& item);
    bool Hidden(const UiDrawItem& item) const;
    void DrawItem(ImDrawList& list, const UiDrawItem& item);
    void DrawImage(ImDrawList& list, const UiDrawItem& item, const UiImage& image);
    void DrawSliced(ImDrawList& list, const UiDrawItem& item, const Sprite& sprite, ImTextureID texture, ImU32 color);
    void DrawFilled(ImDrawList& list, const UiDrawItem& item, const UiImage& image, ImTextureID texture, Rect uv, ImU32 color);
    void DrawRawImage(ImDrawList& list, const UiDrawItem& item, const RawImage& image);
    void DrawText(ImDrawList& list, const UiDrawItem& item, const Text& text);
    void DrawCaption(ImDrawList& list, const UiDrawItem& item, const Dropdown& dropdown);
    void ShowList(Dropdown& dropdown, const UiDrawItem& item);
    int ShowRows(Dropdown& dropdown, float rowHeight);
    void CloseLists();
    void ShowEditor(InputField& field, const UiDrawItem& item);
    ImTextureID TextureOf(const Texture* texture);

    GlResources& resources;
    const ImGuiFonts& fonts;
    LabelCache labels;
    TextPainter text;
    float screenHeight = 0;
    ImVec2 pointScale{1, 1};
    std::size_t drawn = 0;

    // This frame's open dropdowns and edited fields (with the item of their graphic).
    std::vector<std::pair<Dropdown*, const UiDrawItem*>> openDropdowns;
    std::vector<std::pair<InputField*, const UiDrawItem*>> editedFields;
    std::set<const Graphic*> hiddenGraphics;

    std::set<const Dropdown*> listsShown;       // popups this painter opened
    const InputField* editorField = nullptr;    // the field whose box had the keyboard
    std::string editorText;
    bool editorWasActive = false;
    bool listOpen = false;
    bool editorHovered = false;
    bool editorActive = false;
};
