#include "platform/text/TextRaster.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Cairo keeps premultiplied ARGB in native words; textures take straight RGBA bytes.
std::uint32_t Straight(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (p == a * 0x01010101u) return (a << 24) | 0xFFFFFFu; // white glyph coverage: most pixels
    auto channel = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (channel(0) << 16) | (channel(8) << 8) | channel(16);
}

void Unpremultiply(const unsigned char* from, int stride, TextPicture& picture) {
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    std::uint8_t* out = picture.rgba.data();
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x, out += 4) {
            std::uint32_t rgba = Straight(row[x]); // R in the lowest byte: bytes R, G, B, A in memory
            std::memcpy(out, &rgba, 4);
        }
    }
}
} // namespace

TextPicture TextRaster::Draw(const TextLayout& layout, int margin) {
    TextBox logical = layout.Logical(), ink = layout.Ink();
    float left = std::min(logical.x, ink.x), top = std::min(logical.y, ink.y);
    float right = std::max(logical.x + logical.width, ink.x + ink.width);
    float bottom = std::max(logical.y + logical.height, ink.y + ink.height);
    TextPicture picture;
    float x0 = std::floor(left) - static_cast<float>(margin), y0 = std::floor(top) - static_cast<float>(margin);
    picture.width = std::max(1, static_cast<int>(std::ceil(right) - x0) + margin);
    picture.height = std::max(1, static_cast<int>(std::ceil(bottom) - y0) + margin);
    picture.originX = -x0;
    picture.originY = -y0;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_move_to(cr, picture.originX, picture.originY);
    pango_cairo_show_layout(cr, layout.Get());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Unpremultiply(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), picture);
    cairo_surface_destroy(surface);
    return picture;
}
