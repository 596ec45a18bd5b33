// Where a kept picture of the widgets differs from what their lists draw now, so the
// picture is brought up to date by drawing again only there (a cover arriving in one
// tile, a progress bar moving) instead of drawing every widget again.
//
// The painter notes each widget it drew as a print of what it drew (its triangles,
// colours and texture coordinates, the texture with the version of its content, its
// clip) and the rectangle its triangles reach. Widgets found in both lists in the same
// order draw the same pixels; every other one (gone, come, changed, moved or drawn in
// another order) marks its rectangle in the list it is in. At a pixel outside every
// marked rectangle each widget that reaches it is one of those found in both, drawn
// in the same order, so the pixel is the same: drawing again inside the rectangles
// gives the whole picture of now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DrawnWidget {
    std::uint64_t print = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // where its triangles reach, in list units (y down)
};

// What the painter drew into its list in one frame.
struct DrawnWidgets {
    const void* list = nullptr; // the draw list they are in
    int vertices = 0;           // the list's size after them: what is drawn into it later
    int indices = 0;            // is no widget's, and shows as a change
    unsigned labelGeneration = 0;
    bool printable = false; // every widget's texture known (not a label's texture of one frame)
    std::vector<DrawnWidget> widgets;
};

class LayerDamage {
public:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0; // framebuffer pixels, origin bottom-left
        long long Size() const { return static_cast<long long>(width) * height; }
    };
    // Fewer areas than this are drawn one by one (each a pass over the lists); more
    // are merged, those that add least first.
    static constexpr std::size_t kMaxAreas = 4;

    // Where `now` differs from `held`, in the framebuffer's pixels: list units to
    // pixels are (unit - origin) * scale, y from the top of a framebuffer `height`
    // high. Each area reaches a pixel beyond its widgets' triangles on every side.
    static std::vector<Area> Between(const DrawnWidgets& held, const DrawnWidgets& now, float originX, float originY,
                                     float scaleX, float scaleY, int width, int height);
    static long long TotalSize(const std::vector<Area>& areas);

private:
    static void Merge(std::vector<Area>& areas);
};
