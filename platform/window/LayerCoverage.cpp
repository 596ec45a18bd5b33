/*
 * Finds the parts of a picture that draw lists reach, as rectangles of whole tiles cut at the
 * picture's edge. Measure lays out the tile grid, MarkTriangles marks what is touched as kBlend,
 * MarkOpaque raises some of those tiles to kOpaque, and Merge turns the grid into the two lists of
 * areas. The order matters, since each step reads the tiles the one before it left. Draw lists
 * have y downwards while tiles and areas count from the bottom; MarkPixels does the flip.
 */
#include "platform/window/LayerCoverage.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

void LayerCoverage::Clear() {
    width = height = columns = rows = 0;
    tiles.clear();
    blended.clear();
    opaqueAreas.clear();
}

void LayerCoverage::Measure(const ImDrawData& lists, int pictureWidth, int pictureHeight,
                            const std::vector<Rect>* opaque) {
    // Cleared before the size check, so an empty picture leaves no areas from an earlier call.
    Clear();
    if (pictureWidth <= 0 || pictureHeight <= 0) return;
    width = pictureWidth;
    height = pictureHeight;
    // Rounded up so that a partial tile counts: a width of 100 gives 7 columns, the last only 4
    // pixels wide.
    columns = (width + kTile - 1) / kTile;
    rows = (height + kTile - 1) / kTile;
    tiles.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), kEmpty);
    MarkTriangles(lists);
    if (opaque) MarkOpaque(*opaque);
    Merge();
}

// Each triangle's extent inside its command's clip rectangle, in framebuffer pixels
// from the top-left. A command that runs a callback draws something of its own: all
// of its clip rectangle counts.
void LayerCoverage::MarkTriangles(const ImDrawData& lists) {
    const ImVec2 origin = lists.DisplayPos, scale = lists.FramebufferScale;
    auto px = [&](float x) { return (x - origin.x) * scale.x; };
    auto py = [&](float y) { return (y - origin.y) * scale.y; };
    for (int i = 0; i < lists.CmdListsCount; ++i) {
        const ImDrawList& list = *lists.CmdLists[i];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            const ImVec4 clip = command.ClipRect;
            if (command.UserCallback) {
                // ResetRenderState is ImGui's marker for restoring the renderer's state and draws
                // nothing, so it marks nothing.
                if (command.UserCallback != ImDrawCallback_ResetRenderState)
                    MarkPixels(px(clip.x), py(clip.y), px(clip.z), py(clip.w));
                continue;
            }
            for (unsigned e = 0; e + 2 < command.ElemCount; e += 3) {
                // The extent starts inside out, so a triangle with no vertex in range still has x1
                // below x0 after clipping and is skipped.
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                for (unsigned k = 0; k < 3; ++k) {
                    std::size_t index = command.IdxOffset + e + k;
                    if (index >= static_cast<std::size_t>(list.IdxBuffer.Size)) break;
                    std::size_t vertex = command.VtxOffset + list.IdxBuffer[static_cast<int>(index)];
                    if (vertex >= static_cast<std::size_t>(list.VtxBuffer.Size)) continue;
                    const ImVec2 p = list.VtxBuffer[static_cast<int>(vertex)].pos;
                    x0 = std::min(x0, p.x);
                    y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x);
                    y1 = std::max(y1, p.y);
                }
                x0 = std::max(x0, clip.x);
                y0 = std::max(y0, clip.y);
                x1 = std::min(x1, clip.z);
                y1 = std::min(y1, clip.w);
                if (x1 <= x0 || y1 <= y0) continue;
                MarkPixels(px(x0), py(y0), px(x1), py(y1));
            }
        }
    }
}

// A pixel's margin on each side: the rasteriser's rounding at the edges.
void LayerCoverage::MarkPixels(float x0, float y0, float x1, float y1) {
    // For x0 = 33.4 and x1 = 47.2 this gives left 32 and right 49. `right` is exclusive, so the
    // last column is (49 - 1) / 16 = 3 and columns 2 and 3 are marked.
    int left = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, width);
    int right = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, width);
    int top = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, height);
    int bottom = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, height);
    // Nothing is left after clamping when the extent lies off the picture.
    if (right <= left || bottom <= top) return;
    // Rows counted from the bottom edge.
    int low = height - bottom, high = height - top;
    // At height 100, top 10 and bottom 20 become low 80 and high 90, which is row 5 alone.
    for (int row = low / kTile; row <= (high - 1) / kTile; ++row)
        for (int column = left / kTile; column <= (right - 1) / kTile; ++column)
            tiles[static_cast<std::size_t>(row * columns + column)] = kBlend;
}

// A tile must lie wholly inside one area; two areas that each cover half of it leave it blended.
// Empty tiles stay empty even inside an area, as no triangle reaches them.
void LayerCoverage::MarkOpaque(const std::vector<Rect>& opaque) {
    for (const Rect& area : opaque) {
        // The division rounds down, so the first tile may begin before the area: x = 20 gives
        // column 1, which starts at 16 and is passed over by the check on `left`.
        int firstColumn = static_cast<int>(std::ceil(area.x)) / kTile;
        int firstRow = static_cast<int>(std::ceil(area.y)) / kTile;
        for (int row = std::max(0, firstRow); row < rows; ++row) {
            // The top row is cut at the picture's edge, so an area reaching that edge can still
            // hold a partial tile whole.
            float bottom = static_cast<float>(row * kTile),
                  top = static_cast<float>(std::min(height, (row + 1) * kTile));
            if (top > area.YMax()) break;
            if (bottom < area.y) continue;
            for (int column = std::max(0, firstColumn); column < columns; ++column) {
                float left = static_cast<float>(column * kTile);
                float right = static_cast<float>(std::min(width, (column + 1) * kTile));
                if (right > area.XMax()) break;
                if (left < area.x) continue;
                std::uint8_t& tile = tiles[static_cast<std::size_t>(row * columns + column)];
                if (tile == kBlend) tile = kOpaque;
            }
        }
    }
}

// Runs of one kind along each row; a run with the same ends and kind as one in the
// row below extends that rectangle upwards.
void LayerCoverage::Merge() {
    // A rectangle that may still grow upwards. It is held by index, since a pointer into the area
    // lists would dangle when they reallocate.
    struct Open {
        int index;
        int lastRow;
        Kind kind;
    };
    std::vector<Open> open;
    for (int row = 0; row < rows; ++row) {
        int y = row * kTile, h = std::min(height, y + kTile) - y;
        for (int column = 0; column < columns;) {
            auto kind = static_cast<Kind>(tiles[static_cast<std::size_t>(row * columns + column)]);
            int end = column + 1;
            while (end < columns && tiles[static_cast<std::size_t>(row * columns + end)] == kind) ++end;
            if (kind != kEmpty) {
                int x = column * kTile, w = std::min(width, end * kTile) - x;
                std::vector<Area>& into = kind == kOpaque ? opaqueAreas : blended;
                // Columns 2 to 4 marked alike in rows 0 and 1 give one area {32, 0, 48, 32}. If
                // row 2 has columns 2 to 5, the width differs and a new area {32, 32, 64, 16}
                // begins.
                auto below = std::find_if(open.begin(), open.end(), [&](const Open& o) {
                    const Area& a = (o.kind == kOpaque ? opaqueAreas : blended)[static_cast<std::size_t>(o.index)];
                    return o.kind == kind && o.lastRow == row - 1 && a.x == x && a.width == w;
                });
                if (below != open.end()) {
                    into[static_cast<std::size_t>(below->index)].height += h;
                    below->lastRow = row;
                } else {
                    into.push_back({x, y, w, h});
                    open.push_back({static_cast<int>(into.size()) - 1, row, kind});
                }
            }
            column = end;
        }
        // What this row did not extend is closed, so no rectangle bridges a gap and the search
        // stays within the runs of one row.
        std::erase_if(open, [row](const Open& o) { return o.lastRow < row; });
    }
}

long long LayerCoverage::Pixels() const {
    // Areas do not overlap, so each pixel counts once.
    long long total = 0;
    for (const auto* areas : {&blended, &opaqueAreas})
        for (const Area& a : *areas) total += static_cast<long long>(a.width) * a.height;
    return total;
}
