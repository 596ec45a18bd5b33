// The coverage of glyphs as cairo draws them (8-bit, grey antialiasing), kept by font
// and glyph: each is drawn once, alone, then copied wherever it is shown. A mask
// keeps where its pixels lie from the glyph's origin and the box of the glyph's
// metrics (in cairo's 24.8 fixed point), which cairo clips a run of overlapping
// glyphs to. The masks are bounded to kMaxBytes: past it they all go and are drawn
// again as they are needed. A font is held while a mask of it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

typedef struct _PangoFont PangoFont;

struct GlyphMask {
    int left = 0, top = 0; // the first pixel, from the glyph's origin
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha; // rows from the top
    // The metrics' box from the origin, in 1/256 pixel: [x1, x2) x [y1, y2).
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class GlyphMasks {
public:
    static constexpr std::size_t kMaxBytes = 4 << 20;

    GlyphMasks() = default;
    ~GlyphMasks();
    GlyphMasks(const GlyphMasks&) = delete;
    GlyphMasks& operator=(const GlyphMasks&) = delete;

    const GlyphMask& Of(PangoFont* font, unsigned glyph);
    // Whether the font draws glyphs in colour (emoji), which no mask can show.
    bool IsColour(PangoFont* font);
    std::size_t Bytes() const { return bytes; }
    std::size_t Count() const { return masks.size(); }

private:
    struct Key {
        PangoFont* font;
        unsigned glyph;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    static GlyphMask Draw(PangoFont* font, unsigned glyph);
    void Hold(PangoFont* font);
    void Clear();

    std::unordered_map<Key, GlyphMask, KeyHash> masks;
    std::unordered_map<PangoFont*, bool> fonts; // held, and whether in colour
    std::size_t bytes = 0;
};
