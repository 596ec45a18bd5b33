// Pictures of laid-out text: glyphs come out white with their coverage as alpha and
// colour emoji in their own colours (straight, not premultiplied, R before B); the
// one surface a raster keeps between pictures leaves nothing of a larger picture in
// a smaller one drawn after it.
#include "platform/text/TextRaster.h"
#include "platform/text/TextMetrics.h"

#include <gtest/gtest.h>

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
