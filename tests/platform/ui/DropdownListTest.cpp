// A dropdown's open list without a window: the rows it adds to the draw list, where
// they go, and the pointer and wheel acting on them through the event system.
#include "UiFixture.h"

#include "platform/ui/Dropdown.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

#include <string>
#include <vector>

// Opens dropdowns through simulated mouse and keyboard input or direct calls, then reads the list
// back from a freshly collected draw list. The fixture puts one dropdown above a button and counts
// what reaches each: chosen indices go into a vector, button clicks into a counter. Draw items are
// matched to a dropdown by their control pointer and to an option by their part number. Input
// needs a frame to take effect, while direct calls and style changes show in the next collection
// without one.
class DropdownListTest : public UiTest {
protected:
    // The canvas and event system are references, so they are bound in the initializer list before
    // the body builds widgets on the canvas. The closing frame runs before the test body starts.
    DropdownListTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {
        under = &MakeButton("Under", canvas, 100, 200, 300, 120); // where the list opens
        under->onClick.Add([this] { ++underClicks; });
        dropdown = &MakeDropdownAt(100, 440, {"First", "Second", "Third"});
        dropdown->onValueChanged.Add([this](int index) { changes.push_back(index); });
        Frames(1);
    }

    // Builds a 300 by 40 control with its lower left corner at x, y. The caption is inset by 10 on
    // both sides, 10 + 280 + 10 = 300.
    Dropdown& MakeDropdownAt(float x, float y, const std::vector<std::string>& options) {
        RectTransform& rect = MakeRect("Dropdown", canvas, At(x, y, 300, 40));
        rect.Object().AddComponent<UiImage>();
        RectTransform& label = MakeRect("Caption", rect.Object(), At(10, 0, 280, 40));
        Dropdown& made = rect.Object().AddComponent<Dropdown>();
        made.captionText = &label.Object().AddComponent<Text>();
        made.AddOptions(options);
        return made;
    }

    // Gives the move, the press and the release a frame each, so the effect of the click can be
    // checked as soon as this returns.
    void Click(float x, float y) {
        backend.MoveMouse(x, y);
        Frames(1);
        backend.PressMouse();
        Frames(1);
        backend.ReleaseMouse();
        Frames(1);
    }

    // The rows of the open list in the draw list: their backgrounds, by option index.
    std::vector<UiDrawItem> Rows(const Dropdown& of) {
        // Rows carry their option index in part, so part >= 0 leaves out items that stand for no
        // option. In a scrolled list the first entry can therefore have a part above 0.
        std::vector<UiDrawItem> rows;
        for (const UiDrawItem& item : UiDrawList::Collect(scene()))
            if (item.control == &of && item.kind == UiDrawKind::Rect && item.part >= 0) rows.push_back(item);
        return rows;
    }
    std::vector<std::string> RowTexts(const Dropdown& of) {
        std::vector<std::string> texts;
        for (const UiDrawItem& item : UiDrawList::Collect(scene()))
            if (item.control == &of && item.kind == UiDrawKind::Label && item.part >= 0) texts.push_back(item.text);
        return texts;
    }

    SceneObject& canvas;
    EventSystem& events;
    Button* under = nullptr;
    Dropdown* dropdown = nullptr;
    std::vector<int> changes;
    int underClicks = 0;
};

TEST_F(DropdownListTest, ClickOpensTheListBelowWithRowsAsTallAsTheControl) {
    EXPECT_TRUE(Rows(*dropdown).empty()) << "closed: no rows";
    Click(250, 460);
    ASSERT_TRUE(dropdown->IsExpanded());
    auto rows = Rows(*dropdown);
    // The size is asserted because the loop and the colour checks index into the rows.
    ASSERT_EQ(rows.size(), 3u);
    // Screen y grows upwards and a rectangle's y is its lower edge. The control's lower edge is at
    // 440, so the rows sit at 400, 360 and 320.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].part, i);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].screenRect,
                  Rect(100, 400 - 40.0f * static_cast<float>(i), 300, 40));
        EXPECT_TRUE(rows[static_cast<std::size_t>(i)].raycastable);
    }
    EXPECT_EQ(rows[0].color, dropdown->listStyle.highlightedRow) << "the current value starts highlighted";
    EXPECT_EQ(rows[1].color, dropdown->listStyle.background);
    EXPECT_EQ(RowTexts(*dropdown), (std::vector<std::string>{"First", "Second", "Third"}));
    auto items = UiDrawList::Collect(scene());
    EXPECT_EQ(items.back().control, dropdown) << "the list draws over everything";

    dropdown->listStyle.background = Color(0.08f, 0.11f, 0.18f, 1); // a scene's own look
    EXPECT_EQ(Rows(*dropdown)[2].color, Color(0.08f, 0.11f, 0.18f, 1));
}

TEST_F(DropdownListTest, PointerHighlightsTheRowUnderItAndAClickChoosesItNotWhatIsBelow) {
    Click(250, 460);
    backend.MoveMouse(250, 380); // the second row, over the button
    Frames(1);
    EXPECT_EQ(dropdown->HighlightedIndex(), 1);
    EXPECT_EQ(Rows(*dropdown)[1].color, dropdown->listStyle.highlightedRow);
    // The value is still 0 while the highlight is on 1. When both fall on one row, the highlight
    // colour wins, as it does right after opening.
    EXPECT_EQ(Rows(*dropdown)[0].color, dropdown->listStyle.selectedRow) << "the value keeps its look";
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->Value(), 1);
    EXPECT_EQ(dropdown->CaptionText(), "Second");
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(underClicks, 0) << "the list took the click";
    EXPECT_TRUE(Rows(*dropdown).empty());
}

TEST_F(DropdownListTest, ClickOutsideOrOnTheCaptionClosesUnchangedAndReachesNothing) {
    Click(250, 460);
    // This point lies outside both the control and its rows.
    Click(900, 600);
    EXPECT_FALSE(dropdown->IsExpanded()) << "a click outside closes the list";
    Click(250, 460);
    ASSERT_TRUE(dropdown->IsExpanded());
    Click(250, 460);
    EXPECT_FALSE(dropdown->IsExpanded()) << "so does a click on the caption";
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(underClicks, 0);
    Click(250, 260);
    EXPECT_EQ(underClicks, 1) << "with the list closed the button takes clicks again";
}

TEST_F(DropdownListTest, KeysMoveTheHighlightAndEscapeCancels) {
    // Keys act on the selected object, so the dropdown must be selected before return can open it.
    events.SetSelectedSceneObject(&dropdown->Object());
    backend.TapKey("return");
    Frames(2);
    ASSERT_TRUE(dropdown->IsExpanded());
    backend.TapKey("down");
    Frames(2);
    EXPECT_EQ(Rows(*dropdown)[1].color, dropdown->listStyle.highlightedRow) << "the list shows the keys' highlight";
    backend.TapKey("escape");
    Frames(2);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(changes.empty()) << "cancel chooses nothing";
}

TEST_F(DropdownListTest, ListOpensAboveWithoutRoomBelowAndLongListsScroll) {
    // Two rows need 80 pixels and there are 50 below this control, so the list goes above its
    // upper edge at 50 + 40 = 90.
    Dropdown& low = MakeDropdownAt(600, 50, {"Up one", "Up two"});
    Frames(1);
    low.Show();
    auto rows = Rows(low);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].screenRect, Rect(600, 90, 300, 40)) << "the list right above the control";
    EXPECT_EQ(rows[0].screenRect, Rect(600, 130, 300, 40)) << "its options still top to bottom";
    low.Hide();

    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("Mode " + std::to_string(i));
    Dropdown& tall = MakeDropdownAt(900, 600, many); // 600 pixels below it: 15 rows of 40
    Frames(1);
    tall.Show();
    rows = Rows(tall);
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows.front().part, 0);
    EXPECT_GE(rows.back().screenRect.y, 0) << "every shown row is on the screen";
    // Puts the pointer over the open list, which spans x 900 to 1200 and y 0 to 600, before the
    // wheel turns.
    backend.MoveMouse(1000, 300);
    Input::Feed().MouseWheel({0, -3});
    Frames(1);
    rows = Rows(tall);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().part, 3) << "the wheel scrolls the list down three rows";
    // With 15 rows showing, options 3 to 17 are in view. The list scrolls just far enough to make
    // 30 the last row, which puts 16 at the top.
    tall.Highlight(30);
    rows = Rows(tall);
    EXPECT_EQ(rows.back().part, 30) << "a highlight moved by the keys scrolls into view";
    EXPECT_EQ(RowTexts(tall).back(), "Mode 30");
}
