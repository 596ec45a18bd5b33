// Pointer events, the simulated press, selection and navigation.
#include "UiFixture.h"

#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/ui/UiDrawList.h"

#include <string>
#include <vector>

namespace {
// Writes every UI event it receives, with the frame time, to a journal.
class EventJournal : public Component,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public SelectHandler,
                     public DeselectHandler {
public:
    // One received event: its short name and the frame time at which it arrived.
    struct Entry {
        std::string event;
        double time;
    };
    // Points at a vector owned by the test, so two buttons in one test can write to separate
    // journals.
    std::vector<Entry>* entries = nullptr;
    explicit EventJournal(std::vector<Entry>* entries) : entries(entries) {}
    // Uses frame time, so events delivered in the same frame get the same stamp and gaps can be
    // measured in frame lengths.
    void Note(const char* event) { entries->push_back({event, Time::FrameTime()}); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnSelect(BaseEventData&) override { Note("select"); }
    void OnDeselect(BaseEventData&) override { Note("deselect"); }
};

// Gives the simulated press a component to run on. The press is a task that waits between events,
// and StartTask runs it up to its first wait before returning, so the enter event arrives inside
// Press.
class PressStarter : public Component {
public:
    Ref<SceneObject> target;
    void Press() { StartTask(EventSystem::SimulatedPress(target), "simulated press"); }
};

// Drops the times so that the order of events can be compared with one expected list.
std::vector<std::string> Events(const std::vector<EventJournal::Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.event);
    return names;
}
} // namespace

// Shared setup for the pointer, selection and navigation tests: a canvas, an event system and an
// empty journal, built anew for each test. No widget exists until a test adds one, so draw lists
// and selections start empty.
class EventSystemTest : public UiTest {
protected:
    EventSystemTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {}
    SceneObject& canvas;
    EventSystem& events;
    std::vector<EventJournal::Entry> journal;
};

TEST_F(EventSystemTest, SimulatedPressDeliversFiveEventsInOrderTwentiethsOfASecondApart) {
    Button& button = MakeButton("Play", canvas, 10, 10);
    button.Object().AddComponent<EventJournal>(&journal);
    // A negative start value cannot be mistaken for a real frame time if the action never runs.
    double clickedAt = -1;
    button.onClick.Add([&] { clickedAt = Time::FrameTime(); });
    auto& starter = scene().CreateObject("Starter").AddComponent<PressStarter>();
    starter.target = &button.Object();
    Frames(1);
    // Taken right before the press with no frame between, so the enter event is at offset 0.
    double start = Time::FrameTime();
    starter.Press();
    ASSERT_EQ(Events(journal), std::vector<std::string>{"enter"}) << "the first event is delivered at once";
    // Four waits of at most 0.05 s plus one frame come to about 0.27 s at 60 frames a second; 20
    // frames cover 0.33 s.
    for (int i = 0; i < 20; ++i) Frames(1);
    // The selection change comes from the button's own down handler.
    EXPECT_EQ(Events(journal), (std::vector<std::string>{"enter", "select", "down", "click", "up", "exit"}));
    ASSERT_EQ(journal.size(), 6u);
    auto at = [&](std::size_t i) { return journal[i].time - start; };
    // Each wait ends in the first frame at least 0.05 s after it began.
    const std::size_t steps[][2] = {{0, 2}, {2, 3}, {3, 4}, {4, 5}};
    // The pairs index the journal: 0 enter, 2 down, 3 click, 4 up, 5 exit. Entry 1, the select, is
    // passed over because it comes with the down event and has no wait of its own.
    for (const auto& step : steps) {
        double gap = at(step[1]) - at(step[0]);
        // The gap may run from 0.05 s to one frame longer, about 0.067 s, and the 1e-9 absorbs
        // rounding in the subtraction.
        EXPECT_GE(gap, 0.05 - 1e-9) << journal[step[1]].event;
        EXPECT_LE(gap, 0.05 + 1.0 / 60 + 1e-9) << journal[step[1]].event;
    }
    EXPECT_DOUBLE_EQ(clickedAt - start, at(3)) << "the button's action runs with the click, before the up";
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &button.Object());
}

TEST_F(EventSystemTest, ButtonShowsItsPressedLookBetweenDownAndUpOfASimulatedPress) {
    Button& button = MakeButton("Play", canvas, 10, 10);
    auto& starter = scene().CreateObject("Starter").AddComponent<PressStarter>();
    starter.target = &button.Object();
    Frames(1);
    starter.Press();
    // Only the enter event has been delivered at this point, so the button looks hovered, not
    // pressed.
    EXPECT_EQ(button.CurrentState(), SelectionState::Highlighted);
    SelectionState atClick = SelectionState::Normal;
    // The state is read inside the click action because the click falls between down and up; once
    // the frames below have run, the pressed look is gone.
    button.onClick.Add([&] { atClick = button.CurrentState(); });
    Frames(20);
    EXPECT_EQ(atClick, SelectionState::Pressed);
    EXPECT_EQ(button.CurrentState(), SelectionState::Selected) << "after the exit it stays selected";
}

TEST_F(EventSystemTest, PressNowDeliversEverythingWithinTheCall) {
    Button& button = MakeButton("Now", canvas, 10, 10);
    button.Object().AddComponent<EventJournal>(&journal);
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    Frames(1);
    // No frame runs between this call and the checks, so the same six entries as in the timed
    // press must already be in the journal.
    EventSystem::PressNow(button.Object());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Events(journal), (std::vector<std::string>{"enter", "select", "down", "click", "up", "exit"}));
}

TEST_F(EventSystemTest, SimulatedPressReachesOnlyTheObjectItself) {
    Button& parentButton = MakeButton("Parent", canvas, 0, 0, 300, 300);
    // The child has no component that handles clicks, so a press passed up the tree would reach
    // the parent's button and raise its count.
    RectTransform& child = MakeRect("Child", parentButton.Object(), At(10, 10, 50, 50));
    int parentClicks = 0;
    parentButton.onClick.Add([&] { ++parentClicks; });
    Frames(1);
    EventSystem::PressNow(child.Object());
    EXPECT_EQ(parentClicks, 0) << "a simulated press is not passed up to parents";
}

TEST_F(EventSystemTest, MouseClickRunsTheButtonAndHoverTintsIt) {
    Button& button = MakeButton("Ok", canvas, 100, 100, 200, 50);
    // Plain red makes the hover tint easy to recognise in the draw list.
    button.colors.highlightedColor = {1, 0, 0, 1};
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    backend.MoveMouse(150, 120);
    Frames(1);
    EXPECT_TRUE(button.IsHovered());
    auto items = UiDrawList::Collect(scene());
    // A button from this fixture yields a single draw item, and the size is asserted before the
    // item is indexed.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, SelectionState::Highlighted);
    EXPECT_EQ(items[0].color, Color(1, 0, 0, 1)) << "the draw list carries the hover tint";
    backend.PressMouse();
    Frames(1);
    EXPECT_EQ(button.CurrentState(), SelectionState::Pressed);
    EXPECT_EQ(clicks, 0) << "the click comes with the release";
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(clicks, 1);
    backend.MoveMouse(900, 600);
    Frames(1);
    EXPECT_FALSE(button.IsHovered());
}

TEST_F(EventSystemTest, ReleasingAwayFromThePressedButtonIsNoClick) {
    Button& button = MakeButton("Ok", canvas, 100, 100, 200, 50);
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    backend.MoveMouse(150, 120);
    backend.PressMouse();
    // The press must be delivered while the pointer is on the button. The move and release then
    // share the next frame, and the release counts at the new position.
    Frames(1);
    backend.MoveMouse(700, 500);
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.IsPressed());
}

TEST_F(EventSystemTest, TopmostWidgetTakesThePointerAndDisabledOnesDoNot) {
    Button& below = MakeButton("Below", canvas, 100, 100, 200, 100);
    // Created after the other button and so drawn over it. The point 160, 130 lies inside both:
    // this one covers x 150 to 200 and y 120 to 170.
    Button& above = MakeButton("Above", canvas, 150, 120, 50, 50);
    int belowClicks = 0, aboveClicks = 0;
    below.onClick.Add([&] { ++belowClicks; });
    above.onClick.Add([&] { ++aboveClicks; });
    backend.MoveMouse(160, 130);
    backend.PressMouse();
    // Press and release are queued before a single frame runs, and the pair still counts as a full
    // click.
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    above.SetInteractable(false);
    backend.PressMouse();
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(aboveClicks, 1) << "a disabled button still covers the one below, but does not act";
    EXPECT_EQ(above.CurrentState(), SelectionState::Disabled);
}

TEST_F(EventSystemTest, PressingOnNothingClearsTheSelection) {
    Button& button = MakeButton("Ok", canvas, 100, 100, 200, 50);
    Frames(1);
    button.Select();
    EXPECT_TRUE(button.IsSelected());
    backend.MoveMouse(1000, 600);
    // The selection goes with the press itself; no release is needed.
    backend.PressMouse();
    Frames(1);
    EXPECT_EQ(events.CurrentSelectedSceneObject(), nullptr);
}

TEST_F(EventSystemTest, SelectionChangesSendDeselectThenSelect) {
    Button& a = MakeButton("A", canvas, 0, 0);
    Button& b = MakeButton("B", canvas, 200, 0);
    std::vector<EventJournal::Entry> journalA, journalB;
    a.Object().AddComponent<EventJournal>(&journalA);
    b.Object().AddComponent<EventJournal>(&journalB);
    // Set before the first frame, since the event system reads it when it first becomes active.
    events.firstSelectedSceneObject = &a.Object();
    Frames(1);
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &a.Object()) << "first-selected at first activation";
    // Selecting b deselects a within the call, so no frame is needed before the journals are read.
    // Passing null afterwards deselects b without choosing a successor.
    b.Select();
    events.SetSelectedSceneObject(nullptr);
    EXPECT_EQ(Events(journalA), (std::vector<std::string>{"select", "deselect"}));
    EXPECT_EQ(Events(journalB), (std::vector<std::string>{"select", "deselect"}));
    EXPECT_EQ(events.CurrentSelectedSceneObject(), nullptr);
}

// A 3 x 3 grid of buttons 150 apart; navigation moves to the neighbour in the
// direction.
class NavigationTest : public EventSystemTest {
protected:
    // Row 0 is the top row because y grows upwards: rows sit at y 500, 350 and 200, columns at x
    // 100, 250 and 400. For example, B12 is at 400, 350. The base fixture has already made the
    // canvas.
    NavigationTest() {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                grid[row][column] = &MakeButton("B" + std::to_string(row) + std::to_string(column), canvas,
                                                100 + 150.0f * column, 500 - 150.0f * row);
    }
    // Indexed by row, then column; the buttons themselves belong to the scene.
    Button* grid[3][3] = {};
};

TEST_F(NavigationTest, FindsTheNeighbourInEachDirection) {
    Button* centre = grid[1][1];
    EXPECT_EQ(centre->FindSelectableOnLeft(), grid[1][0]);
    EXPECT_EQ(centre->FindSelectableOnRight(), grid[1][2]);
    EXPECT_EQ(centre->FindSelectableOnUp(), grid[0][1]);
    EXPECT_EQ(centre->FindSelectableOnDown(), grid[2][1]);
    EXPECT_EQ(grid[0][0]->FindSelectableOnLeft(), nullptr);
    EXPECT_EQ(grid[0][0]->FindSelectableOnUp(), nullptr);
    // With the right neighbour out, the upper and lower right corners are equally far from the
    // centre, so the test accepts either.
    grid[1][2]->SetInteractable(false);
    Selectable* skipped = centre->FindSelectableOnRight();
    EXPECT_TRUE(skipped == grid[0][2] || skipped == grid[2][2]) << "a disabled control is skipped for the next nearest";
    // Vertical mode blocks sideways searches but leaves up and down working as before.
    centre->navigation.mode = NavigationMode::Vertical;
    EXPECT_EQ(centre->FindSelectableOnLeft(), nullptr);
    EXPECT_EQ(centre->FindSelectableOnDown(), grid[2][1]);
    // Explicit mode follows the links set by hand and ignores positions: left leads to the lower
    // right corner, and up finds nothing although a button is there.
    centre->navigation.mode = NavigationMode::Explicit;
    centre->navigation.selectOnLeft = grid[2][2];
    EXPECT_EQ(centre->FindSelectableOnLeft(), grid[2][2]);
    EXPECT_EQ(centre->FindSelectableOnUp(), nullptr);
}

TEST_F(NavigationTest, ArrowKeysMoveTheSelectionWithARepeatDelay) {
    events.firstSelectedSceneObject = &grid[0][0]->Object();
    Frames(1);
    ASSERT_TRUE(grid[0][0]->IsSelected());
    Input::Feed().KeyDown("right");
    Frames(1);
    EXPECT_TRUE(grid[0][1]->IsSelected()) << "the first move acts at once";
    Frames(10);
    EXPECT_TRUE(grid[0][1]->IsSelected()) << "held: nothing more before the repeat delay";
    // The key has now been down for 36 frames. At 60 frames a second the half-second delay is 30
    // frames, so the repeat falls between this check and the one after 11 frames.
    Frames(25);
    EXPECT_TRUE(grid[0][2]->IsSelected()) << "after half a second the move repeats";
    Input::Feed().KeyUp("right");
    // Changing direction in the same frame moves at once, without waiting out the repeat delay of
    // the old key.
    Input::Feed().KeyDown("down");
    Frames(1);
    EXPECT_TRUE(grid[1][2]->IsSelected());
    Input::Feed().KeyUp("down");
    Frames(1);
}

TEST_F(NavigationTest, ControllerStickAndSubmitPressTheSelectedButton) {
    int clicks = 0;
    grid[1][0]->onClick.Add([&] { ++clicks; });
    events.firstSelectedSceneObject = &grid[0][0]->Object();
    Frames(1);
    Input::Feed().ControllerAxisMove(ControllerAxis::LeftY, 0.9f); // stick down (SDL's y grows downwards)
    Frames(1);
    EXPECT_TRUE(grid[1][0]->IsSelected());
    // The stick is centred in the same frame as A goes down, so the submit is not accompanied by
    // another move.
    Input::Feed().ControllerAxisMove(ControllerAxis::LeftY, 0);
    Input::Feed().ControllerButtonDown(ControllerButton::A);
    Frames(1);
    EXPECT_EQ(clicks, 1) << "submit runs the click";
    EXPECT_EQ(grid[1][0]->CurrentState(), SelectionState::Pressed) << "with a short pressed look";
    Input::Feed().ControllerButtonUp(ControllerButton::A);
    // Ten frames are enough for the short pressed look to end, and the count checked below shows
    // that the button's release adds no second click.
    Frames(10);
    EXPECT_EQ(grid[1][0]->CurrentState(), SelectionState::Selected);
    EXPECT_EQ(clicks, 1);
}

TEST_F(NavigationTest, AMoveWithNothingSelectedSelectsTheFirstSelected) {
    events.firstSelectedSceneObject = &grid[2][2]->Object();
    Frames(1);
    // Clears the selection made at activation, so the move has no starting point.
    events.SetSelectedSceneObject(nullptr);
    Input::Feed().KeyDown("left");
    Frames(1);
    // The move lands on the first-selected button itself, not on its left neighbour.
    EXPECT_TRUE(grid[2][2]->IsSelected());
}
