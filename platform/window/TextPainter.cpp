/*
 * Turns lines of text into one tinted image on an ImGui draw list. Draw asks EntryFor for a
 * remembered layout, has Picture make sure its raster is in the cache or in a texture for this
 * frame, and lets Place work out where it goes. Layout and picture age separately: a changed text
 * or box renews both, while a new cache generation only asks for the raster again. EndFrame
 * advances the frame count that the entries' ages are measured by.
 */
#include "platform/window/TextPainter.h"

#include "platform/text/TextMetrics.h"
#include "platform/window/LabelCache.h"

#include <cmath>
#include <cstring>

namespace {
// The spec without its text: what the style and the box make of it.
void Shape(const TextStyle& style, float width, float height, TextLayoutSpec& spec) {
    TextBoxRules rules;
    rules.pixelSize = style.size * style.pixelScale;
    rules.align = TextAlignOf(style.alignment);
    rules.wrap = style.wrap;
    rules.truncate = style.truncate;
    rules.maxLines = style.maxLines;
    rules.lineSpacing = style.lineSpacing;
    spec.Fit(rules, width, height);
}

// Leaves out text and bold spans, so EntryFor can test the box and style before it has built the
// text.
bool SameShape(const TextLayoutSpec& a, const TextLayoutSpec& b) {
    return a.pixelSize == b.pixelSize && a.width == b.width && a.height == b.height && a.maxLines == b.maxLines &&
           a.align == b.align && a.lineSpacing == b.lineSpacing;
}

// Folds bytes in one by one in the manner of FNV-1a, where the unsigned multiplication is meant to
// wrap. Passing the last result in as hash chains several fields.
std::uint64_t Mix(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::uint64_t HashOf(const TextLayoutSpec& spec) {
    std::uint64_t hash = Mix(14695981039346656037ull, spec.text.data(), spec.text.size());
    for (const TextSpan& span : spec.bold) hash = Mix(hash, &span, sizeof span);
    float numbers[] = {spec.pixelSize, spec.width, spec.height, spec.lineSpacing};
    int choices[] = {spec.maxLines, static_cast<int>(spec.align)};
    hash = Mix(hash, numbers, sizeof numbers);
    return Mix(hash, choices, sizeof choices);
}
} // namespace

TextLayoutSpec TextPainter::SpecOf(const std::vector<TextLine>& lines, const TextStyle& style, float width,
                                   float height) {
    TextLayoutSpec spec;
    Shape(style, width, height, spec);
    spec.SetLines(lines);
    return spec;
}

TextPainter::Entry& TextPainter::EntryFor(const std::vector<TextLine>& lines, const TextStyle& style, const void* owner,
                                          std::uint64_t linesGeneration, float width, float height) {
    Shape(style, width, height, scratch);
    Entry* entry = nullptr;
    if (owner) {
        entry = &owned[owner];
        // A fresh map entry has lastFrame 0, and frame starts at 1, so 0 reliably marks an entry
        // without a layout.
        bool known = entry->lastFrame != 0 && SameShape(entry->spec, scratch);
        // The quick way out: a matching nonzero generation vouches for the lines, so they are not
        // even copied into scratch.
        if (known && linesGeneration != 0 && entry->linesGeneration == linesGeneration) return *entry;
        scratch.SetLines(lines);
        if (known && entry->spec.text == scratch.text && entry->spec.bold == scratch.bold) {
            entry->linesGeneration = linesGeneration;
            return *entry;
        }
    } else {
        scratch.SetLines(lines);
        entry = &loose[HashOf(scratch)];
        // The hash only picks the slot; the full comparison decides. Two texts with the same hash
        // replace each other's layout instead of showing the wrong words.
        if (entry->lastFrame != 0 && entry->spec == scratch) return *entry;
    }
    entry->spec = scratch;
    entry->linesGeneration = linesGeneration;
    entry->layout = std::make_unique<TextLayout>(TextMetrics::Current().Lay(entry->spec));
    entry->logical = entry->layout->Logical();
    // The old raster no longer fits the new layout; clearing both marks makes Picture draw it
    // again.
    entry->generation = 0;
    entry->overflow = nullptr;
    return *entry;
}

void TextPainter::Draw(ImDrawList& list, const std::vector<TextLine>& lines, ImVec2 min, ImVec2 max,
                       const TextStyle& style, const void* owner, std::uint64_t linesGeneration) {
    if (lines.empty() || style.size * style.pixelScale <= 0.5f) return;
    float width = (max.x - min.x) * style.pixelScale, height = (max.y - min.y) * style.pixelScale;
    Entry& entry = EntryFor(lines, style, owner, linesGeneration, width, height);
    entry.lastFrame = frame;
    if (entry.spec.text.empty() || !Picture(entry)) return;
    Place(list, entry, min, max, style);
}

// The entry's picture in the cache (or in a texture of its own this frame).
bool TextPainter::Picture(Entry& entry) {
    if (!cache || !cache->IsReady()) return false;
    // The slot holds good only for the cache generation it was given in; after a change the kept
    // layout is rastered anew.
    if (entry.generation == cache->Generation()) return true;
    if (entry.overflow && entry.overflowFrame == cache->Frame()) return true;
    const TextPicture& picture = raster.Draw(*entry.layout, LabelCache::kMargin);
    entry.pictureSize = ImVec2(static_cast<float>(picture.width), static_cast<float>(picture.height));
    entry.origin = ImVec2(picture.originX, picture.originY);
    ImVec2 slot;
    if (cache->Allocate(picture.width, picture.height, slot)) {
        cache->Upload(slot, picture.width, picture.height, picture.Rgba());
        entry.slot = slot;
        entry.generation = cache->Generation();
        entry.overflow = nullptr;
        return true;
    }
    // An overflow texture serves for the current cache frame only. With generation left at 0, the
    // next frame rasters again and retries the cache.
    entry.overflow = cache->Overflow(picture.width, picture.height, picture.Rgba());
    entry.overflowFrame = cache->Frame();
    entry.generation = 0;
    return true;
}

// The block sits in the box by the alignment (across a wrap width Pango aligns each
// line itself), its picture placed to the whole pixel.
void TextPainter::Place(ImDrawList& list, const Entry& entry, ImVec2 min, ImVec2 max, const TextStyle& style) const {
    float scale = style.pixelScale;
    float boxWidth = (max.x - min.x) * scale, boxHeight = (max.y - min.y) * scale;
    const TextBox& logical = entry.logical;
    // Without a wrap width the free space is shared out by the anchor: a box of 200 pixels, a text
    // of 80 and an anchor of 0.5 give x = 60.
    float x = entry.spec.width >= 0 ? 0 : (boxWidth - logical.width) * AnchorX(style.alignment) - logical.x;
    // AnchorY counts upwards but y grows downwards, hence the 1 - AnchorY: an anchor of 1 puts the
    // block at the top.
    float y = (boxHeight - logical.height) * (1.0f - AnchorY(style.alignment)) - logical.y;
    // Adding 0.5 before floor rounds to the nearest pixel, 10.6 to 11, so the raster is not
    // blurred by sampling between pixels. The origin is taken off because the picture begins
    // before the layout does.
    float left = std::floor(min.x * scale + x - entry.origin.x + 0.5f);
    float top = std::floor(min.y * scale + y - entry.origin.y + 0.5f);
    ImVec2 at(left / scale, top / scale);
    ImVec2 end(at.x + entry.pictureSize.x / scale, at.y + entry.pictureSize.y / scale);
    if (entry.overflow) {
        list.AddImage(entry.overflow, at, end, ImVec2(0, 0), ImVec2(1, 1), style.color);
        return;
    }
    ImVec2 slotEnd(entry.slot.x + entry.pictureSize.x, entry.slot.y + entry.pictureSize.y);
    list.AddImage(cache->Texture(), at, end, cache->Uv(entry.slot), cache->Uv(slotEnd), style.color);
}

void TextPainter::EndFrame() {
    constexpr unsigned kKeepFrames = 120;
    // Sweeps only every 120th frame. An entry last drawn in frame 1 is 119 frames old at the sweep
    // of frame 120 and stays; at frame 240 it is 239 old and goes.
    if (++frame % kKeepFrames != 0) return;
    auto forget = [&](auto& entries) {
        for (auto it = entries.begin(); it != entries.end();)
            it = frame - it->second.lastFrame > kKeepFrames ? entries.erase(it) : std::next(it);
    };
    forget(owned);
    forget(loose);
}
