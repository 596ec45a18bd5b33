// Text in the window: titles in every script drawn through the label cache show
// their own glyphs, not the question marks a font without them would give.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Image.h"
#include "platform/text/TextBreaks.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
const char* const kTitles[] = {
    "Основы света и тени",     "日本語で学ぶモデリング",  "תאורה למתחילים",     "Blender 4 – תאורה",
    "أساسيات الإضاءة والظلال", "प्रकाश और छाया की मूल बातें", "Φωτισμός και σκιές", "Rigging 👨‍👩‍👧 🎨",
};

// Every character outside ASCII as "?": what a font without the glyphs draws.
std::string Questioned(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = TextBreaks::CodePointLength(text, at);
        out += length == 1 ? text.substr(at, 1) : "?";
        at += length;
    }
    return out;
}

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
