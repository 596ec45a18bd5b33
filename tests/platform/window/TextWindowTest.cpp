// Text in the window: titles in every script drawn through the label cache show
// their own glyphs, not the question marks a font without them would give; at twice
// the scale a label is rastered at the size it is shown, not enlarged.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Image.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/window/WindowDisplay.h"
#include "tests/fixtures/QuestionedText.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
const char* const kTitles[] = {
    "Основы света и тени",     "日本語で学ぶモデリング",  "תאורה למתחילים",     "Blender 4 – תאורה",
    "أساسيات الإضاءة والظلال", "प्रकाश और छाया की मूल बातें", "Φωτισμός και σκιές", "Rigging 👨‍👩‍👧 🎨",
};

// Pixels of two equal-sized rectangles (screen coordinates) whose colours differ.
int Differing(const Image& image, const Rect& a, const Rect& b) {
    int count = 0;
    for (int y = 0; y < static_cast<int>(a.height); ++y)
        for (int x = 0; x < static_cast<int>(a.width); ++x) {
            Rgba p = WindowTest::At(image, static_cast<int>(a.x) + x, static_cast<int>(a.y) + y);
            Rgba q = WindowTest::At(image, static_cast<int>(b.x) + x, static_cast<int>(b.y) + y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90) ++count;
        }
    return count;
}

// Pixels of a rectangle whose colours differ between two screenshots.
int Differing(const Image& a, const Image& b, const Rect& rect) {
    int count = 0;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.YMax()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.XMax()); ++x) {
            Rgba p = WindowTest::At(a, x, y), q = WindowTest::At(b, x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90) ++count;
        }
    return count;
}

// Of the 2 x 2 blocks of a rectangle holding a glyph's antialiased edge, the share
// whose four pixels are alike (the most of the four ways to lay the blocks): what an
// enlarged picture is made of, where a sharp one has them only here and there.
double AlikeEdgeBlocks(const Image& image, const Rect& rect) {
    double most = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            int blocks = 0, alike = 0;
            for (int y = static_cast<int>(rect.y) + dy; y + 1 < static_cast<int>(rect.YMax()); y += 2)
                for (int x = static_cast<int>(rect.x) + dx; x + 1 < static_cast<int>(rect.XMax()); x += 2) {
                    int r = WindowTest::At(image, x, y).r;
                    if (r < 60 || r > 200) continue;
                    ++blocks;
                    alike += std::abs(WindowTest::At(image, x + 1, y).r - r) < 8 &&
                             std::abs(WindowTest::At(image, x, y + 1).r - r) < 8 &&
                             std::abs(WindowTest::At(image, x + 1, y + 1).r - r) < 8;
                }
            if (blocks > 0) most = std::max(most, static_cast<double>(alike) / blocks);
        }
    return most;
}

// A rectangle of a screenshot twice as large, each pixel four: an enlarged picture.
Image Enlarged(const Image& image, const Rect& rect) {
    Image out;
    out.width = static_cast<int>(rect.width) * 2;
    out.height = static_cast<int>(rect.height) * 2;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Rgba p = WindowTest::At(image, static_cast<int>(rect.x) + x / 2, static_cast<int>(rect.y) + y / 2);
            std::uint8_t* to = &out.pixels[(static_cast<std::size_t>(out.height - 1 - y) * out.width + x) * 4];
            to[0] = static_cast<std::uint8_t>(p.r);
            to[1] = static_cast<std::uint8_t>(p.g);
            to[2] = static_cast<std::uint8_t>(p.b);
            to[3] = 255;
        }
    return out;
}
} // namespace

using TextWindowTest = WindowTest;

TEST_F(TextWindowTest, TitlesInEveryScriptShowTheirOwnGlyphsNotQuestionMarks) {
    SceneObject& canvas = MakeCanvas();
    MakeImage("Backdrop", canvas, {0, 0, 1280, 720}, Color::FromBytes(20, 24, 36));
    std::vector<Rect> real, questioned;
    for (std::size_t i = 0; i < std::size(kTitles); ++i) {
        float x = 20 + static_cast<float>(i % 4) * 310, y = 600 - static_cast<float>(i / 4) * 200;
        Rect place{x, y, 252, 42}, below{x, y - 80, 252, 42};
        for (auto [rect, text] : {std::pair{place, std::string(kTitles[i])}, {below, Questioned(kTitles[i])}}) {
            Text& title = MakeLabel("Title " + std::to_string(i), canvas, rect, text, 16);
            title.color = Color::White();
            title.fontStyle = FontStyle::Bold;
            title.maxLines = 2;
        }
        real.push_back(place);
        questioned.push_back(below);
    }
    Frames(3);
    Image screen = Capture();
    ASSERT_GT(screen.width, 0);
    for (std::size_t i = 0; i < real.size(); ++i) {
        SCOPED_TRACE(kTitles[i]);
        int lit = CountDifferent(screen, real[i], Rgba{20, 24, 36, 255});
        EXPECT_GT(lit, 150) << "the title region is not blank";
        EXPECT_GT(CountDifferent(screen, questioned[i], Rgba{20, 24, 36, 255}), 50) << "nor its stand-in's";
        EXPECT_GT(Differing(screen, real[i], questioned[i]), lit / 4) << "it differs from question marks";
    }
}

// With "Text size" at 2 a canvas scaled to the screen draws everything twice as
// large: a 16-unit label is shown 32 pixels high. It has the pixels of the same text
// laid out at 32 pixels on an unscaled canvas in the same place (its picture is
// rastered at the size it is shown), and its edges are not made of the 2 x 2 blocks
// of the 16-pixel label enlarged.
TEST_F(TextWindowTest, AtTwiceTheScaleTextIsRasteredAtTheSizeItIsShown) {
    const std::string text = "Основы света и тени, 日本語で学ぶ, תאורה";
    const Rgba ground{20, 24, 36, 255};
    SceneObject& plain = MakeCanvas("Plain");
    MakeImage("Backdrop", plain, {0, 0, 1280, 720}, Color::FromBytes(20, 24, 36));
    SceneObject& scaled = MakeCanvas("Scaled");
    auto& scaler = scaled.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.SetReferenceResolution({1280, 720});
    Text& label = MakeLabel("Scaled label", scaled, {10, 200, 400, 60}, text, 16);
    Text& direct = MakeLabel("Plain label", plain, {20, 400, 800, 120}, text, 32);
    for (Text* each : {&label, &direct}) each->color = Color::White();
    direct.Object().SetActive(false);
    Frames(3);
    const Rect atOne = label.GetComponent<RectTransform>()->ScreenRect();
    Image one = Capture();

    backend->Display().SetTextScale(2);
    Frames(3);
    const Rect shown = label.GetComponent<RectTransform>()->ScreenRect();
    ASSERT_NEAR(shown.x, 20, 0.5f) << "the canvas is scaled twice";
    ASSERT_NEAR(shown.height, 120, 0.5f);
    Image twice = Capture();
    backend->Display().SetTextScale(1);
    label.Object().SetActive(false);
    direct.Object().SetActive(true);
    Frames(3);
    Image laidOutLarge = Capture();

    int lit = CountDifferent(twice, shown, ground);
    EXPECT_GT(lit, 2000) << "the label is drawn";
    EXPECT_LE(Differing(twice, laidOutLarge, shown), lit / 100) << "the pixels of text laid out at 32 pixels";
    double sharp = AlikeEdgeBlocks(twice, shown);
    double enlarged = AlikeEdgeBlocks(Enlarged(one, atOne), {0, 0, shown.width, shown.height});
    EXPECT_GT(enlarged, 0.9) << "the measure finds an enlarged picture";
    EXPECT_LT(sharp, 0.3) << "edges in 2 x 2 blocks: an enlarged picture";
}
