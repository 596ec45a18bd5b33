// Pictures of laid-out text: glyphs come out white with their coverage as alpha and
// colour emoji in their own colours (straight, not premultiplied, R before B); the
// one surface a raster keeps between pictures leaves nothing of a larger picture in
// a smaller one drawn after it; plain text put together from glyph masks is the
// picture cairo draws of it, in every script, wrapped, cut and at several sizes.
#include "platform/text/TextRaster.h"
#include "platform/text/TextMetrics.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {
struct Pixel {
    int r, g, b, a;
};

Pixel At(const TextPicture& picture, std::size_t i) {
    const std::uint8_t* p = picture.Rgba() + i * 4;
    return {p[0], p[1], p[2], p[3]};
}

TextLayout Lay(const std::string& text, float size = 24) {
    TextLayoutSpec spec;
    spec.text = text;
    spec.pixelSize = size;
    return TextMetrics::Current().Lay(spec);
}

struct Census {
    int covered = 0;    // alpha above 0
    int partial = 0;    // alpha strictly between 0 and 255 (antialiased edges)
    int notWhite = 0;   // covered but not white
    int strongRed = 0;  // opaque, red well above green and blue
    int strongBlue = 0; // opaque, blue well above red and green
};

Census Count(const TextPicture& picture) {
    Census census;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        Pixel p = At(picture, i);
        if (p.a == 0) continue;
        ++census.covered;
        if (p.a < 255) ++census.partial;
        if (p.r != 255 || p.g != 255 || p.b != 255) ++census.notWhite;
        if (p.a == 255 && p.r > 180 && p.g < 100 && p.b < 100) ++census.strongRed;
        if (p.a == 255 && p.b > 180 && p.r < 100 && p.g < 100) ++census.strongBlue;
    }
    return census;
}
} // namespace

TEST(TextRaster, GlyphsAreWhiteCoverageAndEmojiKeepTheirColours) {
    TextRaster raster;
    TextPicture plain = raster.Draw(Lay("Основы света"));
    ASSERT_EQ(plain.pixels.size(), static_cast<std::size_t>(plain.width) * plain.height);
    Census text = Count(plain);
    EXPECT_GT(text.covered, 200);
    EXPECT_GT(text.partial, 50) << "edges are antialiased";
    EXPECT_EQ(text.notWhite, 0) << "a glyph's colour is the label's tint, so the picture is white";

    // A red square emoji: red stays red (a swap of R and B would show it blue), and
    // opaque pixels keep full channels (premultiplied ones would too, so the
    // half-covered edge must not be darker than its opaque inside).
    Census emoji = Count(raster.Draw(Lay("A \U0001F7E5")));
    EXPECT_GT(emoji.strongRed, 100);
    EXPECT_EQ(emoji.strongBlue, 0);
    const TextPicture& red = raster.Draw(Lay("\U0001F7E5", 48));
    double edgeRed = 0, insideRed = 0;
    int edges = 0, inside = 0;
    for (std::size_t i = 0; i < red.pixels.size(); ++i) {
        Pixel p = At(red, i);
        if (p.a == 255) insideRed += p.r, ++inside;
        if (p.a > 0 && p.a < 128) edgeRed += p.r, ++edges;
    }
    ASSERT_GT(inside, 100);
    ASSERT_GT(edges, 10);
    // Premultiplied edges would average about a quarter of the inside's red.
    EXPECT_GT(edgeRed / edges, 0.8 * insideRed / inside) << "edge pixels carry straight colour";
}

TEST(TextRaster, ASmallerPictureAfterALargerOneHoldsOnlyItsOwnGlyphs) {
    TextRaster fresh;
    TextPicture alone = fresh.Draw(Lay("Hi"));

    TextRaster reused;
    reused.Draw(Lay("A much wider and taller picture\nwith two lines of text", 40));
    TextPicture after = reused.Draw(Lay("Hi"));
    ASSERT_EQ(after.width, alone.width);
    ASSERT_EQ(after.height, alone.height);
    EXPECT_EQ(after.pixels, alone.pixels);
}

namespace {
// The coverage PangoCairo draws of a layout in white on a cleared surface, at the
// picture's origin: what the raster's own path must match.
std::vector<int> CairoCoverage(const TextLayout& layout, const TextPicture& like) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, like.width, like.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_move_to(cr, like.originX, like.originY);
    pango_cairo_show_layout(cr, layout.Get());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<int> alpha;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < like.height; ++y)
        for (int x = 0; x < like.width; ++x) alpha.push_back(data[y * stride + x * 4 + 3]);
    cairo_surface_destroy(surface);
    return alpha;
}
} // namespace

TEST(TextRaster, PlainTextFromGlyphMasksIsThePictureCairoDraws) {
    const char* const texts[] = {
        "Основы света и тени",
        "日本語で学ぶモデリング",
        "תאורה למתחילים",
        "Blender 4 – תאורה",
        "أساسيات الإضاءة والظلال",
        "प्रकाश और छाया की मूल बातें",
        "Φωτισμός και σκιές",
        "한국어로 배우는 애니메이션",
        "Tiếng Việt: dựng hình 3D cơ bản",
        "Kompositing für Fortgeschrittene – Teil 3 (AVAWAY, fi ff ffl)",
        ("A very long course title that goes on about lighting, shading, texturing, rigging and animation, "
         "so that it cannot fit on the two lines a tile gives it")};
    TextRaster raster;
    long covered = 0, differing = 0;
    for (const char* text : texts)
        for (float size : {11.0f, 16.0f, 23.5f, 32.0f})
            for (bool bold : {false, true}) {
                SCOPED_TRACE(std::string(text) + " at " + std::to_string(size) + (bold ? " bold" : ""));
                TextLayoutSpec spec;
                spec.text = text;
                if (bold) spec.bold.push_back({0, spec.text.size()});
                TextBoxRules rules;
                rules.pixelSize = size;
                rules.maxLines = 2;
                spec.Fit(rules, 16 * size, 3 * size);
                TextLayout layout = TextMetrics::Current().Lay(spec);
                const TextPicture& picture = raster.Draw(layout);
                std::vector<int> expected = CairoCoverage(layout, picture);
                ASSERT_EQ(expected.size(), picture.pixels.size());
                long here = 0, ink = 0;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    Pixel p = At(picture, i);
                    ASSERT_EQ(p.r + p.g + p.b, 3 * 255) << "white";
                    covered += expected[i] > 0;
                    ink += expected[i] > 0;
                    here += std::abs(p.a - expected[i]) > 1;
                }
                differing += here;
                // Cairo cuts a glyph's hinted edge where it passes the glyph's metrics (a
                // row at most, which the masks keep), while a glyph a pixel off or
                // blended otherwise differs on most of its pixels.
                EXPECT_LE(here, ink / 25 + 4) << "pixels unlike cairo's, of " << ink;
            }
    EXPECT_GT(covered, 50000);
    EXPECT_LT(static_cast<double>(differing), 0.005 * static_cast<double>(covered)) << "in all, of " << covered;
    EXPECT_GT(raster.Masks().Count(), 100u);
    EXPECT_LE(raster.Masks().Bytes(), GlyphMasks::kMaxBytes + 64 * 1024);
}
