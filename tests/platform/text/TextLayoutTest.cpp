// Text laid out by the text module with the fonts installed on the machine: titles in
// every script the service sells in find a font for every glyph, stay inside a tile's
// title box on at most two lines and end in an ellipsis when cut; right-to-left
// and mixed titles place their carets as a reader expects; a label headless is laid
// out as the window draws it.
#include "tests/platform/ui/UiFixture.h"

#include "platform/text/TextBreaks.h"
#include "platform/text/TextMetrics.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

namespace {
// A tile's title box at the 1280x720 grid: 252 x 42 pixels, 16 px bold.
constexpr float kBoxWidth = 252, kBoxHeight = 42, kTitleSize = 16;

const std::string kLongTitle =
    "A very long course title that goes on about lighting, shading, texturing, rigging, animation, compositing, "
    "colour grading, sound design, editing and delivery, so that it cannot possibly fit on the two lines a tile "
    "gives it, not even at the smallest size";

TextLayoutSpec TitleSpec(const std::string& text) {
    TextLayoutSpec spec;
    spec.text = text;
    // The span is counted in bytes, as size() gives them, and covers the whole title.
    spec.bold.push_back({0, text.size()});
    TextBoxRules rules;
    rules.pixelSize = kTitleSize;
    rules.maxLines = 2;
    // Puts the size, the line limit and the box into the spec; a test that wants the uncut layout
    // has to lift maxLines and height again.
    spec.Fit(rules, kBoxWidth, kBoxHeight);
    return spec;
}

// Every caret position of a text, in order.
std::vector<std::size_t> CaretPositions(const std::string& text) {
    // For an empty text this gives the single position 0.
    TextBreaks breaks(text);
    std::vector<std::size_t> positions{0};
    while (positions.back() < text.size()) positions.push_back(breaks.Next(positions.back()));
    return positions;
}
} // namespace

TEST(TextLayout, TitlesInEveryScriptFindTheirGlyphsAndStayInsideTheTile) {
    struct Title {
        const char* script;
        std::string text;
        bool cut;
    };
    // The sixty W have no word boundary to wrap at, yet they must keep to the box width like the
    // others.
    const Title titles[] = {
        {"Latin", "Framewise camera moves", false},
        {"Latin with accents", "Café crème: étalonnage", false},
        {"Cyrillic", "Основы света и тени", false},
        {"Greek", "Φωτισμός και σκιές", false},
        {"Arabic", "أساسيات الإضاءة والظلال", false},
        {"Hebrew", "תאורה למתחילים", false},
        {"mixed directions", "Blender 4 – תאורה", false},
        {"Devanagari", "प्रकाश और छाया की मूल बातें", false},
        {"Japanese", "日本語で学ぶモデリング", false},
        {"Chinese", "中文建模入门课程", false},
        {"Korean", "한국어로 배우는 애니메이션", false},
        {"emoji", "Colour grading 🎨 and rigging 👨‍👩‍👧", false},
        {"long", kLongTitle, true},
        {"long without spaces", std::string(60, 'W'), true},
    };
    const TextMetrics& metrics = TextMetrics::Current();
    for (const Title& title : titles) {
        SCOPED_TRACE(title.script);
        TextLayout layout = metrics.Lay(TitleSpec(title.text));
        // Depends on the fonts of the machine: a script without an installed font fails here, and
        // not in the size checks.
        EXPECT_EQ(layout.UnknownGlyphs(), 0) << "a font for every glyph";
        EXPECT_GT(layout.Width(), 0);
        // Half a pixel of slack for rounding, here and for the height below.
        EXPECT_LE(layout.Width(), kBoxWidth + 0.5f);
        EXPECT_LE(layout.LineCount(), 2);
        EXPECT_LE(layout.Height(), kBoxHeight + 0.5f);
        EXPECT_EQ(layout.IsEllipsized(), title.cut);
    }
}

TEST(TextLayout, ALongTitleTakesTwoLinesEndingInAnEllipsis) {
    TextLayout layout = TextMetrics::Current().Lay(TitleSpec(kLongTitle));
    EXPECT_EQ(layout.LineCount(), 2);
    EXPECT_TRUE(layout.IsEllipsized());
    // The unlimited layout would have taken more lines: the cut is real.
    TextLayoutSpec whole = TitleSpec(kLongTitle);
    // 0 lifts the line limit and -1 the height limit. Both have to go, since either one alone
    // could still cut the text.
    whole.maxLines = 0;
    whole.height = -1;
    TextLayout uncut = TextMetrics::Current().Lay(whole);
    EXPECT_GT(uncut.LineCount(), 2);
    EXPECT_FALSE(uncut.IsEllipsized());
}

TEST(TextLayout, WrapsAtWordBoundariesAndALimitOfOneLineCutsAButtonLabel) {
    const TextMetrics& metrics = TextMetrics::Current();
    TextLayoutSpec spec;
    spec.text = "Download the whole course";
    spec.pixelSize = 16;
    // Measured with the same metrics and not given as a number, so the test holds for whatever
    // font is in use: three words fit with a pixel to spare and "course" does not.
    spec.width = metrics.Width("Download the whole", 16) + 1;
    TextLayout wrapped = metrics.Lay(spec);
    EXPECT_EQ(wrapped.LineCount(), 2);
    EXPECT_FALSE(wrapped.IsEllipsized());
    // The first line is the wider of the two, so the layout's width is that of the three whole
    // words.
    EXPECT_NEAR(wrapped.Width(), metrics.Width("Download the whole", 16), 1) << "broken after a whole word";

    // The same spec goes on with its text and size; only the limits change.
    spec.maxLines = 1;
    spec.width = 60;
    TextLayout button = metrics.Lay(spec);
    EXPECT_EQ(button.LineCount(), 1);
    EXPECT_TRUE(button.IsEllipsized());
    EXPECT_LE(button.Width(), 60.5f) << "never wider than its button";
}

TEST(TextLayout, RightToLeftTitlesReadFromTheRightInsideTheirLeftAlignedBox) {
    const TextMetrics& metrics = TextMetrics::Current();
    TextLayoutSpec spec;
    spec.text = "תאורה למתחילים";
    spec.pixelSize = 16;
    spec.width = 300;
    TextLayout hebrew = metrics.Lay(spec);
    EXPECT_LT(hebrew.Logical().x, 1) << "left-aligned as the tile is";
    // Offset 0 is the start of the text in reading order, which for Hebrew is the right edge: the
    // left edge plus the width.
    EXPECT_NEAR(hebrew.Caret(0).x, hebrew.Logical().x + hebrew.Width(), 1) << "the first letter at the right";
    EXPECT_NEAR(hebrew.Caret(spec.text.size()).x, hebrew.Logical().x, 1) << "the last at the left";

    // "Blender 4 – " reads left to right, then the Hebrew word from its right end.
    spec.text = "Blender 4 – תאורה";
    TextLayout mixed = metrics.Lay(spec);
    // A byte offset, as the caret takes it. If the letter were not found, npos would fail the
    // assertion below before any caret is asked for.
    std::size_t hebrewStart = spec.text.find("ת");
    float latinEnd = metrics.Width("Blender 4 – ", 16);
    EXPECT_NEAR(mixed.Caret(0).x, 0, 0.5f);
    EXPECT_NEAR(mixed.Caret(std::string("Blender").size()).x, metrics.Width("Blender", 16), 1);
    ASSERT_LT(hebrewStart, spec.text.size());
    // The caret before the second letter is also the one after the first. A later offset must lie
    // further left inside the Hebrew word, though the line as a whole starts at the left.
    float afterFirst = mixed.Caret(spec.text.find("א")).x; // after the first Hebrew letter
    float afterSecond = mixed.Caret(spec.text.find("ו")).x;
    EXPECT_GT(afterFirst, afterSecond) << "the Hebrew word runs leftwards";
    EXPECT_GE(afterSecond, latinEnd - 1) << "and sits after the Latin part";
}

TEST(TextLayout, APointFindsTheCaretPositionNearestToItInEitherDirection) {
    const TextMetrics& metrics = TextMetrics::Current();
    for (const char* text : {"Framewise", "תאורה", "Привет 日本語 café"}) {
        SCOPED_TRACE(text);
        TextLayoutSpec spec;
        spec.text = text;
        spec.pixelSize = 20;
        TextLayout layout = metrics.Lay(spec);
        // Takes each caret to a point and back to its offset. Only real caret positions can return
        // unchanged: offset 1 of the Hebrew word lies inside its first letter, where no caret
        // stands.
        for (std::size_t at : CaretPositions(layout.Text())) {
            TextBox caret = layout.Caret(at);
            // Half the caret's height down, so the point falls well inside the line and not on its
            // edge.
            EXPECT_EQ(layout.OffsetAt(caret.x, caret.y + caret.height / 2), at) << "at byte " << at;
        }
    }
}

TEST(TextLayout, SelectionsCoverTheirGlyphsAndAMixedLineMayNeedTwoBoxes) {
    const TextMetrics& metrics = TextMetrics::Current();
    TextLayoutSpec spec;
    spec.text = "abc def";
    spec.pixelSize = 20;
    TextLayout latin = metrics.Lay(spec);
    // The end is exclusive: bytes 4 to 6 are "def". An empty range gives no box at all, not one of
    // zero width.
    std::vector<TextBox> boxes = latin.Selection(4, 7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x, metrics.Width("abc ", 20), 1);
    EXPECT_NEAR(boxes[0].width, metrics.Width("def", 20), 1);
    EXPECT_TRUE(latin.Selection(3, 3).empty());

    // "ab" and the first Hebrew letter are apart on the line: Latin at the left, the
    // Hebrew letter at the right end of its run.
    spec.text = "ab תאורה";
    TextLayout mixed = metrics.Lay(spec);
    // The first Hebrew letter takes bytes 3 and 4, so the range 1 to 5 covers "b", the space and
    // that letter. They are neighbours in the text but not on the line, hence two boxes.
    EXPECT_EQ(mixed.Selection(1, spec.text.find("א")).size(), 2u);
}

using TextLabelTest = UiTest;

TEST_F(TextLabelTest, ALabelHeadlessIsLaidOutAsTheWindowDrawsIt) {
    SceneObject& canvas = MakeCanvas();
    // Size, bold and line limit repeat those of TitleSpec and the rectangle has the tile's box;
    // with any of them different the comparison below would not hold.
    Text& title =
        MakeRect("Title", canvas, At(10, 10, kBoxWidth, kBoxHeight)).Object().AddComponent<Text>(kLongTitle, 16);
    title.fontStyle = FontStyle::Bold;
    title.maxLines = 2;
    TextLayout layout = title.Layout();
    EXPECT_EQ(layout.LineCount(), 2);
    EXPECT_TRUE(layout.IsEllipsized());
    TextLayout tile = TextMetrics::Current().Lay(TitleSpec(kLongTitle));
    // Compared exactly, with no slack, since the same input through the same metrics must give the
    // same numbers.
    EXPECT_EQ(layout.Logical(), tile.Logical()) << "the same layout as a tile's title";

    title.maxLines = 0;
    title.SetText("<b>Short</b> title");
    // A layout is the result for the text at that moment, so it has to be asked for again after a
    // change.
    layout = title.Layout();
    EXPECT_EQ(layout.LineCount(), 1);
    // The tags are gone from the laid out text, so offsets into it count the visible characters
    // only.
    EXPECT_EQ(layout.Text(), "Short title") << "markup is style, not text";
}

TEST(TextMetrics, AnInstalledServiceIsInFrontWhileItsHandleLasts) {
    // Kept as a pointer because the built-in service stays alive behind the installed one: it is
    // measured again while the other is in front and recognised by its address at the end.
    const TextMetrics* builtIn = &TextMetrics::Current();
    EXPECT_EQ(builtIn->Family(), TextMetrics::kFamily);
    {
        // The inner scope ends the handle's life, and that alone takes the service away again.
        ServiceHandle handle = TextMetrics::Install(std::make_shared<TextMetrics>("DejaVu Serif"));
        EXPECT_EQ(TextMetrics::Current().Family(), "DejaVu Serif");
        // A service could repeat the family name it was given and still measure with the old font;
        // different widths show that the face is really used.
        EXPECT_NE(TextMetrics::Current().Width("Serif", 20), builtIn->Width("Serif", 20)) << "its own face measures";
    }
    EXPECT_EQ(&TextMetrics::Current(), builtIn) << "gone with its handle";
}
