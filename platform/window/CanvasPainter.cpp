/*
 * Paints the frame's widget list into ImGui's background draw list and remembers which vertices
 * and indices each widget produced. Paint filters the list, describes every remaining item to the
 * batcher, then draws in the order the batcher returns; the helpers convert from bottom-left
 * screen pixels to ImGui's top-left points and note the areas they cover opaquely. Drawn turns the
 * remembered ranges into comparable prints, but only when asked, so it reads the draw list of the
 * last Paint and has to be called while that list still holds the frame.
 */
#include "platform/window/CanvasPainter.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiImage.h"
#include "platform/window/FrameFingerprint.h"
#include "platform/window/GlResources.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {
// Channels are clamped before scaling, so an overbright tint cannot spill into the neighbouring
// byte. The added half rounds to nearest: 0.5 becomes 128.
ImU32 ToColor(Color c) {
    auto channel = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

} // namespace

CanvasPainter::CanvasPainter(GlResources& resources) : resources(resources), text(&labels) {
    std::string error;
    // A label cache that fails to start is logged and construction goes on.
    if (!labels.Initialize(error)) Log::Warning("Labels cannot be drawn: " + error);
}

CanvasPainter::~CanvasPainter() {
    labels.Release();
    UiDrawList::Invalidate(); // the list may hold what this painter's scene owned
}

// Flips y, since ImGui counts down from the top. With a height of 600 and a scale of 2, the pixel
// (100, 500) becomes the point (50, 50). Both members are set by Paint, so the result holds for
// the current paint only.
ImVec2 CanvasPainter::ToGui(Vector2 screen) const {
    return {screen.x / pointScale.x, (screenHeight - screen.y) / pointScale.y};
}

// Turns sizes in pixels into ImGui points, using the vertical scale alone: 0.5 at a scale of 2.
float CanvasPainter::UnitsPerPixel() const { return 1.0f / pointScale.y; }

// Pixels per canvas unit at this widget: the canvas scale and every local scale
// above it, read from its resolved size on the screen.
float CanvasPainter::PixelScale(const UiDrawItem& item) const {
    // Height is tried first and width stands in for a flat element; the threshold avoids dividing
    // by almost nothing. An element 50 units high drawn 100 pixels high gives 2. Items without a
    // graphic, or with no unit size, fall back to the canvas scale.
    if (item.graphic) {
        if (item.unitSize.y > 0.0001f) return item.screenRect.height / item.unitSize.y;
        if (item.unitSize.x > 0.0001f) return item.screenRect.width / item.unitSize.x;
    }
    return item.canvas ? item.canvas->ScaleFactor() : 1.0f;
}

ImTextureID CanvasPainter::TextureOf(const Texture* texture) {
    // The same texture comes through here while batching and again while drawing. Only render
    // textures are noted, and Paint empties the collection at its start.
    if (texture && texture->IsRenderTexture() && !Painted(texture)) liveTextures.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(resources.WidgetTextureId(texture)));
}

void CanvasPainter::Paint(const Scene& scene, float height, ImVec2 scale) {
    // The height and scale come first because every conversion to ImGui points below reads them.
    screenHeight = height;
    pointScale = scale;
    drawn = 0;
    liveTextures.clear();
    opaque.clear();
    labels.BeginFrame();
    // This is a reference to the cached list and `shown` keeps pointers into it, so nothing called
    // during the paint may invalidate or recollect the list.
    const std::vector<UiDrawItem>& items = UiDrawList::ForFrame(scene);
    shown.clear();
    entries.clear();
    for (const UiDrawItem& item : items) {
        // A skipped item gets neither a pointer nor an entry, which keeps `shown`, `entries` and
        // `spans` aligned on one index.
        if (item.screenRect.IsEmpty() || item.color.a <= 0) continue;
        if (item.clipped && !item.clipRect.Overlaps(item.screenRect)) continue;
        shown.push_back(&item);
        entries.push_back(EntryOf(item));
    }
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    spans.resize(shown.size());
    // Drawing follows the batcher, but each span is filed under the item's place in `shown`. That
    // lets NoteDrawn go through the widgets in scene order whatever the batches were.
    for (std::size_t index : batcher.Arrange(entries)) {
        const UiDrawItem& item = *shown[index];
        Span& span = spans[index];
        // The buffer sizes before and after the draw bound a half-open range: 10 and 14 mean
        // vertices 10 to 13. A draw that adds nothing leaves both ends equal.
        span.vertices[0] = list.VtxBuffer.Size;
        span.indices[0] = list.IdxBuffer.Size;
        // The last argument intersects this clip with the one already in force on the list.
        if (item.clipped) list.PushClipRect(Min(item.clipRect), Max(item.clipRect), true);
        DrawItem(list, item);
        if (item.clipped) list.PopClipRect();
        span.vertices[1] = list.VtxBuffer.Size;
        span.indices[1] = list.IdxBuffer.Size;
        span.label = item.kind == UiDrawKind::Text || item.kind == UiDrawKind::Label;
        span.texture = SampledTexture(item);
        // The version is read now, with the draw, so the print describes the content as it was at
        // paint time even if Drawn is called later.
        span.version = span.texture ? span.texture->Version() : 0;
    }
    drawn = shown.size();
    labels.Flush();
    text.EndFrame();
    // Only the address is kept here. Clearing the flag makes the next Drawn call compute the
    // prints anew.
    painted = &list;
    drawnNoted = false;
}

const DrawnWidgets& CanvasPainter::Drawn() {
    // The hashing runs at most once per Paint, and later calls return the stored result. With no
    // painted list yet, the widgets are returned as they stand.
    if (!drawnNoted && painted) NoteDrawn(*painted);
    drawnNoted = true;
    return drawnWidgets;
}

// Each widget's print, in the scene's drawing order (the batches' order draws the
// same picture): its vertices, its indices from its first vertex, the texture and
// clip of each command it is drawn in, and the content of the texture it samples.
void CanvasPainter::NoteDrawn(const ImDrawList& list) {
    drawnWidgets.list = &list;
    drawnWidgets.vertices = list.VtxBuffer.Size;
    drawnWidgets.indices = list.IdxBuffer.Size;
    drawnWidgets.labelGeneration = labels.Generation();
    // Holds until a label turns out to be drawn from a texture other than the shared cache's.
    drawnWidgets.printable = true;
    drawnWidgets.widgets.clear();
    const ImTextureID labelTexture = labels.Texture();
    const ImDrawCmd* commands = list.CmdBuffer.Data;
    const int commandCount = list.CmdBuffer.Size;
    for (const Span& span : spans) {
        // A widget that drew no vertices gets no print, so the result can be shorter than `spans`.
        if (span.vertices[1] <= span.vertices[0]) continue;
        FrameHash hash;
        // The bounds start inside out, so the first vertex sets all four sides.
        DrawnWidget widget{0, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int v = span.vertices[0]; v < span.vertices[1]; ++v) {
            const ImDrawVert& vertex = list.VtxBuffer[v];
            widget.x0 = std::min(widget.x0, vertex.pos.x);
            widget.y0 = std::min(widget.y0, vertex.pos.y);
            widget.x1 = std::max(widget.x1, vertex.pos.x);
            widget.y1 = std::max(widget.y1, vertex.pos.y);
        }
        // Hashing the raw vertex bytes makes position, texture coordinates and colour all count.
        hash.Add(&list.VtxBuffer[span.vertices[0]],
                 static_cast<std::size_t>(span.vertices[1] - span.vertices[0]) * sizeof(ImDrawVert));
        // Subtracting the first index keeps the print independent of what was drawn earlier: 40,
        // 41, 42 and 100, 101, 102 both add 0, 1, 2. The test avoids reading an index from an
        // empty range.
        const int firstIndex = span.indices[1] > span.indices[0] ? list.IdxBuffer[span.indices[0]] : 0;
        for (int i = span.indices[0]; i < span.indices[1]; ++i)
            hash.AddValue(static_cast<int>(list.IdxBuffer[i]) - firstIndex);
        // Commands are in the order of their indices: from the last one starting at or
        // before the widget's first index.
        const ImDrawCmd* command = std::upper_bound(
            commands, commands + commandCount, span.indices[0],
            [](int index, const ImDrawCmd& each) { return index < static_cast<int>(each.IdxOffset); });
        // The search returned the first command starting after the widget's first index, so the
        // one wanted is just before it. With commands at 0, 60 and 120 and a first index of 75, it
        // finds 120 and steps back to 60.
        if (command != commands) --command;
        for (; command != commands + commandCount && static_cast<int>(command->IdxOffset) < span.indices[1];
             ++command) {
            // A command that ends before the widget begins, such as an empty one, contributes
            // nothing to it.
            if (static_cast<int>(command->IdxOffset + command->ElemCount) <= span.indices[0]) continue;
            hash.AddValue(command->TextureId);
            hash.AddValue(command->ClipRect);
            // A clip keeps the widget's pixels inside it.
            widget.x0 = std::max(widget.x0, command->ClipRect.x);
            widget.y0 = std::max(widget.y0, command->ClipRect.y);
            widget.x1 = std::min(widget.x1, command->ClipRect.z);
            widget.y1 = std::min(widget.y1, command->ClipRect.w);
            // A label's texture of its own lasts one frame, and its name may come back
            // with other pixels: such a frame cannot be compared.
            if (span.label && command->TextureId != labelTexture) drawnWidgets.printable = false;
        }
        // The vertices stay the same when a texture is redrawn in place; the version is what makes
        // the print change then.
        hash.AddValue(span.texture);
        hash.AddValue(span.version);
        widget.print = hash.Value();
        drawnWidgets.widgets.push_back(widget);
    }
}

// The casts rely on the item's kind matching its graphic's class. Text, labels and plain colours
// yield null here, as does a picture without a texture.
const Texture* CanvasPainter::SampledTexture(const UiDrawItem& item) {
    if (item.kind == UiDrawKind::RawImage) return static_cast<const RawImage&>(*item.graphic).texture.get();
    if (item.kind == UiDrawKind::Image && item.sprite) return item.sprite->texture.get();
    return nullptr;
}

// What the item draws with: the label cache for text, ImGui's font atlas (its white
// pixel) for plain colour, else its texture.
BatchEntry CanvasPainter::EntryOf(const UiDrawItem& item) {
    BatchEntry entry;
    // Only the part inside the clip counts as the item's extent.
    entry.bounds = item.clipped ? item.clipRect.Intersection(item.screenRect) : item.screenRect;
    // The font atlas is the starting key, and it stays for rectangles, arrows and pictures without
    // a texture, which are all drawn as plain shapes.
    entry.key.texture = reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID);
    entry.key.clipped = item.clipped;
    if (item.clipped) entry.key.clip = item.clipRect;
    switch (item.kind) {
    case UiDrawKind::Text: {
        const auto& label = static_cast<const Text&>(*item.graphic);
        // Overflow on either axis lets glyphs leave the rectangle, so its bounds can no longer be
        // relied on to tell what the label covers.
        entry.unbounded = label.horizontalOverflow == HorizontalWrapMode::Overflow ||
                          label.verticalOverflow == VerticalWrapMode::Overflow;
        // A label draws as a picture from the label cache (from a texture of its own
        // when the cache is full: then it may break a batch, never the order).
        entry.key.texture = reinterpret_cast<std::uintptr_t>(labels.Texture());
        if (!entry.unbounded) {
            // Each side grows by the cache's margin plus one pixel, hence twice that in width and
            // height.
            entry.bounds = Rect(entry.bounds.x - LabelCache::kMargin - 1, entry.bounds.y - LabelCache::kMargin - 1,
                                entry.bounds.width + 2 * LabelCache::kMargin + 2,
                                entry.bounds.height + 2 * LabelCache::kMargin + 2);
        }
        break;
    }
    case UiDrawKind::Label:
        entry.key.texture = reinterpret_cast<std::uintptr_t>(labels.Texture());
        entry.unbounded = !item.clipped;
        break;
    case UiDrawKind::RawImage: {
        const auto& raw = static_cast<const RawImage&>(*item.graphic);
        if (raw.texture) entry.key.texture = reinterpret_cast<std::uintptr_t>(TextureOf(raw.texture.get()));
        break;
    }
    case UiDrawKind::Image:
        if (item.sprite && item.sprite->texture)
            entry.key.texture = reinterpret_cast<std::uintptr_t>(TextureOf(item.sprite->texture.get()));
        break;
    case UiDrawKind::Rect:
    case UiDrawKind::Arrow: break;
    }
    return entry;
}

void CanvasPainter::DrawItem(ImDrawList& list, const UiDrawItem& item) {
    switch (item.kind) {
    case UiDrawKind::Image: DrawImage(list, item, static_cast<const UiImage&>(*item.graphic)); break;
    case UiDrawKind::RawImage: DrawRawImage(list, item, static_cast<const RawImage&>(*item.graphic)); break;
    case UiDrawKind::Text: DrawText(list, item, static_cast<const Text&>(*item.graphic)); break;
    case UiDrawKind::Label: DrawLabel(list, item); break;
    case UiDrawKind::Arrow: DrawArrow(list, item); break;
    case UiDrawKind::Rect:
        list.AddRectFilled(Min(item.screenRect), Max(item.screenRect), ToColor(item.color));
        NoteOpaque(item, item.screenRect, nullptr);
        break;
    }
}

void CanvasPainter::DrawImage(ImDrawList& list, const UiDrawItem& item, const UiImage& image) {
    ImU32 color = ToColor(item.color);
    // The sprite is taken from the item, not from the image, because a control's state may have
    // swapped it while the list was collected.
    const std::shared_ptr<Sprite>& sprite = item.sprite;
    if (!sprite || !sprite->texture) {
        if (image.type == ImageType::Filled) {
            // The unit rectangle is a filler: with a null texture DrawFilled paints plain colour
            // and its uv result goes unused.
            DrawFilled(list, item, image, nullptr, Rect(0, 0, 1, 1), color);
        } else {
            list.AddRectFilled(Min(item.screenRect), Max(item.screenRect), color);
            NoteOpaque(item, item.screenRect, nullptr);
        }
        return;
    }
    ImTextureID texture = TextureOf(sprite->texture.get());
    Rect uv = sprite->UvRect();
    const SpriteBorder& b = sprite->border;
    bool hasBorder = b.left > 0 || b.right > 0 || b.top > 0 || b.bottom > 0;
    // A sliced image without borders has nothing to keep unstretched and is drawn as a simple one
    // below.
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
        // The sprite is fitted inside the rectangle and centred. At an aspect of 2, a 300 by 100
        // area becomes 200 wide, moved in by 50; a 100 by 100 area becomes 50 high, moved up by
        // 25.
        if (area.width / area.height > aspect) {
            float width = area.height * aspect;
            area = Rect(area.x + (area.width - width) / 2, area.y, width, area.height);
        } else {
            float height = area.width / aspect;
            area = Rect(area.x, area.y + (area.height - height) / 2, area.width, height);
        }
    }
    // The v coordinates are swapped because Min is the upper corner on the screen, while v grows
    // upward in the sprite's uv rectangle.
    list.AddImage(texture, Min(area), Max(area), ImVec2(uv.x, uv.YMax()), ImVec2(uv.XMax(), uv.y), color);
    // The fitted area is noted, not the whole rectangle: the bands left beside it show what lies
    // behind.
    NoteOpaque(item, area, sprite->texture.get());
}

// Nine pieces: the corners keep their size, the edges stretch along one axis, the
// middle along both. Borders that do not fit shrink in proportion.
void CanvasPainter::DrawSliced(ImDrawList& list, const UiDrawItem& item, const Sprite& sprite, ImTextureID texture,
                               ImU32 color) {
    const Rect& r = item.screenRect;
    // Border sizes follow the widget's scale and the sprite's density: a border of 10 at a pixel
    // scale of 2 and 200 pixels per unit is drawn 10 pixels wide. A density of zero or less counts
    // as a factor of 1.
    float scale = PixelScale(item) * (sprite.pixelsPerUnit > 0 ? 100.0f / sprite.pixelsPerUnit : 1.0f);
    float left = sprite.border.left * scale, right = sprite.border.right * scale;
    float bottom = sprite.border.bottom * scale, top = sprite.border.top * scale;
    // With 30 and 10 pixels of border in a width of 20, the factor is 0.5 and they become 15 and
    // 5, leaving no middle. Only the drawn sizes shrink; the texture cuts below still use the full
    // borders.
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
    // At least 1, so a texture without a size cannot cause a division by zero.
    float tw = static_cast<float>(std::max(1, sprite.texture->Width()));
    float th = static_cast<float>(std::max(1, sprite.texture->Height()));
    const Rect& s = sprite.rect;
    // Four cuts on each axis bound three columns and three rows. The positions and the texture
    // coordinates must list their cuts in the same order, since a piece uses one index for both.
    float xs[4] = {r.x, r.x + left, r.XMax() - right, r.XMax()};
    float ys[4] = {r.y, r.y + bottom, r.YMax() - top, r.YMax()};
    float us[4] = {s.x / tw, (s.x + sprite.border.left) / tw, (s.XMax() - sprite.border.right) / tw, s.XMax() / tw};
    float vs[4] = {s.y / th, (s.y + sprite.border.bottom) / th, (s.YMax() - sprite.border.top) / th, s.YMax() / th};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            // A missing border, or a middle that the borders have used up, gives a piece without
            // area.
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
        // The rectangle and its uv are cut by the same share, so the picture is cropped and not
        // squeezed.
        float width = area.width * amount, uvWidth = uv.width * amount;
        if (fromEnd) {
            // The start moves before the width shrinks, because XMax needs the full width. An area
            // at x 100, 200 wide and filled by 0.25 from the end, starts at 250 and is 50 wide.
            area.x = area.XMax() - width;
            uv.x = uv.XMax() - uvWidth;
        }
        area.width = width;
        uv.width = uvWidth;
    } else {
        float height = area.height * amount, uvHeight = uv.height * amount;
        if (fromEnd) {
            // As in the horizontal case, the far edge has to be read before the height is reduced.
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
    NoteOpaque(item, area, texture && item.sprite ? item.sprite->texture.get() : nullptr);
}

void CanvasPainter::DrawRawImage(ImDrawList& list, const UiDrawItem& item, const RawImage& image) {
    if (!image.texture) {
        list.AddRectFilled(Min(item.screenRect), Max(item.screenRect), ToColor(item.color));
        NoteOpaque(item, item.screenRect, nullptr);
        return;
    }
    const Rect& uv = image.uvRect;
    list.AddImage(TextureOf(image.texture.get()), Min(item.screenRect), Max(item.screenRect), ImVec2(uv.x, uv.YMax()),
                  ImVec2(uv.XMax(), uv.y), ToColor(item.color));
    NoteOpaque(item, item.screenRect, image.texture.get());
}

// A picture at full alpha whose texture (if any) has no transparent pixel, inside its
// clip, taken in by a pixel on each side so its edges' blending never shows the
// scene's clear colour.
void CanvasPainter::NoteOpaque(const UiDrawItem& item, const Rect& area, const Texture* texture) {
    // Any transparency, in the colour or in the texture, would let the scene show through, so such
    // an item covers nothing.
    if (item.color.a < 1.0f || (texture && !resources.IsOpaque(texture))) return;
    Rect covered = item.clipped ? item.clipRect.Intersection(area) : area;
    // The start rounds up and the size rounds down: x 10.4 with width 50.7 becomes x 12 with width
    // 48, which ends at 60, short of the real edge at 61.1.
    covered = Rect(std::ceil(covered.x) + 1, std::ceil(covered.y) + 1, std::floor(covered.width) - 2,
                   std::floor(covered.height) - 2);
    // This also drops the negative sizes that trimming a tiny or empty area produces.
    if (covered.width >= 8 && covered.height >= 8) opaque.push_back(covered);
}

void CanvasPainter::DrawText(ImDrawList& list, const UiDrawItem& item, const Text& label) {
    TextStyle style;
    // From canvas units to pixels, then to ImGui points: font size 20 at a pixel scale of 1.5 and
    // a point scale of 2 gives 15.
    style.size = static_cast<float>(label.fontSize) * PixelScale(item) * UnitsPerPixel();
    style.alignment = label.alignment;
    style.wrap = label.horizontalOverflow == HorizontalWrapMode::Wrap;
    style.truncate = label.verticalOverflow == VerticalWrapMode::Truncate;
    style.maxLines = label.maxLines;
    style.lineSpacing = label.lineSpacing;
    style.color = ToColor(item.color);
    style.pixelScale = pointScale.y;
    // This needs a statement of its own, because C++ does not fix the order in which the arguments
    // of one call are evaluated.
    const std::vector<TextLine>& lines = label.Lines(); // parsed before its generation is read
    text.Draw(list, lines, Min(item.screenRect), Max(item.screenRect), style, &label, label.LinesGeneration());
}

// One or more lines of plain text (no markup, no wrapping) at the item's pixel size.
void CanvasPainter::DrawLabel(ImDrawList& list, const UiDrawItem& item) {
    // There is a line even for empty text, so `lines.back()` is valid from the start. "a\n\nb"
    // gives three lines, the middle one holding an empty run.
    std::vector<TextLine> lines(1);
    for (std::size_t begin = 0;;) {
        std::size_t end = item.text.find('\n', begin);
        lines.back().runs.push_back(
            {item.text.substr(begin, end == std::string::npos ? std::string::npos : end - begin), false});
        if (end == std::string::npos) break;
        lines.emplace_back();
        begin = end + 1;
    }
    TextStyle style;
    style.size = item.fontPixels * UnitsPerPixel();
    style.alignment = item.alignment;
    style.wrap = false;
    style.truncate = false;
    style.color = ToColor(item.color);
    style.pixelScale = pointScale.y;
    // Unlike DrawText, no label or generation goes along: these lines are built on each call and
    // end with it.
    text.Draw(list, lines, Min(item.screenRect), Max(item.screenRect), style);
}

// Pointing down: the top edge of the rectangle to the middle of its bottom.
void CanvasPainter::DrawArrow(ImDrawList& list, const UiDrawItem& item) {
    // In ImGui's downward y, min.y is the upper edge. A box from (0, 0) to (10, 6) has its tip at
    // (5, 6).
    ImVec2 min = Min(item.screenRect), max = Max(item.screenRect);
    list.AddTriangleFilled(min, ImVec2(max.x, min.y), ImVec2((min.x + max.x) / 2, max.y), ToColor(item.color));
}
