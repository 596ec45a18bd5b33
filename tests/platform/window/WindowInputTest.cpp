// What a user does in the window reaches the widgets: the mouse, touches, the game
// controller and the keyboard go through SDL's event queue, the widgets' event
// system, which opens lists and edits text itself.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <imgui.h>

#include <vector>

namespace {
// A developer panel: a tinted box and a button counting its clicks.
class PanelProbe : public Component {
public:
    int clicks = 0;
    std::string typed = "start";
    void OnGui() override {
        Gui::SetColor(Color::Red());
        Gui::Box(Rect(20, 20, 300, 200), "Probe");
        Gui::SetColor(Color::White());
        if (Gui::Button(Rect(40, 60, 160, 40), "Press me")) ++clicks;
        typed = Gui::TextField(Rect(40, 120, 200, 30), typed);
    }
};

// A panel noting the size of the font ImGui's controls draw with in its first pass.
class FontProbe : public Component {
public:
    float firstSize = 0;
    void OnGui() override {
        Gui::Button(Rect(40, 60, 160, 40), "Press me");
        if (firstSize == 0) firstSize = ImGui::GetFont()->FontSize;
    }
};
} // namespace

class WindowInputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        events = &scene().CreateObject("EventSystem").AddComponent<EventSystem>();
        canvas = &MakeCanvas();
    }

    Button& MakeButton(const std::string& name, const Rect& rect, int* clicks) {
        MakeImage(name, *canvas, rect, Color::White());
        Button& button = scene().FindObject(name)->AddComponent<Button>();
        button.onClick.Add([clicks] { ++*clicks; });
        return button;
    }

    // A field at 100,400 of 400 x 40 pixels, its label 20 pixels high at the left.
    InputField& MakeField() {
        UiImage& image = MakeImage("Field", *canvas, {100, 400, 400, 40}, Color::White());
        InputField& field = image.Object().AddComponent<InputField>();
        Text& label = MakeLabel("Text", image.Object(), {10, 0, 380, 40}, "", 20);
        label.alignment = TextAnchor::MiddleLeft;
        field.textComponent = Ref<Text>(&label);
        return field;
    }

    // A click as the mouse makes it: moved there, pressed, released a frame later.
    void Click(Vector2 at) {
        backend->WarpPointer(at);
        Frames(2);
        backend->PostMouseButton(0, true);
        Frames(1);
        backend->PostMouseButton(0, false);
        Frames(2);
    }

    void Tap(const std::string& key) {
        backend->PostKey(key, true);
        Frames(1);
        backend->PostKey(key, false);
        Frames(1);
    }

    EventSystem* events = nullptr;
    SceneObject* canvas = nullptr;
};

TEST_F(WindowInputTest, MouseTouchControllerAndKeyboardEachClickAButton) {
    int clicks = 0;
    Button& button = MakeButton("Button", {100, 100, 200, 60}, &clicks);
    Frames(2);

    Click({200, 130});
    EXPECT_EQ(clicks, 1) << "mouse";

    backend->PostTouch(3, {200, 130}, TouchPhase::Began);
    Frames(1);
    backend->PostTouch(3, {200, 130}, TouchPhase::Ended);
    ASSERT_TRUE(FramesUntil([&] { return clicks == 2; }, 10)) << "touch";

    events->SetSelectedSceneObject(&button.Object());
    backend->PostControllerButton(ControllerButton::A, true);
    Frames(1);
    backend->PostControllerButton(ControllerButton::A, false);
    ASSERT_TRUE(FramesUntil([&] { return clicks == 3; }, 10)) << "controller A submits the selection";

    Tap("return");
    ASSERT_TRUE(FramesUntil([&] { return clicks == 4; }, 10)) << "the keyboard's return submits it too";

    Click({600, 500});
    EXPECT_EQ(clicks, 4) << "a click beside the button";
}

TEST_F(WindowInputTest, DropdownListOpensOnAClickAndPicksTheOptionClicked) {
    int clicks = 0;
    MakeButton("Under", {100, 300, 300, 120}, &clicks); // where the list opens
    UiImage& image = MakeImage("Dropdown", *canvas, {100, 440, 300, 40}, Color::White());
    Dropdown& dropdown = image.Object().AddComponent<Dropdown>();
    dropdown.AddOptions({"First", "Second", "Third"});
    std::vector<int> changes;
    dropdown.onValueChanged.Add([&](int index) { changes.push_back(index); });
    Frames(2);

    Click({250, 460});
    ASSERT_TRUE(dropdown.IsExpanded());
    Frames(1);
    Image open = Capture();
    // The list hangs below the control: three rows of 40 pixels, the chosen one marked.
    EXPECT_TRUE(Near(At(open, 390, 340), {255, 255, 255, 255})) << "the list's background";
    EXPECT_FALSE(Near(At(open, 390, 430), {255, 255, 255, 255}, 20)) << "the chosen option is marked";
    EXPECT_GT(CountDifferent(open, {100, 320, 300, 40}, {255, 255, 255, 255}), 20) << "the third row's text";

    Click({250, 380}); // the second row, over the button underneath
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 1);
    EXPECT_EQ(dropdown.CaptionText(), "Second");
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(clicks, 0) << "the list took the click";

    Click({250, 460});
    ASSERT_TRUE(dropdown.IsExpanded());
    Click({900, 600}); // outside the list: it closes, nothing chosen
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 1);
    Click({250, 340});
    EXPECT_EQ(clicks, 1) << "with the list closed the button takes clicks again";
}

TEST_F(WindowInputTest, DropdownListIsDrivenByTheKeyboard) {
    UiImage& image = MakeImage("Dropdown", *canvas, {100, 440, 300, 40}, Color::White());
    Dropdown& dropdown = image.Object().AddComponent<Dropdown>();
    dropdown.AddOptions({"First", "Second", "Third"});
    std::vector<int> changes;
    dropdown.onValueChanged.Add([&](int index) { changes.push_back(index); });
    events->SetSelectedSceneObject(&dropdown.Object());
    backend->WarpPointer({900, 600}); // away from the list, so only the keys act on it
    Frames(2);

    Tap("return");
    ASSERT_TRUE(dropdown.IsExpanded()) << "return opens the list";
    EXPECT_EQ(dropdown.HighlightedIndex(), 0) << "at the current value";
    Tap("down");
    ASSERT_TRUE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.HighlightedIndex(), 1);
    Frames(1);
    Image open = Capture();
    // Rows of 40 pixels below the control: the first (the value) keeps the selected
    // look, the second has the hovered look, the third none.
    EXPECT_TRUE(Near(At(open, 390, 420), {200, 215, 240, 255})) << "the selected option";
    EXPECT_TRUE(Near(At(open, 390, 380), {225, 235, 250, 255})) << "the highlighted option";
    EXPECT_TRUE(Near(At(open, 390, 340), {255, 255, 255, 255})) << "an option neither selected nor highlighted";

    Tap("return");
    EXPECT_FALSE(dropdown.IsExpanded()) << "return chooses and closes";
    EXPECT_EQ(dropdown.Value(), 1);
    EXPECT_EQ(dropdown.CaptionText(), "Second");
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(events->CurrentSelectedSceneObject(), &dropdown.Object()) << "the dropdown stays selected";
    Frames(1);
    Image closed = Capture();
    EXPECT_TRUE(Near(At(closed, 390, 380), At(closed, 900, 300))) << "the list is gone: bare background there";

    // The mouse and the keys share the highlight: the pointer moving over a row moves it.
    Tap("return");
    ASSERT_TRUE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.HighlightedIndex(), 1);
    backend->WarpPointer({250, 340});
    ASSERT_TRUE(FramesUntil([&] { return dropdown.HighlightedIndex() == 2; }, 10))
        << "the third row, under the pointer";
    Tap("up");
    EXPECT_EQ(dropdown.HighlightedIndex(), 1) << "the keys move on from where the pointer left it";
    Tap("escape");
    EXPECT_FALSE(dropdown.IsExpanded()) << "escape closes the list";
    EXPECT_EQ(dropdown.Value(), 1);
    EXPECT_EQ(changes, std::vector<int>{1}) << "nothing chosen";
    EXPECT_EQ(events->CurrentSelectedSceneObject(), &dropdown.Object());
}

TEST_F(WindowInputTest, InputFieldEditsThroughTheTextBoxAndReturnSubmits) {
    InputField& field = MakeField();
    Text& label = *field.textComponent;
    std::vector<std::string> changes, submits, ends;
    field.onValueChanged.Add([&](const std::string& text) { changes.push_back(text); });
    field.onSubmit.Add([&](const std::string& text) { submits.push_back(text); });
    field.onEndEdit.Add([&](const std::string& text) { ends.push_back(text); });
    Frames(2);

    Click({300, 420});
    ASSERT_TRUE(field.IsFocused());
    backend->PostText("h\xC3\xA9llo");
    ASSERT_TRUE(FramesUntil([&] { return field.GetText() == "h\xC3\xA9llo"; }, 20)) << field.GetText();
    EXPECT_FALSE(changes.empty());
    Image editing = Capture();
    EXPECT_GT(CountDifferent(editing, {110, 400, 200, 40}, {255, 255, 255, 255}), 30) << "the typed text is shown";

    Tap("return");
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(submits, std::vector<std::string>{"h\xC3\xA9llo"});
    EXPECT_EQ(ends, std::vector<std::string>{"h\xC3\xA9llo"});
    EXPECT_EQ(label.text, "h\xC3\xA9llo") << "the label shows the text again";

    Click({300, 420});
    ASSERT_TRUE(field.IsFocused());
    backend->PostText("!");
    ASSERT_TRUE(FramesUntil([&] { return field.GetText() == "h\xC3\xA9llo!"; }, 20)) << field.GetText();
    Tap("escape");
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(field.GetText(), "h\xC3\xA9llo!") << "escape keeps the text";
    EXPECT_EQ(submits.size(), 1u);
}

// The field draws its own editing: a held shift with the arrow keys (repeats included)
// selects, and the selection shows in its highlight colour behind the text.
TEST_F(WindowInputTest, InputFieldShowsItsSelectionAndTakesHeldKeys) {
    InputField& field = MakeField();
    Frames(2);
    Click({300, 420});
    ASSERT_TRUE(field.IsFocused());
    backend->PostText("abcdef");
    ASSERT_TRUE(FramesUntil([&] { return field.GetText() == "abcdef"; }, 20));
    auto bluish = [](const Image& screen) {
        int count = 0;
        for (int y = 402; y < 438; ++y)
            for (int x = 110; x < 300; ++x) {
                Rgba p = At(screen, x, y);
                if (p.b > p.r + 40) ++count;
            }
        return count;
    };
    EXPECT_EQ(bluish(Capture()), 0) << "nothing selected yet";

    backend->PostKey("left shift", true);
    Tap("home");
    backend->PostKey("left shift", false);
    Frames(1);
    EXPECT_EQ(field.SelectedText(), "abcdef");
    EXPECT_GT(bluish(Capture()), 200) << "the selection's highlight";

    Tap("end");
    backend->PostKey("backspace", true);
    Frames(1);
    for (int i = 0; i < 2; ++i) backend->PostKey("backspace", true, true);
    Frames(1);
    backend->PostKey("backspace", false);
    Frames(1);
    EXPECT_EQ(field.GetText(), "abc") << "a held key's repeats keep deleting";
    EXPECT_EQ(bluish(Capture()), 0);
}

TEST_F(WindowInputTest, ImmediateGuiButtonClicksFieldTypesAndBoxIsTinted) {
    PanelProbe& probe = scene().CreateObject("Probe").AddComponent<PanelProbe>();
    Frames(2);
    // GUI rectangles count from the top-left; the pointer from the bottom-left.
    Click({120, 720 - 80});
    EXPECT_EQ(probe.clicks, 1);

    Click({140, 720 - 135});
    backend->PostText("!");
    ASSERT_TRUE(FramesUntil([&] { return probe.typed == "start!"; }, 20)) << probe.typed;

    Image screen = Capture();
    // The dark translucent box, tinted red, over the black screen.
    Rgba box = At(screen, 290, 720 - 200);
    EXPECT_GT(box.r, box.g + 10);
    EXPECT_LT(box.g, 4);
    EXPECT_LT(box.b, 4);
}

// The developer panels' fonts are baked for the first frame that has a panel, and not
// at the window's opening: until then ImGui's atlas holds its small built-in font
// alone; the panel's first pass already draws with the 16-pixel DejaVu face.
TEST_F(WindowInputTest, PanelFontsAreBakedForTheFirstFrameWithAPanelAndNotBefore) {
    Frames(3);
    ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.Fonts->Fonts.Size, 1) << "the built-in font alone";
    EXPECT_EQ(io.FontDefault, nullptr);
    FontProbe& probe = scene().CreateObject("FontProbe").AddComponent<FontProbe>();
    Frames(1);
    EXPECT_FLOAT_EQ(probe.firstSize, 16.0f) << "the panel's first pass drew with the DejaVu face";
    ASSERT_NE(io.FontDefault, nullptr);
    EXPECT_FLOAT_EQ(io.FontDefault->FontSize, 16.0f);
    EXPECT_GT(io.Fonts->Fonts.Size, 1);
}
