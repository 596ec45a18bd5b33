#include "platform/text/TextRaster.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Cairo keeps premultiplied ARGB in native words; textures take straight RGBA bytes
// (R in the lowest byte of a word on this little-endian machine).
// White coverage, most of a picture, and transparent pixels (coverage 0) have equal
// colour channels and need only their colour set to white, which is the same word
// with the low three bytes set: rows without a colour pixel (an emoji's) are done so
// in one pass the compiler vectorizes. A colour pixel is divided out.
std::uint32_t Coloured(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 0) return 0x00FFFFFFu;
    auto channel = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (channel(0) << 16) | (channel(8) << 8) | channel(16);
}

bool IsGrey(std::uint32_t p) { return (p & 0xFFFFFFu) == (p >> 24) * 0x010101u; }

bool RowIsGrey(const std::uint32_t* row, int width) {
    std::uint32_t off = 0;
    for (int x = 0; x < width; ++x) off |= (row[x] & 0xFFFFFFu) ^ ((row[x] >> 24) * 0x010101u);
    return off == 0;
}

void StraightRow(const std::uint32_t* row, int width, std::uint32_t* out) {
    if (RowIsGrey(row, width)) {
        for (int x = 0; x < width; ++x) out[x] = row[x] | 0x00FFFFFFu;
        return;
    }
    for (int x = 0; x < width; ++x) out[x] = IsGrey(row[x]) ? row[x] | 0x00FFFFFFu : Coloured(row[x]);
}

void Unpremultiply(const unsigned char* from, int stride, TextPicture& picture) {
    auto width = static_cast<std::size_t>(picture.width);
    picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * stride);
        StraightRow(row, picture.width, picture.pixels.data() + static_cast<std::size_t>(y) * width);
    }
}
} // namespace

TextRaster::~TextRaster() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
}

void TextRaster::Prepare(int width, int height) {
    if (!surface || width > surfaceWidth || height > surfaceHeight) {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        surfaceWidth = std::max(width, surfaceWidth);
        surfaceHeight = std::max(height, surfaceHeight);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surfaceWidth, surfaceHeight);
        cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
    }
    // Only the picture's rectangle is read back, so only it is cleared.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        std::memset(data + static_cast<std::ptrdiff_t>(y) * stride, 0, static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty_rectangle(surface, 0, 0, width, height);
}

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

    auto size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    coverage.assign(size, 0);
    if (plain.Draw(layout, picture.originX, picture.originY, picture.width, picture.height, coverage.data())) {
        picture.pixels.resize(size);
        for (std::size_t i = 0; i < size; ++i) picture.pixels[i] = (std::uint32_t{coverage[i]} << 24) | 0x00FFFFFFu;
        return picture;
    }
    DrawWithCairo(layout);
    return picture;
}

void TextRaster::DrawWithCairo(const TextLayout& layout) {
    Prepare(picture.width, picture.height);
    cairo_new_path(cr);
    cairo_move_to(cr, picture.originX, picture.originY);
    pango_cairo_show_layout(cr, layout.Get());
    cairo_surface_flush(surface);
    Unpremultiply(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), picture);
}
