// The focus and navigation helpers on the headless engine and the manual clock: the
// back binding's simulated presses, re-selection and its log lines, leaving text
// editing with the stick or the back input, default selection, keeping the selected
// control of a scroll view in view, the visibility tests, and the simulation layer.
#include "tests/platform/ui/UiFixture.h"

#include "platform/core/LogCapture.h"
#include "platform/core/Time.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventHandlers.h"
#include "support/ButtonExtension.h"
#include "support/DropdownExtension.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"
#include "support/InputFieldExtension.h"
#include "support/RendererExtensions.h"
#include "support/ScrollExtension.h"
#include "support/SimulationLayer.h"
#include "support/TabNavigation.h"

#include <string>
#include <vector>

namespace {
// Writes each pointer event it gets, with the frame time, to a shared journal.
class PointerJournal : public Component,
                       public PointerEnterHandler,
                       public PointerDownHandler,
                       public PointerClickHandler,
                       public PointerUpHandler,
                       public PointerExitHandler {
public:
    // The time is that of the frame, so events delivered in the same frame carry equal times and
    // differences come in steps of a sixtieth of a second.
    struct Entry {
        std::string event;
        double time;
    };
    // Kept in order of delivery. When presses overlap, their events are mixed here and have to be
    // sorted out by name and count.
    std::vector<Entry> entries;
    void OnPointerEnter(PointerEventData&) override { entries.push_back({"enter", Time::FrameTime()}); }
    void OnPointerDown(PointerEventData&) override { entries.push_back({"down", Time::FrameTime()}); }
    void OnPointerClick(PointerEventData&) override { entries.push_back({"click", Time::FrameTime()}); }
    void OnPointerUp(PointerEventData&) override { entries.push_back({"up", Time::FrameTime()}); }
    void OnPointerExit(PointerEventData&) override { entries.push_back({"exit", Time::FrameTime()}); }
};

class FocusTest : public UiTest {
protected:
    // Both members are references, bound here once; canvas is declared first and so is made before
    // the event system.
    FocusTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {}

    // Adds two separate records to one button: the journal sees the raw pointer events, and clicks
    // counts what the button makes of them. The journal pointer follows the button made last,
    // while clicks is shared by all buttons made here.
    Button& JournaledButton(const std::string& name, float x = 100, float y = 100) {
        Button& button = MakeButton(name, canvas, x, y);
        journal = &button.Object().AddComponent<PointerJournal>();
        button.onClick.Add([this] { ++clicks; });
        return button;
    }

    // The key is down for exactly the given number of frames. Its release is fed in after the last
    // of them and takes effect in the next frame, so callers run more frames afterwards.
    void HoldCancel(int frames) {
        Input::Feed().KeyDown("escape");
        Frames(frames);
        Input::Feed().KeyUp("escape");
    }

    SceneObject& canvas;
    EventSystem& events;
    PointerJournal* journal = nullptr;
    int clicks = 0;
};
} // namespace

// Three held frames start three presses, and each delivers five events, which makes the 15 entries
// and 3 clicks expected below.
TEST_F(FocusTest, HoldingCancelStartsOnePressAFrameEachInOrderAFiftiethApart) {
    Button& back = JournaledButton("Back");
    back.Object().AddComponent<InputBinding>(); // takes the button on its own object
    Frames(1);
    HoldCancel(3);
    // One press lasts four steps of 0.05 s, or 0.2 s; 20 frames are 0.33 s, so even the last press
    // has ended.
    Frames(20);
    EXPECT_EQ(clicks, 3);
    ASSERT_EQ(journal->entries.size(), 15u);
    // Three presses started a frame apart: each one's events, in order, 0.05 s apart.
    std::vector<std::string> order;
    for (const auto& entry : journal->entries) order.push_back(entry.event);
    const double frame = 1.0 / 60.0;
    // The presses overlap, since they start 0.017 s apart but take 0.2 s. All run at the same
    // pace, so the n-th "enter", the n-th "down" and so on belong to the n-th press.
    for (int press = 0; press < 3; ++press) {
        std::vector<double> times;
        for (const char* event : {"enter", "down", "click", "up", "exit"}) {
            int seen = 0;
            for (const auto& entry : journal->entries)
                if (entry.event == event && seen++ == press) times.push_back(entry.time);
        }
        ASSERT_EQ(times.size(), 5u);
        // 0.05 s is three frames at 60 a second. Half a frame of tolerance allows for rounding but
        // not for a step that comes a frame early or late.
        for (int step = 1; step < 5; ++step) EXPECT_NEAR(times[step] - times[step - 1], 0.05, frame / 2) << press;
        // Compares this press's start with the first "enter" in the journal: the press with index
        // 2 must begin 2/60 s, about 0.033 s, after it.
        if (press > 0) {
            int firstEnter = 0;
            for (const auto& entry : journal->entries)
                if (entry.event == "enter" && firstEnter++ == 0)
                    EXPECT_NEAR(times[0] - entry.time, press * frame, 1e-6);
        }
    }
}

// Two bindings listen to the same input. One has no button and must stay silent throughout; the
// other has a button but must give way while a dropdown list is open.
TEST_F(FocusTest, BackInputWithoutAButtonOrWithAnOpenListPressesNothing) {
    Button& lonely = JournaledButton("Lonely");
    scene().CreateObject("Binding", &canvas).AddComponent<InputBinding>(); // no button anywhere
    RectTransform& rect = MakeRect("Filter", canvas, At(400, 100, 200, 40));
    Dropdown& dropdown = rect.Object().AddComponent<Dropdown>();
    dropdown.AddOptions({"A", "B"});
    InputBinding& bound = scene().CreateObject("Bound", &canvas).AddComponent<InputBinding>();
    // Given by hand, because this binding's own object carries no button.
    bound.button = &lonely;
    Frames(1);
    // The dropdown is selected before its list opens, so the back input has a selected control to
    // go to.
    events.SetSelectedSceneObject(&rect.Object());
    dropdown.Show();
    Frames(1);
    HoldCancel(3); // a key held for a few frames, as a tap is
    // Long enough for a press of 0.2 s to reach its click. The list closes during the three held
    // frames, and the held frames left over must not start a press either.
    Frames(20);
    EXPECT_EQ(clicks, 0) << "the open list took the back input";
    EXPECT_FALSE(dropdown.IsExpanded());
    // A single held frame starts a single press, so exactly one click is expected, with none added
    // by the binding without a button.
    HoldCancel(1);
    Frames(20);
    EXPECT_EQ(clicks, 1) << "with the list closed the back button is pressed";
}

// Hiding the menu takes the selected button away and showing it brings it back. The extension then
// has to log that it was enabled and select the button again, in that order.
TEST_F(FocusTest, AButtonSelectedWhenItsMenuHidRegainsItsLookAndLogs) {
    SceneObject& menu = scene().CreateObject("Menu", &canvas);
    Button& play = MakeButton("Play", menu, 100, 100);
    play.Object().AddComponent<ButtonExtension>();
    Frames(1);
    // Capture starts after the creation frame, so lines from the first enabling are not among the
    // three counted below.
    LogCapture log;
    events.SetSelectedSceneObject(&play.Object());
    EXPECT_EQ(log.Count("Play was selected"), 1);
    // Hidden and shown with no frame between, so the extension cannot count on seeing a frame in
    // which the button was inactive.
    menu.SetActive(false);
    menu.SetActive(true);
    Frames(1);
    EXPECT_EQ(log.Count("Play was enabled"), 1);
    EXPECT_EQ(log.Count("Play was selected"), 2);
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &play.Object());
    const auto lines = log.Lines();
    // Three lines in all: the first selection, then the enabling and the second selection. The
    // size is asserted because the next lines index into the list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "Play was enabled");
    EXPECT_EQ(lines[2].text, "Play was selected");
}

TEST_F(FocusTest, NoEventSystemMeansTheExtensionsDoNothing) {
    // Switched off before the extensions are added, so they find no event system at creation or at
    // the later showing.
    events.Object().SetActive(false);
    SceneObject& menu = scene().CreateObject("Menu", &canvas);
    Button& play = MakeButton("Play", menu, 100, 100);
    play.Object().AddComponent<ButtonExtension>();
    menu.AddComponent<EnableSelection>().defaultSelection = &play.Object();
    // Unlike in the test before, capture starts ahead of the first frame, so lines written at
    // creation would count too.
    LogCapture log;
    Frames(1);
    menu.SetActive(false);
    menu.SetActive(true);
    Frames(1);
    // Both of the button extension's lines, "was selected" and "was enabled", contain this word.
    EXPECT_EQ(log.Count("was"), 0);
}

TEST_F(FocusTest, AMenuGetsItsDefaultSelectionEachTimeItIsShown) {
    SceneObject& menu = scene().CreateObject("Menu", &canvas);
    Button& first = MakeButton("First", menu, 100, 100);
    Button& other = MakeButton("Other", menu, 100, 200);
    menu.AddComponent<EnableSelection>().defaultSelection = &first.Object();
    menu.AddComponent<TabNavigation>();
    // Gives the event system a first choice of its own that competes with the menu's default.
    events.firstSelectedSceneObject = &other.Object();
    Frames(1);
    // The menu's default wins over the event system's first selection, while TabNavigation's
    // lastselect still holds the latter.
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &first.Object());
    EXPECT_EQ(menu.GetComponent<TabNavigation>()->lastselect.Get(), &other.Object());
    events.SetSelectedSceneObject(&other.Object());
    menu.SetActive(false);
    menu.SetActive(true);
    // No frame has run since the menu was shown, so the default is selected within
    // SetActive(true).
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &first.Object());
}

// Two ways out of editing are told apart. The stick counts once per push and has to return to the
// centre before it counts again, while Cancel works whenever it is pressed.
TEST_F(FocusTest, TheStickEndsTextEditingOncePerPushAndCancelInEveryFrame) {
    RectTransform& rect = MakeRect("Email", canvas, At(100, 100, 300, 40));
    rect.Object().AddComponent<UiImage>();
    Text& text = MakeRect("Text", rect.Object(), At(0, 0, 300, 40)).Object().AddComponent<Text>();
    InputField& field = rect.Object().AddComponent<InputField>();
    field.textComponent = &text;
    auto& extension = rect.Object().AddComponent<InputFieldExtension>();
    Frames(1);
    // Nothing assigned this: the extension found the input field on its own object.
    EXPECT_EQ(extension.field.Get(), &field);
    events.SetSelectedSceneObject(&rect.Object());
    field.ActivateInputField();
    field.SetText("me@example.com");
    // Lets the field settle in its editing state with the stick at rest, so that the move below is
    // a new push.
    Frames(1);
    ASSERT_TRUE(field.IsFocused());

    LogCapture log;
    InputFeed& feed = Input::Feed();
    feed.ControllerAxisMove(ControllerAxis::LeftY, -0.5f); // up: Vertical 0.5
    Frames(1);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(log.Count("Email was deactivated"), 1);
    EXPECT_EQ(field.GetText(), "me@example.com") << "the text stays";
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &rect.Object()) << "and so does the selection";

    // Editing starts again with the stick still held at 0.5. Without the once-per-push rule the
    // field would lose focus at once and could not be edited until the stick was let go.
    field.ActivateInputField();
    Frames(3); // still held: nothing more
    EXPECT_TRUE(field.IsFocused());
    EXPECT_EQ(log.Count("was deactivated"), 1);
    feed.ControllerAxisMove(ControllerAxis::LeftY, 0);
    // A frame with the stick centred is needed to arm the next push; without it the move below
    // would look like the same push continuing.
    Frames(1);
    // The opposite direction, since a push either way ends editing.
    feed.ControllerAxisMove(ControllerAxis::LeftY, 0.5f);
    Frames(1);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(log.Count("was deactivated"), 2);
    // Centred before the controller test, so only the B button can be the cause of the third log
    // line.
    feed.ControllerAxisMove(ControllerAxis::LeftY, 0);

    // The controller's B is "Cancel" too (the field itself knows only the Escape key).
    field.ActivateInputField();
    Frames(1);
    feed.ControllerButtonDown(ControllerButton::B);
    // The button is still down during this frame; its release is fed in only afterwards.
    Frames(1);
    feed.ControllerButtonUp(ControllerButton::B);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(log.Count("was deactivated"), 3);
}

TEST_F(FocusTest, DropdownLogsItsSelectionAndLetsGoWhenThePointerLeaves) {
    RectTransform& rect = MakeRect("StateFilter", canvas, At(100, 100, 200, 40));
    rect.Object().AddComponent<UiImage>();
    rect.Object().AddComponent<Dropdown>().AddOptions({"All", "Local"});
    rect.Object().AddComponent<DropdownExtension>();
    Frames(1);
    LogCapture log;
    events.SetSelectedSceneObject(&rect.Object());
    EXPECT_EQ(log.Count("StateFilter was selected"), 1);
    // The dropdown spans 100 to 300 across and 100 to 140 in height, so this point is on it and
    // the later 900, 600 is well outside.
    backend.MoveMouse(150, 120);
    // The pointer has to be seen over the dropdown in one frame before it can leave in the next.
    Frames(1);
    backend.MoveMouse(900, 600);
    Frames(1);
    // Leaving with the pointer clears the selection altogether instead of moving it to another
    // control.
    EXPECT_EQ(events.CurrentSelectedSceneObject(), nullptr);
}

using RendererExtensionsTest = UiTest;

// A corner on the left or bottom edge of the view counts as inside and one on the right or top
// edge as outside. An element at 350, 250 of size 50 reaches exactly to 400, 300, so only its
// lower left corner counts, while one at 100, 100 has all four.
TEST_F(RendererExtensionsTest, CornersOnTheLowerEdgesCountAndOnTheUpperOnesDoNot) {
    // Without a camera a canvas's world units are screen pixels.
    struct Case {
        float x, y, width, height;
        int corners;
        // The sign of the element's pivot height against the view's centre at 200: 150 gives -1,
        // 200 gives 0 and 250 gives 1. The pivot sits at the element's y here. The horizontal
        // position plays no part, so the element beside the view still gives -1.
        int direction;
    };
    // The viewport: 100..400 x 100..300 (centre height 200).
    const std::vector<Case> cases = {
        {150, 150, 50, 50, 4, -1},  // inside, below the centre
        {100, 100, 50, 50, 4, -1},  // on the left and bottom edges: inside
        {350, 250, 50, 50, 1, 1},   // right and top edges are outside
        {150, 280, 50, 50, 2, 1},   // half out at the top
        {150, 175, 50, 400, 2, -1}, // taller than the view, its pivot below the centre
        {150, 200, 50, 400, 2, 0},  // pivot exactly at the centre height
        {500, 150, 50, 50, 0, -1},  // beside it
    };
    SceneObject& canvas = MakeCanvas();
    RectTransform& view = MakeRect("View", canvas, At(100, 100, 300, 200));
    for (const Case& c : cases) {
        RectTransform& element = MakeRect("Element", canvas, At(c.x, c.y, c.width, c.height));
        SceneObject& object = element.Object();
        // The new element goes through a frame before it is measured.
        Frames(1);
        EXPECT_EQ(RendererExtensions::CountCornersVisibleFrom(element, view, nullptr), c.corners) << c.x << "," << c.y;
        // Full visibility is the same as four counted corners, so an element taller than the view
        // can never have it.
        EXPECT_EQ(RendererExtensions::IsFullyVisibleFrom(element, view, nullptr), c.corners == 4);
        EXPECT_EQ(RendererExtensions::VerticalDirectionFrom(element, view, nullptr), c.direction) << c.x << "," << c.y;
        // This test is against the whole screen and not the view, so the element beside the view
        // counts as visible too.
        EXPECT_TRUE(RendererExtensions::IsVisibleFrom(element, nullptr) || c.x >= 1280);
        // Removed at once so that the next case has the canvas to itself; the element must not be
        // used after this.
        scene().DestroyImmediate(object);
    }
}

namespace {
// A list of 10 buttons, 60 units apart, in a 200-unit-high view that shows three.
class ScrollFollowTest : public FocusTest {
protected:
    // The content is 600 high and the view 200, which leaves 400 units to scroll. Position 1 is
    // the top, showing content heights 400 to 600, and 0 is the bottom.
    ScrollFollowTest() {
        RectTransform& viewRect = MakeRect("Scroll View", canvas, At(100, 100, 300, 200));
        viewRect.Object().AddComponent<UiImage>();
        scroll = &viewRect.Object().AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = &MakeRect("Content", viewRect.Object(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 600}});
        scroll->content = content;
        // Item i starts at height 600 - 60 * (i + 1) and is 50 high: item 0 spans 540 to 590, item
        // 2 420 to 470 and item 9 0 to 50. At the top, items 0 to 2 are whole.
        for (int i = 0; i < 10; ++i)
            items.push_back(
                &MakeButton("Item " + std::to_string(i), content->Object(), 10, 600 - 60 * (i + 1), 100, 50));
        follow = &viewRect.Object().AddComponent<ScrollExtension>();
        follow->scrollRect = scroll;
        // The follower keeps its own position, which has to agree with the scroll view at the
        // start.
        follow->verticalPosition = 1;
        Frames(1);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Button*> items;
    ScrollExtension* follow = nullptr;
};
} // namespace

TEST_F(ScrollFollowTest, SelectingAControlBelowTheViewScrollsSmoothlyUntilItIsWhole) {
    // Item 1 spans 480 to 530 and is whole at the top, so selecting it must not start the routine.
    events.SetSelectedSceneObject(&items[1]->Object());
    Frames(2);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "a fully visible control moves nothing";
    EXPECT_FALSE(follow->routine.IsRunning());

    // Item 6 spans 180 to 230. The view's lower edge is at 400 times the position, so the item is
    // whole only from 0.45 downwards.
    events.SetSelectedSceneObject(&items[6]->Object());
    Frames(1);
    ASSERT_TRUE(follow->routine.IsRunning());
    // Each step covers a sixth of the way to the bottom (lerpTime 0.1 at 60 frames):
    // one in the per-frame step that starts it, one in that frame's late steps, then
    // one in each frame's late steps.
    const float sixth = 5.0f / 6;
    // Two steps have been taken by the end of the starting frame, which gives about 0.694; one
    // more gives about 0.579.
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), sixth * sixth, 1e-4);
    Frames(1);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), sixth * sixth * sixth, 1e-4);
    // Four steps leave the position at 0.48 and five at 0.40, so item 6 is whole after a few
    // frames and the routine must end long before these 30 are over.
    Frames(30);
    EXPECT_FALSE(follow->routine.IsRunning());
    RectTransform& item = *items[6]->GetComponent<RectTransform>();
    EXPECT_EQ(RendererExtensions::CountCornersVisibleFrom(item, *scroll->GetComponent<RectTransform>(), nullptr), 4);
    // The routine aims at the bottom but stops on the way once the item is whole; ten more frames
    // show that it does not creep on.
    const float rested = scroll->VerticalNormalizedPosition();
    Frames(10);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), rested);
}

// A value of 0.005 lies inside the dead zone and moves nothing, while a full push of 1 lowers the
// position by 0.1 in one frame, from 1 to 0.9.
TEST_F(ScrollFollowTest, TheSecondAxisNudgesTheViewOnlyOutsideItsDeadZone) {
    struct Case {
        float aux;
        float expected;
    };
    for (Case c : {Case{0.005f, 1.0f}, Case{1.0f, 0.9f}}) {
        // Back to the top with nothing selected, so that the second case does not build on the
        // first.
        scroll->SetVerticalNormalizedPosition(1);
        events.SetSelectedSceneObject(nullptr);
        Frames(1);
        // The right stick's y grows downwards; AuxVertical is its inverse.
        Input::Feed().ControllerAxisMove(ControllerAxis::RightY, -c.aux);
        // Items 0 and 1 are both whole at the top, so the selection alone scrolls nothing and a
        // change can only come from the stick.
        events.SetSelectedSceneObject(&items[c.aux > 0.5f ? 0 : 1]->Object());
        Frames(1);
        // Released right after the one measured frame, or it would still be pushed when the next
        // case begins.
        Input::Feed().ControllerAxisMove(ControllerAxis::RightY, 0);
        EXPECT_NEAR(scroll->VerticalNormalizedPosition(), c.aux > 0.19f ? c.expected : 1.0f, 1e-4) << c.aux;
    }
}

TEST_F(ScrollFollowTest, AControlThatCannotBeWholeEndsTheScrollAtTheEndAndDeactivationClearsIt) {
    // Taller than the view: never fully visible.
    Button& tall = MakeButton("Tall", content->Object(), 150, 0, 100, 590);
    // At 590 units the button can never fit into the 200-unit view, so the routine cannot end by
    // the control becoming whole and has to stop at the end of the range.
    events.SetSelectedSceneObject(&tall.Object());
    Frames(1);
    ASSERT_TRUE(follow->routine.IsRunning());
    // Two seconds at a sixth of the remaining way per step, which brings the position to
    // practically 0.
    Frames(120);
    EXPECT_FALSE(follow->routine.IsRunning()) << "ended at an end of the range";

    events.SetSelectedSceneObject(&items[9]->Object());
    // Both positions go back to the top, the scroll view's and the follower's own copy. Item 9
    // spans 0 to 50 and is out of view there, so a new scroll has to start.
    scroll->SetVerticalNormalizedPosition(1);
    follow->verticalPosition = 1;
    Frames(1);
    ASSERT_TRUE(follow->routine.IsRunning());
    scroll->Object().SetActive(false);
    // Checked without a frame between: deactivating the object ends the routine at once.
    EXPECT_FALSE(follow->routine.IsRunning());
    scroll->Object().SetActive(true);
    // Another item than before, so this is a new selection; item 8 spans 60 to 110 and is also out
    // of view near the top.
    events.SetSelectedSceneObject(&items[8]->Object());
    Frames(1);
    EXPECT_TRUE(follow->routine.IsRunning()) << "not left idle after reactivation";
}

TEST_F(FocusTest, TheSimulationLayerPressesNamedTargetsUntilItRemovesItself) {
    Button& play = JournaledButton("Play");
    Button& other = MakeButton("Other", canvas, 300, 100);
    int otherClicks = 0;
    other.onClick.Add([&] { ++otherClicks; });
    // The layer removes itself in the first frame below, so this reference must not be used after
    // that.
    SimulationLayer& layer = scene().CreateObject("Simulation").AddComponent<SimulationLayer>();
    // Two targets share a name and one has no button, which covers the duplicate and the empty
    // case in the calls below.
    layer.targets = {{"Play", &play}, {"Play", &other}, {"Stop", nullptr}};
    ASSERT_EQ(layer.GetTarget("Play")->button.Get(), &play) << "first match wins";
    EXPECT_EQ(layer.GetTarget("play"), nullptr) << "exact comparison";
    layer.SimulateTarget("Play");
    layer.SimulateTarget("Stop");    // no button: nothing delivered
    layer.SimulateTarget("Missing"); // nothing at all
    Frames(1);                       // the first activation removes the layer at the end of this frame
    Frames(20);
    EXPECT_EQ(scene().CreateObject("Probe").GetComponent<SimulationLayer>(), nullptr);
    // The second target named "Play" is never pressed, because the lookup ends at the first match.
    EXPECT_EQ(otherClicks, 0);

    // The immediate form delivers all five events within the call.
    const std::size_t before = journal->entries.size();
    // Only differences are compared from here on, since the press started by name above may
    // already have added to the journal and the clicks.
    const int clicksBefore = clicks;
    // A static call that needs no layer, which matters because the one above has removed itself.
    // No frame runs before the checks, so the events cannot be spread over time as the back
    // binding's are.
    SimulationLayer::Simulate(play);
    EXPECT_EQ(journal->entries.size() - before, 5u);
    EXPECT_EQ(clicks, clicksBefore + 1);
}
