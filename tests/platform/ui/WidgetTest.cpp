// Dropdowns, sliders, input fields, scroll views and canvas groups.
#include "UiFixture.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

#include <functional>
#include <optional>

// Fixture with one canvas and one event system ready before each test body. Both are references
// bound in the initializer list, which works because the engine and backend belong to the base
// class and are built before it. Tests that want further canvases add them with MakeCanvas, and
// those come after this one in scene order.
class WidgetTest : public UiTest {
protected:
    WidgetTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {}

    // Builds the dropdown without options, so each test adds its own. The label is a child object
    // that mirrors the caption, and each index sent by onValueChanged is appended to changes,
    // which lets a test check both how many events ran and in which order.
    Dropdown& MakeDropdown() {
        RectTransform& rect = MakeRect("Filter", canvas, At(100, 100, 200, 40));
        RectTransform& label = MakeRect("Label", rect.Object(), At(0, 0, 200, 40));
        auto& dropdown = rect.Object().AddComponent<Dropdown>();
        dropdown.captionText = &label.Object().AddComponent<Text>();
        dropdown.onValueChanged.Add([this](int index) { changes.push_back(index); });
        return dropdown;
    }

    SceneObject& canvas;
    EventSystem& events;
    std::vector<int> changes;
};

TEST_F(WidgetTest, DropdownCaptionCanBeSetWithoutAnEvent) {
    Dropdown& dropdown = MakeDropdown();
    dropdown.AddOptions({"All States", "Available", "Downloading", "Downloaded"});
    EXPECT_EQ(dropdown.CaptionText(), "All States") << "adding options shows the selected one";
    dropdown.SetCaptionText("Downloaded");
    EXPECT_EQ(dropdown.CaptionText(), "Downloaded");
    EXPECT_EQ(dropdown.captionText->text, "Downloaded") << "the caption label shows it";
    EXPECT_EQ(dropdown.Value(), 0) << "the selection is untouched";
    EXPECT_TRUE(changes.empty()) << "setting the caption runs no event";
}

TEST_F(WidgetTest, DropdownValueChangesNotifyOnlyWhenAskedAndChanged) {
    Dropdown& dropdown = MakeDropdown();
    dropdown.AddOptions({"a", "b", "c"});
    dropdown.SetValue(2);
    EXPECT_EQ(dropdown.CaptionText(), "c");
    dropdown.SetValue(2);
    // Moving silently to 1 shows the caption follows without an event, and it also makes the next
    // call a real change. SetValue(99) is clamped to 2, which differs from 1, so it notifies with
    // 2. The full trail is 2 (event), 2 (same, none), 1 (silent), 2 (event).
    dropdown.SetValueWithoutNotify(1);
    EXPECT_EQ(dropdown.CaptionText(), "b");
    dropdown.SetValue(99);
    EXPECT_EQ(dropdown.Value(), 2) << "clamped to the last option";
    EXPECT_EQ(changes, (std::vector<int>{2, 2})) << "no event for the same index, none without notify";
}

TEST_F(WidgetTest, ReplacingDropdownOptionsKeepsTheCaption) {
    Dropdown& dropdown = MakeDropdown();
    dropdown.AddOptions({"All Apps", "Alpha"});
    // The caption set by hand differs from the text of the selected option, "All Apps". Replacing
    // the options must therefore leave the caption alone instead of recomputing it from the
    // selection. Clearing them does empty it.
    dropdown.SetCaptionText("Beta");
    dropdown.SetOptions({{"All Apps"}, {"Beta"}, {"Gamma"}});
    EXPECT_EQ(dropdown.CaptionText(), "Beta");
    EXPECT_EQ(dropdown.OptionTexts(), (std::vector<std::string>{"All Apps", "Beta", "Gamma"}));
    EXPECT_EQ(dropdown.FindOption("Beta"), 1);
    // The lookup compares case exactly and gives -1 when nothing matches, so callers have to test
    // for that before using the result as an index.
    EXPECT_EQ(dropdown.FindOption("beta"), -1);
    dropdown.ClearOptions();
    EXPECT_EQ(dropdown.OptionCount(), 0);
    EXPECT_EQ(dropdown.CaptionText(), "");
    EXPECT_TRUE(changes.empty());
}

TEST_F(WidgetTest, DropdownOpensOnClickAndChoosingClosesIt) {
    Dropdown& dropdown = MakeDropdown();
    dropdown.AddOptions({"a", "b"});
    Frames(1);
    // The press names its target object directly, so the test depends on no pointer position.
    // Choose then does two things at once: it closes the list and sends the event for the new
    // index.
    EventSystem::PressNow(dropdown.Object());
    EXPECT_TRUE(dropdown.IsExpanded());
    dropdown.Choose(1);
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(WidgetTest, SliderValueFollowsThePointerAndPlacesItsFill) {
    RectTransform& rect = MakeRect("Time", canvas, At(100, 100, 400, 20));
    rect.Object().AddComponent<UiImage>(); // the track catches the pointer
    // Both anchors sit on the parent's left edge and the width is 0, so the fill starts with no
    // width and the full height of the track. Any width measured below was given to it by the
    // slider.
    RectTransform& fill = MakeRect("Fill", rect.Object(), {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}});
    auto& slider = rect.Object().AddComponent<Slider>();
    slider.fillRect = &fill;
    std::vector<std::string> journal;
    slider.onPointerDown.Add([&] { journal.push_back("down"); });
    slider.onDrag.Add([&] { journal.push_back("drag"); });
    slider.onPointerUp.Add([&] { journal.push_back("up"); });
    std::vector<float> values;
    slider.onValueChanged.Add([&](float v) { values.push_back(v); });

    // The track covers x 100 to 500, so a press at 200 gives (200 - 100) / 400 = 0.25 and a fill
    // 100 wide. Moving to 400 gives 0.75. At 900 the raw result would be 2, which is clamped to 1,
    // even though the pointer has left the track: a drag keeps its slider.
    backend.MoveMouse(200, 110);
    backend.PressMouse();
    Frames(1);
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    EXPECT_FLOAT_EQ(fill.Width(), 100) << "the fill reaches the value";
    backend.MoveMouse(400, 110);
    Frames(1);
    EXPECT_FLOAT_EQ(slider.Value(), 0.75f);
    backend.MoveMouse(900, 110);
    Frames(1);
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f) << "clamped at the end";
    backend.ReleaseMouse();
    Frames(1);
    // The press already sets the value but counts as "down", not as a drag. Each of the two moves
    // adds one "drag", and the release adds none.
    EXPECT_EQ(journal, (std::vector<std::string>{"down", "drag", "drag", "up"}));
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    // The silent setter still has to place the fill, 0.5 of 400 units, while the list of reported
    // values stays at three.
    slider.SetValueWithoutNotify(0.5f);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(fill.Width(), 200);
}

TEST_F(WidgetTest, InputFieldTakesTypedTextWhileEditingAndKeepsItAfter) {
    RectTransform& rect = MakeRect("User", canvas, At(100, 100, 300, 40));
    RectTransform& labelRect = MakeRect("Text", rect.Object(), At(0, 0, 300, 40));
    auto& field = rect.Object().AddComponent<InputField>();
    field.textComponent = &labelRect.Object().AddComponent<Text>();
    std::vector<std::string> ended;
    field.onEndEdit.Add([&](const std::string& text) { ended.push_back(text); });
    Frames(1);
    // Text that arrives while nothing is being edited is dropped, not saved up: the field begins
    // with "anna" once it is selected further down.
    Input::Feed().TextInput("ignored");
    Frames(1);
    EXPECT_EQ(field.GetText(), "") << "typing reaches only a field being edited";
    field.Select();
    EXPECT_TRUE(field.IsFocused()) << "selecting a field starts editing";
    Input::Feed().TextInput("anna@ex");
    Frames(1);
    // The key is held for one frame and removes exactly one character, turning "anna@ex" into
    // "anna@e". It is released before more text is fed.
    Input::Feed().KeyDown("backspace");
    Frames(1);
    Input::Feed().KeyUp("backspace");
    Input::Feed().TextInput("\xC3\xA9"); // e with acute: one character, two bytes
    Frames(1);
    EXPECT_EQ(field.GetText(), "anna@e\xC3\xA9");
    EXPECT_EQ(field.textComponent->text, "anna@e\xC3\xA9");
    field.DeactivateInputField();
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(field.GetText(), "anna@e\xC3\xA9") << "ending the edit keeps the text";
    EXPECT_EQ(ended, std::vector<std::string>{"anna@e\xC3\xA9"});
    // The mask is worked out when DisplayText is called, so it follows the new content type at
    // once. The text has seven characters in eight bytes, because the last one takes two, and
    // seven bullets are expected. The label was written at the last edit and keeps the readable
    // text until the next change.
    field.contentType = InputContentType::Password;
    field.asteriskChar = "\xE2\x80\xA2";
    std::string sevenBullets;
    for (int i = 0; i < 7; ++i) sevenBullets += "\xE2\x80\xA2";
    EXPECT_EQ(field.DisplayText(), sevenBullets) << "one mask character per character, not per byte";
    EXPECT_EQ(field.textComponent->text, "anna@e\xC3\xA9") << "the label follows on the next change";
}

TEST_F(WidgetTest, InputFieldNotEditableIgnoresSelectionAndTyping) {
    RectTransform& rect = MakeRect("Key", canvas, At(100, 100, 300, 40));
    auto& field = rect.Object().AddComponent<InputField>();
    // Two separate locks are tried in turn. A read-only field refuses to start editing when
    // selected and also refuses text inserted from code. It is made writable again before
    // interactable is switched off, so the second refusal can come only from that flag.
    field.readOnly = true;
    Frames(1);
    field.Select();
    EXPECT_FALSE(field.IsFocused());
    field.InsertText("x");
    EXPECT_EQ(field.GetText(), "");
    field.readOnly = false;
    field.SetInteractable(false);
    field.ActivateInputField();
    EXPECT_FALSE(field.IsFocused());
}

TEST_F(WidgetTest, EnterEndsEditingOfASingleLineField) {
    RectTransform& rect = MakeRect("Search", canvas, At(100, 100, 300, 40));
    auto& field = rect.Object().AddComponent<InputField>();
    int submits = 0;
    field.onSubmit.Add([&](const std::string&) { ++submits; });
    Frames(1);
    field.Select();
    // Text and the enter key arrive in the same frame. The text must be applied before the key
    // ends the edit, or "abc" would be lost. Ending the edit clears the focus but not the event
    // system's selection, so the two have to be checked separately.
    Input::Feed().TextInput("abc");
    Input::Feed().KeyDown("return");
    Frames(1);
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(field.GetText(), "abc");
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &field.Object()) << "the selection stays";
}

// Fixture for a view 200 high at screen y 100 to 300 with content 800 high, which leaves 800 - 200
// = 600 units to scroll. Only vertical scrolling is on. The three pointers refer to components
// owned by the scene and are filled in by the constructor.
class ScrollTest : public WidgetTest {
protected:
    ScrollTest() {
        RectTransform& viewRect = MakeRect("Scroll View", canvas, At(100, 100, 300, 200));
        viewRect.Object().AddComponent<UiImage>(); // the view's background catches the pointer
        scroll = &viewRect.Object().AddComponent<ScrollRect>();
        scroll->horizontal = false;
        // The content stretches across the view's width and hangs from its top edge by a pivot at
        // its own top. With an offset of 0 it covers screen y -500 to 300. A growing
        // anchoredPosition.y moves it up and brings lower parts into view.
        content = &MakeRect("Content", viewRect.Object(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 800}});
        scroll->content = content;
        item = &MakeButton("Item", content->Object(), 10, 700, 100, 50);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
};

TEST_F(ScrollTest, NormalizedPositionRunsFromBottomToTop) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "content hangs from the top";
    // The offset is (1 - position) * 600, so 0 gives 600 and 0.25 gives 450. At 600 the content's
    // top is at 300 + 600 = 900 and its bottom at 900 - 800 = 100, the lower edge of the view.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 600);
    EXPECT_FLOAT_EQ(content->ScreenRect().y, 100) << "the content's bottom at the view's bottom";
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.25f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 450);
    scroll->SetVerticalNormalizedPosition(2);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "clamped";
}

TEST_F(ScrollTest, ContentThatFitsTheViewDoesNotMove) {
    // Content 150 high in a view of 200 leaves no distance to scroll, so no position may move it,
    // and the missing range must not turn into a division by zero.
    content->sizeDelta.y = 150;
    for (float value : {0.0f, 0.5f, 1.0f}) {
        scroll->SetVerticalNormalizedPosition(value);
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0) << value;
    }
}

TEST_F(ScrollTest, WheelScrollsAndStopsAtTheEdges) {
    // The pointer has to be over the view, since the wheel goes to what lies under it. Two notches
    // down move 2 * 30 = 60 units. Five notches up would reach -90 and stop at 0, and a hundred
    // down would reach 3000 and stop at 600, which is position 0.
    backend.MoveMouse(200, 200);
    Input::Feed().MouseWheel({0, -2});
    Frames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 60) << "two notches down, 30 units each";
    Input::Feed().MouseWheel({0, 5});
    Frames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0) << "stops at the top";
    Input::Feed().MouseWheel({0, -100});
    Frames(1);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0) << "stops at the bottom";
}

TEST_F(ScrollTest, DraggingMovesTheContentAndCancelsTheClick) {
    int clicks = 0;
    item->onClick.Add([&] { ++clicks; });
    // The item sits at content y 700..750 of 800: on screen 100 + (200 - 800) + 700 = 200.
    Rect itemRect = item->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(itemRect.y, 200);
    // The press lands on the item, which covers x 110 to 210 and y 200 to 250. Moving the pointer
    // up by 80 moves the content by the same 80 units, well inside the 600 available, so no
    // clamping hides an error in the distance.
    backend.MoveMouse(130, 220);
    backend.PressMouse();
    Frames(1);
    backend.MoveMouse(130, 300);
    Frames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 80);
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
    EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(ScrollTest, TheViewportClipsDrawingAndPointerHits) {
    scroll->SetVerticalNormalizedPosition(1);
    auto items = UiDrawList::Collect(scene());
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const UiDrawItem& i) { return i.object == &item->Object(); });
    ASSERT_NE(found, items.end());
    EXPECT_TRUE(found->clipped);
    EXPECT_EQ(found->clipRect, Rect(100, 100, 300, 200));
    // Scroll the item out of view below: nothing takes the pointer there.
    Button& below = MakeButton("Below", canvas, 100, 0, 300, 100);
    int belowClicks = 0, itemClicks = 0;
    below.onClick.Add([&] { ++belowClicks; });
    item->onClick.Add([&] { ++itemClicks; });
    below.Object().SetAsFirstSibling(); // drawn under the scroll view
    content->anchoredPosition.y = -150; // item now at y 50..100, under the view
    backend.MoveMouse(130, 70);
    backend.PressMouse();
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(itemClicks, 0);
    EXPECT_EQ(belowClicks, 1);
}

TEST_F(WidgetTest, CanvasGroupsFadeAndLockTheirSubtree) {
    RectTransform& panelRect = MakeRect("Panel", canvas, At(0, 0, 600, 400));
    auto& outer = panelRect.Object().AddComponent<CanvasGroup>();
    RectTransform& innerRect = MakeRect("Inner", panelRect.Object(), At(0, 0, 600, 400));
    auto& inner = innerRect.Object().AddComponent<CanvasGroup>();
    Button& button = MakeButton("Ok", innerRect.Object(), 10, 10);
    // Alphas of nested groups multiply: 0.5 * 0.5 = 0.25. When the inner group ignores its
    // parents, only its own 0.5 is left. The list has a single entry because panels with nothing
    // but a group draw nothing.
    outer.alpha = 0.5f;
    inner.alpha = 0.5f;
    auto items = UiDrawList::Collect(scene());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].color.a, 0.25f);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(button.Object()), 0.25f);
    inner.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(button.Object()), 0.5f);
    inner.ignoreParentGroups = false;
    outer.interactable = false;
    EXPECT_FALSE(button.IsInteractable());
    EXPECT_EQ(button.CurrentState(), SelectionState::Disabled);
    outer.interactable = true;
    outer.blocksRaycasts = false;
    // The pointer is well inside the button, which covers x 10 to 110 and y 10 to 50. The outer
    // group is interactable again by now, so only its raycast flag can keep the hover away.
    backend.MoveMouse(20, 20);
    Frames(1);
    EXPECT_FALSE(button.IsHovered()) << "a group that does not block raycasts lets the pointer through";
}

TEST_F(WidgetTest, AFadedOutMenuIsLeftOutOfTheDrawListUnlessItStillTakesThePointer) {
    // Collects a new list on each call, so it sees the flags as they are at that moment. It
    // returns a copy of the entry, since the list it was found in is gone when the lambda returns.
    auto drawn = [this](const SceneObject& object) -> std::optional<UiDrawItem> {
        std::vector<UiDrawItem> items = UiDrawList::Collect(scene());
        auto found = std::find_if(items.begin(), items.end(), [&](const UiDrawItem& i) { return i.object == &object; });
        if (found == items.end()) return std::nullopt;
        return *found;
    };
    RectTransform& menuRect = MakeRect("Menu", canvas, At(0, 0, 600, 400));
    auto& menu = menuRect.Object().AddComponent<CanvasGroup>();
    Button& hidden = MakeButton("Hidden", menuRect.Object(), 10, 10);
    RectTransform& shieldRect = MakeRect("Shield", canvas, At(600, 0, 600, 400));
    auto& shield = shieldRect.Object().AddComponent<CanvasGroup>();
    Button& catcher = MakeButton("Catcher", shieldRect.Object(), 10, 10);
    // An element may be left out only when its alpha is zero and it takes no pointer either. The
    // menu meets both conditions. The shield meets just the first, so its button must stay in the
    // list to go on catching clicks.
    menu.alpha = 0;
    menu.blocksRaycasts = false;
    shield.alpha = 0;

    EXPECT_FALSE(drawn(hidden.Object())) << "neither seen nor hit";
    std::optional<UiDrawItem> transparent = drawn(catcher.Object());
    ASSERT_TRUE(transparent) << "transparent but still taking the pointer";
    EXPECT_FLOAT_EQ(transparent->color.a, 0);
    EXPECT_TRUE(transparent->raycastable);
    int caught = 0;
    catcher.onClick.Add([&] { ++caught; });
    // The shield starts at x 600 and its button at 610, so this point is inside the fully
    // transparent button.
    ClickAt(620, 20);
    EXPECT_EQ(caught, 1);

    menu.alpha = 0.01f;
    std::optional<UiDrawItem> faint = drawn(hidden.Object());
    ASSERT_TRUE(faint) << "barely visible is still visible";
    EXPECT_FALSE(faint->raycastable);
    menu.alpha = 0;
    // Turning raycasts back on is enough to bring the button back at alpha 0, as with the shield
    // above.
    menu.blocksRaycasts = true;
    EXPECT_TRUE(drawn(hidden.Object()));
    menu.blocksRaycasts = false;
    menu.SetEnabled(false);
    EXPECT_TRUE(drawn(hidden.Object())) << "a disabled group fades nothing";
}

TEST_F(WidgetTest, RootCanvasesDrawBySortingOrderThenInSceneOrder) {
    SceneObject& top = MakeCanvas("Top");
    SceneObject& second = MakeCanvas("Second");
    SceneObject& under = MakeCanvas("Under");
    SceneObject& alsoTop = MakeCanvas("AlsoTop");
    top.GetComponent<Canvas>()->sortingOrder = 5;
    alsoTop.GetComponent<Canvas>()->sortingOrder = 5;
    under.GetComponent<Canvas>()->sortingOrder = -1;
    for (SceneObject* each : {&canvas, &top, &second, &under, &alsoTop}) MakeButton(each->name + "Button", *each, 0, 0);
    std::vector<std::string> drawn;
    for (Canvas* root : Canvas::RootCanvases(scene())) drawn.push_back(root->Object().name);
    EXPECT_EQ(drawn, (std::vector<std::string>{"Under", "Canvas", "Second", "Top", "AlsoTop"}));
    drawn.clear();
    for (const UiDrawItem& item : UiDrawList::Collect(scene())) drawn.push_back(item.object->name);
    EXPECT_EQ(drawn,
              (std::vector<std::string>{"UnderButton", "CanvasButton", "SecondButton", "TopButton", "AlsoTopButton"}));
}

TEST_F(WidgetTest, AGroupThatIgnoresItsParentsIsDrawnInsideAFadedOutMenu) {
    RectTransform& menuRect = MakeRect("Menu", canvas, At(0, 0, 600, 400));
    auto& menu = menuRect.Object().AddComponent<CanvasGroup>();
    menu.alpha = 0;
    menu.blocksRaycasts = false;
    RectTransform& badgeRect = MakeRect("Badge", menuRect.Object(), At(0, 0, 300, 200));
    auto& badge = badgeRect.Object().AddComponent<CanvasGroup>();
    badge.ignoreParentGroups = true;
    Button& inside = MakeButton("Inside", badgeRect.Object(), 10, 10);
    auto items = UiDrawList::Collect(scene());
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const UiDrawItem& i) { return i.object == &inside.Object(); });
    ASSERT_NE(found, items.end());
    EXPECT_FLOAT_EQ(found->color.a, 1);
    EXPECT_TRUE(found->raycastable);
    badge.SetEnabled(false);
    items = UiDrawList::Collect(scene());
    EXPECT_TRUE(
        std::none_of(items.begin(), items.end(), [&](const UiDrawItem& i) { return i.object == &inside.Object(); }));
}

// The list knows the groups above each object from its walk; a control's drawn state
// must be the one it reports itself, however its groups are set up.
TEST_F(WidgetTest, AControlsDrawnStateIsTheStateItReports) {
    SceneObject& holder = scene().CreateObject("Holder");
    auto& above = holder.AddComponent<CanvasGroup>();
    SceneObject& inner = MakeCanvas("Inner");
    inner.SetParent(&holder);
    RectTransform& panelRect = MakeRect("Panel", inner, At(0, 0, 600, 400));
    auto& outer = panelRect.Object().AddComponent<CanvasGroup>();
    RectTransform& boxRect = MakeRect("Box", panelRect.Object(), At(0, 0, 600, 400));
    auto& first = boxRect.Object().AddComponent<CanvasGroup>();
    auto& second = boxRect.Object().AddComponent<CanvasGroup>();
    Button& own = MakeButton("Own", boxRect.Object(), 10, 10);
    Button& apart = MakeButton("Apart", boxRect.Object(), 200, 10);
    RectTransform& apartLook = MakeRect("Look", apart.Object(), At(0, 0, 100, 40));
    apart.targetGraphic = &apartLook.Object().AddComponent<UiImage>();

    struct Case {
        const char* what;
        std::function<void()> setUp;
        SelectionState expected;
    };
    const std::vector<Case> cases = {
        {"no group locks", [] {}, SelectionState::Normal},
        {"a group above the canvas locks", [&] { above.interactable = false; }, SelectionState::Disabled},
        {"a group in between locks", [&] { outer.interactable = false; }, SelectionState::Disabled},
        {"a group that ignores its parents frees it",
         [&] { outer.interactable = false, first.ignoreParentGroups = true; }, SelectionState::Normal},
        {"a later group on the same object still locks after one that ignores its parents",
         [&] { first.ignoreParentGroups = true, second.interactable = false; }, SelectionState::Normal},
        {"an earlier locking group on the same object wins",
         [&] { first.interactable = false, second.ignoreParentGroups = true; }, SelectionState::Disabled},
        {"a disabled group neither locks nor frees",
         [&] { outer.interactable = false, first.ignoreParentGroups = true, first.SetEnabled(false); },
         SelectionState::Disabled},
        {"its own flag", [&] { own.interactable = false, apart.interactable = false; }, SelectionState::Disabled},
    };
    for (const Case& test : cases) {
        for (CanvasGroup* group : {&above, &outer, &first, &second}) {
            group->interactable = true;
            group->ignoreParentGroups = false;
            group->SetEnabled(true);
        }
        own.interactable = apart.interactable = true;
        test.setUp();
        auto items = UiDrawList::Collect(scene());
        for (Button* button : {&own, &apart}) {
            auto item = std::find_if(items.begin(), items.end(),
                                     [&](const UiDrawItem& i) { return i.control == button; });
            ASSERT_NE(item, items.end()) << test.what;
            EXPECT_EQ(button->CurrentState(), test.expected) << test.what << ", " << button->Object().name;
            EXPECT_EQ(item->state, test.expected) << test.what << ", " << button->Object().name;
        }
    }
}

// Elements neither turned nor scaled take a shorter way to their matrix and screen
// rectangle: under any parent it must give what the full product gives.
TEST_F(WidgetTest, AnUnturnedElementIsPlacedAsTheFullProductPlacesIt) {
    struct Case {
        const char* what;
        Quaternion rotation;
        Vector3 scale;
    };
    const std::vector<Case> parents = {
        {"plain", Quaternion::Identity(), {1, 1, 1}},        {"scaled", Quaternion::Identity(), {1.5f, 0.75f, 1}},
        {"mirrored", Quaternion::Identity(), {-1, 1, 1}},    {"turned", Quaternion::Euler(0, 0, 30), {1, 1, 1}},
        {"tilted", Quaternion::Euler(20, 10, 0), {2, 2, 2}},
    };
    for (const Case& parent : parents) {
        RectTransform& panel = MakeRect(std::string("Panel ") + parent.what, canvas, At(300, 200, 400, 300));
        panel.SetLocalRotation(parent.rotation);
        panel.SetLocalScale(parent.scale);
        Button& button = MakeButton("Button", panel.Object(), 30, 40, 120, 50);
        auto& rect = *button.GetComponent<RectTransform>();
        Matrix4x4 parentWorld = panel.LocalToWorldMatrix();
        Vector2 pivot;
        rect.RectIn(panel.GetRect(), &pivot);
        Matrix4x4 full = parentWorld * Matrix4x4::TRS(Vector3(pivot, 0), Quaternion::Identity(), Vector3(1, 1, 1));
        Matrix4x4 placed = rect.WorldUnder(parentWorld, pivot);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(placed.m[static_cast<std::size_t>(i)], full.m[static_cast<std::size_t>(i)]) << parent.what;
        auto items = UiDrawList::Collect(scene());
        auto item = std::find_if(items.begin(), items.end(), [&](const UiDrawItem& i) { return i.control == &button; });
        ASSERT_NE(item, items.end()) << parent.what;
        Rect expected = rect.ScreenRect();
        EXPECT_NEAR(item->screenRect.x, expected.x, 1e-3f) << parent.what;
        EXPECT_NEAR(item->screenRect.y, expected.y, 1e-3f) << parent.what;
        EXPECT_NEAR(item->screenRect.width, expected.width, 1e-3f) << parent.what;
        EXPECT_NEAR(item->screenRect.height, expected.height, 1e-3f) << parent.what;
        scene().DestroyImmediate(panel.Object());
    }
}
