#include "platform/text/TextRaster.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Cairo keeps premultiplied ARGB in native words; textures take straight RGBA bytes.
// A colour pixel (an emoji's) is divided out; white coverage, most of a picture, and
// transparent pixels (coverage 0) are one test, kept white with their coverage.
std::uint32_t Coloured(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    auto channel = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (channel(0) << 16) | (channel(8) << 8) | channel(16);
}

std::uint32_t Straight(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (p == a * 0x01010101u) [[likely]]
        return (a << 24) | 0xFFFFFFu;
    return Coloured(p);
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

const TextPicture& TextRaster::Draw(const TextLayout& layout, int margin) {
    TextBox logical = layout.Logical(), ink = layout.Ink();
    float left = std::min(logical.x, ink.x), top = std::min(logical.y, ink.y);
    float right = std::max(logical.x + logical.width, ink.x + ink.width);
    float bottom = std::max(logical.y + logical.height, ink.y + ink.height);
    float x0 = std::floor(left) - static_cast<float>(margin), y0 = std::floor(top) - static_cast<float>(margin);
    picture.width = std::max(1, static_cast<int>(std::ceil(right) - x0) + margin);
    picture.height = std::max(1, static_cast<int>(std::ceil(bottom) - y0) + margin);
    picture.originX = -x0;
    picture.originY = -y0;

    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width);
    std::size_t words = static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(picture.height);
    if (canvas.size() < words) canvas.resize(words);
    std::fill_n(canvas.begin(), words, 0u);
    auto* data = reinterpret_cast<unsigned char*>(canvas.data());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, picture.width,
                                                                   picture.height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_move_to(cr, picture.originX, picture.originY);
    pango_cairo_show_layout(cr, layout.Get());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    Unpremultiply(data, stride, picture);
    return picture;
}
