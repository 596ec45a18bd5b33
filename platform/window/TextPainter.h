// Draws label text on an ImGui draw list through the text module: each text is laid
// out by Pango at the pixel size it is shown at, rastered once into the LabelCache
// and drawn as one picture (placed to the whole pixel) tinted with its colour, again
// from the cache while its lines, size and box stay the same. Wrapping follows the
// style: at word boundaries to the box's width; truncating ends the last line that
// fits in "…"; maxLines caps the lines the same way. The block sits in its box by
// the alignment. Positions and sizes are ImGui units (top-left origin); pixelScale
// is pixels per unit. A label that draws every frame passes itself as owner; texts
// without one are kept by their content. Either is forgotten a while after it last
// drew.
#pragma once

#include "platform/text/TextLayout.h"
#include "platform/text/TextRaster.h"
#include "platform/text/TextRun.h"
#include "platform/ui/TextAnchor.h"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LabelCache;

struct TextStyle {
    float size = 16;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool truncate = true;
    int maxLines = 0;
    float lineSpacing = 1;
    ImU32 color = IM_COL32_WHITE;
    float pixelScale = 1;
};

class TextPainter {
public:
    explicit TextPainter(LabelCache* cache) : cache(cache) {}

    // linesGeneration: a number the owner's lines keep while they stay the same (Text's
    // LinesGeneration), which spares comparing them; 0 compares them.
    void Draw(ImDrawList& list, const std::vector<TextLine>& lines, ImVec2 min, ImVec2 max, const TextStyle& style,
              const void* owner = nullptr, std::uint64_t linesGeneration = 0);
    // Once per frame: forgets the layouts of texts that no longer draw.
    void EndFrame();
    std::size_t RememberedLayouts() const { return owned.size() + loose.size(); }

    // The layout spec of lines in a box of this many pixels, by the style's rules.
    static TextLayoutSpec SpecOf(const std::vector<TextLine>& lines, const TextStyle& style, float width, float height);

private:
    struct Entry {
        std::uint64_t linesGeneration = 0;
        TextLayoutSpec spec;
        std::unique_ptr<TextLayout> layout;
        TextBox logical; // the layout's
        unsigned lastFrame = 0;
        // The picture and where it is in the cache.
        unsigned generation = 0;
        ImVec2 slot;
        ImVec2 pictureSize;
        ImVec2 origin;                  // the layout's top-left in the picture
        ImTextureID overflow = nullptr; // this frame's own texture, when the cache had no room
        unsigned overflowFrame = 0;
    };
    Entry& EntryFor(const std::vector<TextLine>& lines, const TextStyle& style, const void* owner,
                    std::uint64_t linesGeneration, float width, float height);
    bool Picture(Entry& entry);
    void Place(ImDrawList& list, const Entry& entry, ImVec2 min, ImVec2 max, const TextStyle& style) const;

    LabelCache* cache;
    std::unordered_map<const void*, Entry> owned;
    std::unordered_map<std::uint64_t, Entry> loose; // by a hash of their spec
    TextLayoutSpec scratch;
    TextRaster raster;
    unsigned frame = 1;
};
