// Where the kept widget picture has pixels, as screen rectangles: the screen is cut
// into square tiles, each tile one of the lists' triangles (inside its command's clip
// rectangle) reaches is marked, and a marked tile wholly inside an opaque area (a
// widget that covers what lies under it) is opaque. The marked tiles are merged into
// rectangles, along each row and then down the rows. Compositing the picture then
// touches only these rectangles, and blends only the ones that are not opaque: on a
// software renderer every pixel of a blended full-screen quad costs, even where the
// picture is empty.
#pragma once

#include "platform/render/Rect.h"

#include <cstdint>
#include <vector>

struct ImDrawData;

class LayerCoverage {
public:
    static constexpr int kTile = 16; // pixels on a side

    struct Area {
        int x = 0, y = 0, width = 0, height = 0; // pixels, origin bottom-left
        bool operator==(const Area&) const = default;
    };

    // The lists drawn into a picture of width x height pixels; `opaque` in the same
    // pixels (origin bottom-left), or null for none.
    void Measure(const ImDrawData& lists, int width, int height, const std::vector<Rect>* opaque);
    void Clear();

    // Rectangles to blend the picture over, and rectangles where it is opaque and may
    // be copied; neither overlaps another, and together they hold every pixel the
    // lists can touch.
    const std::vector<Area>& Blended() const { return blended; }
    const std::vector<Area>& Opaque() const { return opaqueAreas; }
    long long Pixels() const;

private:
    enum Kind : std::uint8_t { kEmpty = 0, kBlend = 1, kOpaque = 2 };
    void MarkTriangles(const ImDrawData& lists);
    void MarkPixels(float x0, float y0, float x1, float y1);
    void MarkOpaque(const std::vector<Rect>& opaque);
    void Merge();

    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<std::uint8_t> tiles; // rows from the bottom
    std::vector<Area> blended, opaqueAreas;
};
