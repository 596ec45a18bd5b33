#include "platform/window/CanvasPainter.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiImage.h"
#include "platform/window/GlResources.h"
#include "platform/window/ImGuiFonts.h"

#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>

namespace {
ImU32 ToColor(Color c) {
    auto channel = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

const ImGuiWindowFlags OverlayFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;

// Caption and list metrics of a dropdown drawn without a caption label, in canvas
// units (scaled like the widget).
constexpr float CaptionFontSize = 14;
constexpr float CaptionPadding = 10;

// An open list's colours: the selected option, the highlighted (hovered) row and a
// row being clicked.
const ImU32 ListBackground = IM_COL32(255, 255, 255, 255);
const ImU32 SelectedRow = IM_COL32(200, 215, 240, 255);
const ImU32 HoveredRow = IM_COL32(225, 235, 250, 255);
const ImU32 PressedRow = IM_COL32(180, 200, 235, 255);

// Keeps ImGui's edit buffer within the field's character limit.
int LimitCharacters(ImGuiInputTextCallbackData* data) {
    auto* field = static_cast<InputField*>(data->UserData);
    if (field->characterLimit <= 0) return 0;
    int kept = 0, count = 0;
    while (kept < data->BufTextLen) {
        if ((static_cast<unsigned char>(data->Buf[kept]) & 0xC0) != 0x80) {
            if (count == field->characterLimit) break;
            ++count;
        }
        ++kept;
    }
    if (kept < data->BufTextLen) data->DeleteChars(kept, data->BufTextLen - kept);
    return 0;
}
} // namespace

CanvasPainter::CanvasPainter(GlResources& resources, const ImGuiFonts& fonts)
    : resources(resources), fonts(fonts), text(fonts, &labels) {
    std::string error;
    if (!labels.Initialize(error)) Log::Warning("Labels are drawn glyph by glyph: " + error);
}

CanvasPainter::~CanvasPainter() { labels.Release(); }

ImVec2 CanvasPainter::ToGui(Vector2 screen) const {
    return {screen.x / pointScale.x, (screenHeight - screen.y) / pointScale.y};
}

float CanvasPainter::UnitsPerPixel() const { return 1.0f / pointScale.y; }

// Pixels per canvas unit at this widget: the canvas scale and every local scale
// above it, read from its resolved size on the screen.
float CanvasPainter::PixelScale(const UiDrawItem& item) const {
    if (item.graphic)
        if (RectTransform* rect = item.graphic->GetRectTransform()) {
            float height = rect->Height();
            if (height > 0.0001f) return item.screenRect.height / height;
            float width = rect->Width();
            if (width > 0.0001f) return item.screenRect.width / width;
        }
    return item.canvas ? item.canvas->ScaleFactor() : 1.0f;
}

ImTextureID CanvasPainter::TextureOf(const Texture* texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(resources.TextureId(texture)));
}

void CanvasPainter::Paint(const Scene& scene, float height, ImVec2 scale) {
    screenHeight = height;
    pointScale = scale;
    drawn = 0;
    labels.BeginFrame();
    std::vector<UiDrawItem> items = UiDrawList::Collect(scene);
    Collect(items);
    std::vector<const UiDrawItem*> shown;
    std::vector<BatchEntry> entries;
    shown.reserve(items.size());
    entries.reserve(items.size());
    for (const UiDrawItem& item : items) {
        if (Hidden(item) || item.screenRect.IsEmpty() || item.color.a <= 0) continue;
        if (item.clipped && !item.clipRect.Overlaps(item.screenRect)) continue;
        shown.push_back(&item);
        entries.push_back(EntryOf(item));
    }
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    for (std::size_t index : DrawBatcher::Order(entries)) {
        const UiDrawItem& item = *shown[index];
        if (item.clipped) list.PushClipRect(Min(item.clipRect), Max(item.clipRect), true);
        DrawItem(list, item);
        if (item.clipped) list.PopClipRect();
    }
    drawn = shown.size();
    labels.Flush();
    text.EndFrame();
    listOpen = false;
    for (auto& [dropdown, item] : openDropdowns) ShowList(*dropdown, *item);
    CloseLists();
    editorHovered = editorActive = false;
    if (!editedFields.empty()) ShowEditor(*editedFields.front().first, *editedFields.front().second);
    else editorField = nullptr;
}

// What the item draws with: ImGui's font atlas for text and plain colour, else
// its texture; a control drawing both a textured image and its own caption is
// given a key no other item has.
BatchEntry CanvasPainter::EntryOf(const UiDrawItem& item) {
    BatchEntry entry;
    entry.bounds = item.clipped ? item.clipRect.Intersection(item.screenRect) : item.screenRect;
    auto atlas = reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID);
    entry.key.texture = atlas;
    entry.key.clipped = item.clipped;
    if (item.clipped) entry.key.clip = item.clipRect;
    if (auto* label = dynamic_cast<const Text*>(item.graphic)) {
        entry.unbounded = label->horizontalOverflow == HorizontalWrapMode::Overflow ||
                          label->verticalOverflow == VerticalWrapMode::Overflow;
        // A label that fits its rectangle draws as a picture from the label cache
        // (glyph by glyph from the atlas only when the cache is full: then it may
        // break a batch, never the order).
        if (!entry.unbounded && labels.IsReady()) {
            entry.key.texture = reinterpret_cast<std::uintptr_t>(labels.Texture());
            entry.bounds = Rect(entry.bounds.x - LabelCache::Margin - 1, entry.bounds.y - LabelCache::Margin - 1,
                                entry.bounds.width + 2 * LabelCache::Margin + 2, entry.bounds.height + 2 * LabelCache::Margin + 2);
        }
    } else if (auto* raw = dynamic_cast<const RawImage*>(item.graphic)) {
        if (raw->texture) entry.key.texture = reinterpret_cast<std::uintptr_t>(TextureOf(raw->texture.get()));
    } else if (item.sprite && item.sprite->texture) {
        entry.key.texture = reinterpret_cast<std::uintptr_t>(TextureOf(item.sprite->texture.get()));
    }
    if (auto* dropdown = dynamic_cast<const Dropdown*>(item.control))
        if (!dropdown->captionText && entry.key.texture != atlas) entry.key.texture = reinterpret_cast<std::uintptr_t>(&item) | 1;
    return entry;
}

void CanvasPainter::Collect(const std::vector<UiDrawItem>& items) {
    openDropdowns.clear();
    editedFields.clear();
    hiddenGraphics.clear();
    for (const UiDrawItem& item : items) {
        if (!item.control || item.graphic != item.control->TargetGraphic()) continue;
        if (auto* dropdown = dynamic_cast<Dropdown*>(item.control)) {
            if (dropdown->IsExpanded()) openDropdowns.emplace_back(dropdown, &item);
        } else if (auto* field = dynamic_cast<InputField*>(item.control)) {
            if (field->IsFocused() && !field->readOnly) {
                editedFields.emplace_back(field, &item);
                hiddenGraphics.insert(field->textComponent.Get());
                hiddenGraphics.insert(field->placeholder.Get());
            }
        }
    }
    hiddenGraphics.erase(nullptr);
}

bool CanvasPainter::Hidden(const UiDrawItem& item) const {
    return item.graphic && hiddenGraphics.count(item.graphic) > 0;
}

void CanvasPainter::DrawItem(ImDrawList& list, const UiDrawItem& item) {
    if (auto* image = dynamic_cast<const UiImage*>(item.graphic))
        DrawImage(list, item, *image);
    else if (auto* raw = dynamic_cast<const RawImage*>(item.graphic))
        DrawRawImage(list, item, *raw);
    else if (auto* label = dynamic_cast<const Text*>(item.graphic))
        DrawText(list, item, *label);
    if (auto* dropdown = dynamic_cast<const Dropdown*>(item.control))
        if (item.graphic == dropdown->TargetGraphic() && !dropdown->captionText) DrawCaption(list, item, *dropdown);
}

void CanvasPainter::DrawImage(ImDrawList& list, const UiDrawItem& item, const UiImage& image) {
    ImU32 color = ToColor(item.color);
    const std::shared_ptr<Sprite>& sprite = item.sprite;
    if (!sprite || !sprite->texture) {
        if (image.type == ImageType::Filled)
            DrawFilled(list, item, image, nullptr, Rect(0, 0, 1, 1), color);
        else
            list.AddRectFilled(Min(item.screenRect), Max(item.screenRect), color);
        return;
    }
    ImTextureID texture = TextureOf(sprite->texture.get());
    Rect uv = sprite->UvRect();
    const SpriteBorder& b = sprite->border;
    bool hasBorder = b.left > 0 || b.right > 0 || b.top > 0 || b.bottom > 0;
    if (image.type == ImageType::Sliced && hasBorder) {
        DrawSliced(list, item, *sprite, texture, color);
        return;
    }
    if (image.type == ImageType::Filled) {
        DrawFilled(list, item, image, texture, uv, color);
        return;
    }
    Rect area = item.screenRect;
    if (image.preserveAspect && sprite->rect.width > 0 && sprite->rect.height > 0) {
        float aspect = sprite->rect.width / sprite->rect.height;
        if (area.width / area.height > aspect) {
            float width = area.height * aspect;
            area = Rect(area.x + (area.width - width) / 2, area.y, width, area.height);
        } else {
            float height = area.width / aspect;
            area = Rect(area.x, area.y + (area.height - height) / 2, area.width, height);
        }
    }
    list.AddImage(texture, Min(area), Max(area), ImVec2(uv.x, uv.YMax()), ImVec2(uv.XMax(), uv.y), color);
}

// Nine pieces: the corners keep their size, the edges stretch along one axis, the
// middle along both. Borders that do not fit shrink in proportion.
void CanvasPainter::DrawSliced(ImDrawList& list, const UiDrawItem& item, const Sprite& sprite, ImTextureID texture,
                               ImU32 color) {
    const Rect& r = item.screenRect;
    float scale = PixelScale(item) * (sprite.pixelsPerUnit > 0 ? 100.0f / sprite.pixelsPerUnit : 1.0f);
    float left = sprite.border.left * scale, right = sprite.border.right * scale;
    float bottom = sprite.border.bottom * scale, top = sprite.border.top * scale;
    if (left + right > r.width && left + right > 0) {
        float f = r.width / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > r.height && top + bottom > 0) {
        float f = r.height / (top + bottom);
        top *= f;
        bottom *= f;
    }
    float tw = static_cast<float>(std::max(1, sprite.texture->Width()));
    float th = static_cast<float>(std::max(1, sprite.texture->Height()));
    const Rect& s = sprite.rect;
    float xs[4] = {r.x, r.x + left, r.XMax() - right, r.XMax()};
    float ys[4] = {r.y, r.y + bottom, r.YMax() - top, r.YMax()};
    float us[4] = {s.x / tw, (s.x + sprite.border.left) / tw, (s.XMax() - sprite.border.right) / tw, s.XMax() / tw};
    float vs[4] = {s.y / th, (s.y + sprite.border.bottom) / th, (s.YMax() - sprite.border.top) / th, s.YMax() / th};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            if (xs[column + 1] <= xs[column] || ys[row + 1] <= ys[row]) continue;
            list.AddImage(texture, ToGui({xs[column], ys[row + 1]}), ToGui({xs[column + 1], ys[row]}),
                          ImVec2(us[column], vs[row + 1]), ImVec2(us[column + 1], vs[row]), color);
        }
}

void CanvasPainter::DrawFilled(ImDrawList& list, const UiDrawItem& item, const UiImage& image, ImTextureID texture,
                               Rect uv, ImU32 color) {
    float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    Rect area = item.screenRect;
    bool fromEnd = image.fillOrigin == 1;
    if (image.fillMethod == FillMethod::Horizontal) {
        float width = area.width * amount, uvWidth = uv.width * amount;
        if (fromEnd) {
            area.x = area.XMax() - width;
            uv.x = uv.XMax() - uvWidth;
        }
        area.width = width;
        uv.width = uvWidth;
    } else {
        float height = area.height * amount, uvHeight = uv.height * amount;
        if (fromEnd) {
            area.y = area.YMax() - height;
            uv.y = uv.YMax() - uvHeight;
        }
        area.height = height;
        uv.height = uvHeight;
    }
    if (!texture)
        list.AddRectFilled(Min(area), Max(area), color);
    else
        list.AddImage(texture, Min(area), Max(area), ImVec2(uv.x, uv.YMax()), ImVec2(uv.XMax(), uv.y), color);
}

void CanvasPainter::DrawRawImage(ImDrawList& list, const UiDrawItem& item, const RawImage& image) {
    if (!image.texture) {
        list.AddRectFilled(Min(item.screenRect), Max(item.screenRect), ToColor(item.color));
        return;
    }
    const Rect& uv = image.uvRect;
    list.AddImage(TextureOf(image.texture.get()), Min(item.screenRect), Max(item.screenRect), ImVec2(uv.x, uv.YMax()),
                  ImVec2(uv.XMax(), uv.y), ToColor(item.color));
}

void CanvasPainter::DrawText(ImDrawList& list, const UiDrawItem& item, const Text& label) {
    TextStyle style;
    style.size = static_cast<float>(label.fontSize) * PixelScale(item) * UnitsPerPixel();
    style.alignment = label.alignment;
    style.wrap = label.horizontalOverflow == HorizontalWrapMode::Wrap;
    style.truncate = label.verticalOverflow == VerticalWrapMode::Truncate;
    style.lineSpacing = label.lineSpacing;
    style.color = ToColor(item.color);
    text.Draw(list, label.Lines(), Min(item.screenRect), Max(item.screenRect), style, &label);
}

void CanvasPainter::DrawCaption(ImDrawList& list, const UiDrawItem& item, const Dropdown& dropdown) {
    float scale = PixelScale(item) * UnitsPerPixel();
    ImVec2 min = Min(item.screenRect), max = Max(item.screenRect);
    float padding = CaptionPadding * scale;
    // The arrow that says this opens a list.
    float arrow = std::min((max.y - min.y) * 0.25f, 6.0f * scale);
    ImVec2 centre(max.x - padding - arrow, (min.y + max.y) / 2);
    ImU32 ink = IM_COL32(50, 50, 50, 255);
    list.AddTriangleFilled(ImVec2(centre.x - arrow, centre.y - arrow / 2), ImVec2(centre.x + arrow, centre.y - arrow / 2),
                           ImVec2(centre.x, centre.y + arrow / 2), ink);
    TextStyle style;
    style.size = CaptionFontSize * scale;
    style.alignment = TextAnchor::MiddleLeft;
    style.wrap = false;
    style.color = ink;
    std::vector<TextLine> lines(1);
    lines[0].runs.push_back({dropdown.CaptionText(), false});
    text.Draw(list, lines, ImVec2(min.x + padding, min.y), ImVec2(centre.x - arrow - padding / 2, max.y), style);
}

void CanvasPainter::ShowList(Dropdown& dropdown, const UiDrawItem& item) {
    float scale = PixelScale(item) * UnitsPerPixel();
    ImVec2 min = Min(item.screenRect), max = Max(item.screenRect);
    float rowHeight = std::max(max.y - min.y, 20.0f * scale);
    float fontSize = CaptionFontSize * scale;
    if (Text* caption = dropdown.captionText.Get()) fontSize = static_cast<float>(caption->fontSize) * scale;
    ImFont* font = fonts.Pick(false, fontSize);
    float listHeight = rowHeight * static_cast<float>(std::max(1, dropdown.OptionCount()));
    float screenBottom = screenHeight / pointScale.y;
    // Below the control when it fits, else above it, else as much as fits below.
    float top = max.y;
    if (top + listHeight > screenBottom && min.y - listHeight >= 0) top = min.y - listHeight;
    listHeight = std::min(listHeight, screenBottom - top);

    ImGui::PushID(&dropdown);
    if (!listsShown.count(&dropdown)) {
        ImGui::OpenPopup("list");
        listsShown.insert(&dropdown);
    }
    ImGui::SetNextWindowPos(ImVec2(min.x, top));
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, listHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ListBackground);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(50, 50, 50, 255));
    ImGui::PushStyleColor(ImGuiCol_Header, SelectedRow);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, PressedRow);
    int chosen = -1;
    if (ImGui::BeginPopup("list", OverlayFlags)) {
        ImGui::PushFont(font);
        ImGui::SetWindowFontScale(fontSize / font->FontSize);
        chosen = ShowRows(dropdown, rowHeight);
        ImGui::PopFont();
        ImGui::EndPopup();
        listOpen = true;
    } else {
        // ImGui closed it: a click outside the list.
        listsShown.erase(&dropdown);
        dropdown.Hide();
    }
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(4);
    ImGui::PopID();
    if (chosen >= 0) {
        dropdown.Choose(chosen);
        listsShown.erase(&dropdown);
    }
}

// The rows of an open list; gives the row clicked, or -1. The hovered look marks the
// dropdown's highlighted row and no other, so the keyboard, the game pad and the
// mouse share one highlight: a mouse moving over a row moves it there.
int CanvasPainter::ShowRows(Dropdown& dropdown, float rowHeight) {
    const ImGuiIO& io = ImGui::GetIO();
    bool mouseMoved = io.MouseDelta.x != 0 || io.MouseDelta.y != 0;
    int highlighted = dropdown.HighlightedIndex();
    int chosen = -1, pointed = -1;
    for (int i = 0; i < dropdown.OptionCount(); ++i) {
        bool lit = i == highlighted, selected = i == dropdown.Value();
        ImGui::PushID(i);
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, lit ? HoveredRow : selected ? SelectedRow : ListBackground);
        if (lit) ImGui::PushStyleColor(ImGuiCol_Header, HoveredRow);
        std::string label = "  " + dropdown.Options()[static_cast<std::size_t>(i)].text;
        if (ImGui::Selectable(label.c_str(), selected || lit, 0, ImVec2(0, rowHeight))) chosen = i;
        if (mouseMoved && ImGui::IsItemHovered()) pointed = i;
        ImGui::PopStyleColor(lit ? 2 : 1);
        ImGui::PopID();
    }
    if (pointed >= 0) dropdown.Highlight(pointed);
    return chosen;
}

// Popups of dropdowns that closed (or went away) without ImGui closing them.
void CanvasPainter::CloseLists() {
    for (auto it = listsShown.begin(); it != listsShown.end();) {
        bool open = std::any_of(openDropdowns.begin(), openDropdowns.end(),
                                [&](const auto& entry) { return entry.first == *it && entry.first->IsExpanded(); });
        if (open) {
            ++it;
            continue;
        }
        ImGui::PushID(*it);
        if (ImGui::BeginPopup("list")) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        ImGui::PopID();
        it = listsShown.erase(it);
    }
}

void CanvasPainter::ShowEditor(InputField& field, const UiDrawItem& item) {
    Text* label = field.textComponent.Get();
    Rect area = item.screenRect;
    if (label)
        if (RectTransform* rect = label->GetRectTransform()) area = rect->ScreenRect();
    float scale = PixelScale(item) * UnitsPerPixel();
    float fontSize = (label ? static_cast<float>(label->fontSize) : CaptionFontSize) * scale;
    bool password = field.contentType == InputContentType::Password;
    ImFont* font = password ? fonts.PickMask(field.asteriskChar, fontSize) : fonts.Pick(false, fontSize);
    bool starting = editorField != &field;
    if (starting) {
        editorField = &field;
        editorText = field.GetText();
        editorWasActive = false;
    }
    ImVec2 min = Min(area), max = Max(area);
    bool multiLine = field.lineType == InputLineType::MultiLine;
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    float padY = multiLine ? 0 : std::max(0.0f, (max.y - min.y - fontSize) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, padY));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ToColor(label ? label->color : Color(0.2f, 0.2f, 0.2f, 1)));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, IM_COL32(120, 160, 230, 140));
    if (starting) ImGui::SetNextWindowFocus();
    std::string id = "##editor" + std::to_string(reinterpret_cast<std::uintptr_t>(&field));
    ImGui::Begin(id.c_str(), nullptr, OverlayFlags | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(fontSize / font->FontSize);
    if (starting) ImGui::SetKeyboardFocusHere();
    // Escape ends editing keeping the text (ImGui would revert it); Return ends a
    // one-line field with a submit, as the field does when it does its own typing.
    bool escape = !starting && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackEdit;
    if (password) flags |= ImGuiInputTextFlags_Password;
    bool entered = false;
    if (multiLine)
        ImGui::InputTextMultiline("##text", &editorText, ImVec2(max.x - min.x, max.y - min.y), flags, LimitCharacters,
                                  &field);
    else {
        ImGui::SetNextItemWidth(max.x - min.x);
        entered = ImGui::InputText("##text", &editorText, flags | ImGuiInputTextFlags_EnterReturnsTrue, LimitCharacters,
                                   &field);
    }
    bool edited = ImGui::IsItemEdited();
    bool active = ImGui::IsItemActive();
    editorHovered = ImGui::IsWindowHovered();
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(4);

    if (edited && !escape) field.SetText(editorText);
    bool ended = escape || entered || (editorWasActive && !active); // the last: a click elsewhere
    if (entered) field.onSubmit.Run(field.GetText());
    if (ended) {
        field.DeactivateInputField();
        editorField = nullptr;
        active = false;
    }
    editorWasActive = active;
    editorActive = active;
}
