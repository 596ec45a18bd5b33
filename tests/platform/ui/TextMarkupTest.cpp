// The bold markup of labels: which parts are bold, where lines break, what stays
// literal.
#include "platform/ui/TextMarkup.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {
struct MarkupCase {
    const char* text;
    std::vector<TextLine> lines;
};

TextLine Line(std::vector<TextRun> runs) { return TextLine{std::move(runs)}; }
} // namespace

TEST(TextMarkup, ParsesBoldRunsAndLineBreaks) {
    const MarkupCase cases[] = {
        {"plain", {Line({{"plain", false}})}},
        {"Download from the <b>Available</b> menu",
         {Line({{"Download from the ", false}, {"Available", true}, {" menu", false}})}},
        {"<B>upper</B> case tags", {Line({{"upper", true}, {" case tags", false}})}},
        {"one\ntwo\n", {Line({{"one", false}}), Line({{"two", false}}), Line({})}},
        {"crlf\r\nnext", {Line({{"crlf", false}}), Line({{"next", false}})}},
        {"<b>bold across\nlines</b>", {Line({{"bold across", true}}), Line({{"lines", true}})}},
        {"<b>unclosed", {Line({{"unclosed", true}})}},
        {"stray </b> close", {Line({{"stray </b> close", false}})}},
        {"<b><b>nested</b> still</b> plain", {Line({{"nested still", true}, {" plain", false}})}},
        {"<i>other tags</i> stay", {Line({{"<i>other tags</i> stay", false}})}},
        {"", {Line({})}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextMarkup::Parse(c.text), c.lines) << c.text;
}

TEST(TextMarkup, WithoutRichTextTagsAreText) {
    EXPECT_EQ(TextMarkup::Parse("<b>x</b>", false), std::vector<TextLine>{Line({{"<b>x</b>", false}})});
    EXPECT_EQ(TextMarkup::Strip("a <b>b</b>\nc"), "a b\nc");
}

TEST(TextMarkup, LabelReparsesWhenItsTextOrStyleChanges) {
    Text label("first <b>bold</b>");
    ASSERT_EQ(label.Lines().size(), 1u);
    EXPECT_EQ(label.Lines()[0].runs.size(), 2u);
    label.SetText("second");
    EXPECT_EQ(label.Lines()[0].runs, (std::vector<TextRun>{{"second", false}}));
    // The style is assigned straight to the field, with no setter call, so Lines() has to pick up
    // the change by itself on its next call.
    label.fontStyle = FontStyle::Bold;
    EXPECT_EQ(label.Lines()[0].runs, (std::vector<TextRun>{{"second", true}})) << "a bold label makes every run bold";
    EXPECT_EQ(label.PlainText(), "second");
}
