// An open dropdown list is driven by the keyboard and the game pad through the event
// system: moves shift its highlight, submit chooses, cancel closes, and navigation
// stays on the dropdown until the list closes.
#include "UiFixture.h"

#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

#include <sstream>
#include <vector>

namespace {
struct KeyCase {
    const char* keys; // inputs tapped one after another, a frame down and a frame up
    int value;        // the dropdown's value afterwards
    std::vector<int> events;
    bool expanded;
    int highlighted; // -1: list closed
    const char* selected;
};

// A button above and one below the dropdown, so a move that escaped the open list
// would land on one of them.
class DropdownKeyboardTest : public UiTest {
protected:
    DropdownKeyboardTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {
        MakeButton("Above", canvas, 100, 300, 200, 40);
        MakeButton("Below", canvas, 100, 100, 200, 40);
        RectTransform& rect = MakeRect("Filter", canvas, At(100, 200, 200, 40));
        rect.Object().AddComponent<UiImage>();
        RectTransform& label = MakeRect("Label", rect.Object(), At(0, 0, 200, 40));
        dropdown = &rect.Object().AddComponent<Dropdown>();
        dropdown->captionText = &label.Object().AddComponent<Text>();
        dropdown->AddOptions({"All States", "Available", "Downloading", "Downloaded"});
        dropdown->SetValueWithoutNotify(1);
        dropdown->onValueChanged.Add([this](int index) { changes.push_back(index); });
        events.firstSelectedSceneObject = &rect.Object();
        Frames(1);
    }

    void Tap(const std::string& input) {
        InputFeed& feed = Input::Feed();
        auto pad = [&](ControllerButton button) {
            feed.ControllerButtonDown(button);
            Frames(1);
            feed.ControllerButtonUp(button);
        };
        if (input == "A")
            pad(ControllerButton::A);
        else if (input == "B")
            pad(ControllerButton::B);
        else if (input == "padDown")
            pad(ControllerButton::DPadDown);
        else if (input == "padUp")
            pad(ControllerButton::DPadUp);
        else if (input == "stickDown" || input == "stickUp") {
            // SDL's stick y grows downwards.
            feed.ControllerAxisMove(ControllerAxis::LeftY, input == "stickDown" ? 0.9f : -0.9f);
            Frames(1);
            feed.ControllerAxisMove(ControllerAxis::LeftY, 0);
        } else if (input == "click") {
            EventSystem::PressNow(dropdown->Object());
        } else {
            feed.KeyDown(input);
            Frames(1);
            feed.KeyUp(input);
        }
        Frames(1);
    }

    std::string SelectedName() const {
        SceneObject* selected = events.CurrentSelectedSceneObject();
        return selected ? selected->name : "none";
    }

    SceneObject& canvas;
    EventSystem& events;
    Dropdown* dropdown = nullptr;
    std::vector<int> changes;
};

class DropdownKeyTable : public DropdownKeyboardTest, public ::testing::WithParamInterface<KeyCase> {};
} // namespace

TEST_P(DropdownKeyTable, KeySequenceLeavesValueEventsAndList) {
    const KeyCase& c = GetParam();
    std::istringstream keys(c.keys);
    for (std::string key; keys >> key;) Tap(key);
    EXPECT_EQ(dropdown->Value(), c.value);
    EXPECT_EQ(dropdown->CaptionText(), dropdown->OptionTexts()[static_cast<std::size_t>(c.value)]);
    EXPECT_EQ(changes, c.events);
    EXPECT_EQ(dropdown->IsExpanded(), c.expanded);
    EXPECT_EQ(dropdown->HighlightedIndex(), c.highlighted);
    EXPECT_EQ(SelectedName(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DropdownKeyTable,
    ::testing::Values(
        // Opening highlights the current value; nothing changes yet.
        KeyCase{"return", 1, {}, true, 1, "Filter"}, KeyCase{"return down", 1, {}, true, 2, "Filter"},
        KeyCase{"return down return", 2, {2}, false, -1, "Filter"},
        KeyCase{"return up return", 0, {0}, false, -1, "Filter"},
        // The highlight stops at both ends.
        KeyCase{"return down down down down down", 1, {}, true, 3, "Filter"},
        KeyCase{"return down down down down return", 3, {3}, false, -1, "Filter"},
        KeyCase{"return up up up return", 0, {0}, false, -1, "Filter"},
        // Choosing the option already selected closes the list without an event, as a click on it does.
        KeyCase{"return return", 1, {}, false, -1, "Filter"},
        KeyCase{"return down up return", 1, {}, false, -1, "Filter"},
        // Cancel closes unchanged; reopening starts again at the value.
        KeyCase{"return down escape", 1, {}, false, -1, "Filter"},
        KeyCase{"return down escape return", 1, {}, true, 1, "Filter"},
        // Sideways moves stay in the list and do nothing.
        KeyCase{"return left right down return", 2, {2}, false, -1, "Filter"},
        // Each choice fires once, list after list.
        KeyCase{"return down return return down return", 3, {2, 3}, false, -1, "Filter"},
        // The game pad: A opens and chooses, B cancels, d-pad and stick move.
        KeyCase{"A padDown A", 2, {2}, false, -1, "Filter"},
        KeyCase{"A stickDown stickDown padUp A", 2, {2}, false, -1, "Filter"},
        KeyCase{"A stickUp B", 1, {}, false, -1, "Filter"},
        // A list opened by the pointer takes the keys the same way.
        KeyCase{"click down down return", 3, {3}, false, -1, "Filter"},
        // With the list closed, moves navigate as before.
        KeyCase{"down", 1, {}, false, -1, "Below"}, KeyCase{"return escape up", 1, {}, false, -1, "Above"},
        KeyCase{"return down return down", 2, {2}, false, -1, "Below"}, KeyCase{"escape", 1, {}, false, -1, "Filter"}));

TEST_F(DropdownKeyboardTest, HeldMoveRepeatsInsideTheList) {
    Tap("return");
    Input::Feed().KeyDown("down");
    Frames(1);
    EXPECT_EQ(dropdown->HighlightedIndex(), 2) << "the first move acts at once";
    Frames(10);
    EXPECT_EQ(dropdown->HighlightedIndex(), 2) << "nothing more before the repeat delay";
    Frames(25);
    EXPECT_EQ(dropdown->HighlightedIndex(), 3) << "after half a second the move repeats";
    Frames(30);
    EXPECT_EQ(dropdown->HighlightedIndex(), 3) << "and stops at the last option";
    Input::Feed().KeyUp("down");
    Frames(1);
    EXPECT_EQ(SelectedName(), "Filter");
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownKeyboardTest, HighlightStaysWithinOptionsReplacedWhileOpen) {
    Tap("return");
    Tap("down");
    Tap("down");
    ASSERT_EQ(dropdown->HighlightedIndex(), 3);
    dropdown->SetOptions({{"All Apps"}, {"Alpha"}});
    EXPECT_EQ(dropdown->HighlightedIndex(), 1) << "clamped to the last remaining option";
    dropdown->Highlight(-5);
    EXPECT_EQ(dropdown->HighlightedIndex(), 0);
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->HighlightedIndex(), -1) << "nothing to highlight";
    Tap("return");
    EXPECT_FALSE(dropdown->IsExpanded()) << "submit on an empty list just closes it";
    EXPECT_TRUE(changes.empty());
}
