// The window draws a 3D scene and widgets over it: checked on the screenshot the
// program itself writes.
#include "tests/platform/window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace {
// These two must match the colours given to the panel image and to the button's highlight in
// BuildScene, since the ink counts treat every other colour as something drawn on top.
const Rgba kPanelGrey{230, 230, 230, 255};
const Rgba kHoverOrange{255, 140, 26, 255};

// A 2 x 2 picture, rows top to bottom: blue, yellow / green, magenta.
Image Checker() {
    Image image;
    image.width = image.height = 2;
    image.pixels = {0, 0, 255, 255, 255, 255, 0, 255, 0, 255, 0, 255, 255, 0, 255, 255};
    return image;
}

// Moves each side out by `by`, so width and height grow by twice that: {60, 270, 260, 40} grown by
// 6 is {54, 264, 272, 52}.
Rect Grown(const Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// The pixels of the ring between the rectangle and the rectangle grown by `by`.
int CountDifferentAround(const Image& image, const Rect& r, float by, Rgba base) {
    // The larger rectangle contains the smaller one, so the difference of the two counts is what
    // lies in the ring. It is meaningful only where the ring should be plain `base`: the two
    // labels are 15 apart, so a ring of 6 doesn't reach the other one.
    return WindowTest::CountDifferent(image, Grown(r, by), base) - WindowTest::CountDifferent(image, r, base);
}
} // namespace

// Adds one shared scene to the window fixture, with constants that say where its widgets are. A
// test that wants the scene calls BuildScene first, as the pointers are null until then; the other
// tests build their own canvas and use at most the constants.
class WindowSceneTest : public WindowTest {
protected:
    void BuildScene() {
        SceneObject& eye = scene().CreateObject("Main Camera");
        eye.tag = "MainCamera";
        eye.AddComponent<Transform>(Vector3(0, 0, -10));
        camera = &eye.AddComponent<Camera>();
        // Shows on the screen as {26, 26, 38}: 0.1 * 255 = 25.5 and 0.15 * 255 = 38.25, rounded.
        camera->backgroundColor = Color(0.1f, 0.1f, 0.15f);

        MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Cube");
        cubeTransform = cube.GetComponent<Transform>();
        cubeTransform->SetLocalPosition({-3, 1.5f, 0});
        cubeTransform->SetLocalEulerAngles({20, 30, 0});
        cubeTransform->SetLocalScale({2, 2, 2});
        cube.material->SetColor(Color::Red());

        MeshRenderer& quad = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Quad, "Quad");
        quadTransform = quad.GetComponent<Transform>();
        quadTransform->SetLocalPosition({3, 1.5f, 0});
        quadTransform->SetLocalScale({3, 3, 1});
        auto texture = Texture::FromImage(Checker());
        // Without point filtering the four texels would blend into each other. With it each fills
        // a flat quarter of the quad, so a probe in a quarter's middle reads one pure colour.
        texture->filterMode = FilterMode::Point;
        quad.material->SetMainTexture(texture);

        scene().CreateObject("EventSystem").AddComponent<EventSystem>();
        SceneObject& canvas = MakeCanvas();
        SceneObject& panel = MakeImage("Panel", canvas, kPanelRect, Color::FromBytes(230, 230, 230)).Object();
        regular = &MakeLabel("Regular", panel, kRegularRect, "Label text", 24);
        bold = &MakeLabel("Bold", panel, kBoldRect, "<b>Label text</b>", 24);

        // The image is white so that the tint of the button's state shows unchanged: white at rest
        // and the highlight colour under the pointer.
        UiImage& buttonImage = MakeImage("Button", panel, kButtonRect, Color::White());
        button = &buttonImage.Object().AddComponent<Button>();
        button->colors.highlightedColor = Color::FromBytes(255, 140, 26);
        // Rectangles are given relative to the parent. This one is centred in the 200 x 50 button:
        // 60 + 40 = 100 and 12 + 13 = 25.
        Text& caption = MakeLabel("Caption", buttonImage.Object(), {60, 12, 80, 26}, "Go", 18);
        caption.alignment = TextAnchor::MiddleCenter;

        UiImage& dropdownImage = MakeImage("Dropdown", panel, kDropdownRect, Color::White());
        dropdown = &dropdownImage.Object().AddComponent<Dropdown>();
        // The label starts empty and is handed to the dropdown before the options are added. The
        // text it shows later is therefore the dropdown's doing, not this call's.
        dropdown->captionText = Ref<Text>(&MakeLabel("Choice", dropdownImage.Object(), {10, 0, 150, 40}, "", 20));
        dropdown->captionText->alignment = TextAnchor::MiddleLeft;
        dropdown->AddOptions({"First", "Second", "Third"});

        RectTransform& sliderRect = MakeRect("Slider", panel, kSliderArea);
        MakeImage("Background", sliderRect.Object(), {0, 0, kSliderArea.width, kSliderArea.height}, Color::Grey());
        // The fill has no width of its own: both anchors sit at the left edge over the full height
        // and the size is zero. What shows of it comes from the slider, which gets it as
        // `fillRect`.
        RectTransform& fill = *MakeImage("Fill", sliderRect.Object(), {}, Color::Green()).GetRectTransform();
        fill.anchorMin = {0, 0};
        fill.anchorMax = {0, 1};
        fill.sizeDelta = {0, 0};
        RectTransform& handle = *MakeImage("Handle", sliderRect.Object(), {}, Color::Black()).GetRectTransform();
        // The pivot in the middle centres the 12 wide handle on the slider's value instead of
        // placing it to one side.
        handle.pivot = {0.5f, 0.5f};
        handle.sizeDelta = {12, 0};
        handle.anchorMin = {0, 0};
        handle.anchorMax = {0, 1};
        slider = &sliderRect.Object().AddComponent<Slider>();
        slider->fillRect = Ref<RectTransform>(&fill);
        slider->handleRect = Ref<RectTransform>(&handle);
        slider->targetGraphic = Ref<Graphic>(handle.Object().GetComponent<UiImage>());
        // Set last, when the slider already knows the fill and the handle it has to place.
        slider->SetValue(0.5f);
    }

    // Where a point on a mesh lands on the screen.
    Vector2 OnScreen(Transform& transform, Vector3 local) {
        // Goes from the mesh's own space to the world and then to the screen, so the probes follow
        // the mesh's position, turn and scale without repeating them.
        return camera->WorldToScreenPoint(transform.TransformPoint(local)).XY();
    }

    // Turns a rectangle relative to the panel into screen pixels, which holds for direct children
    // of the panel only. The button at {320, 220} becomes {360, 260}.
    static Rect OnPanel(const Rect& r) { return {kPanelRect.x + r.x, kPanelRect.y + r.y, r.width, r.height}; }

    static constexpr Rect kPanelRect{40, 40, 600, 300};
    static constexpr Rect kRegularRect{20, 230, 260, 40};
    static constexpr Rect kBoldRect{20, 175, 260, 40};
    static constexpr Rect kButtonRect{320, 220, 200, 50};
    static constexpr Rect kDropdownRect{320, 150, 200, 40};
    static constexpr Rect kSliderArea{20, 50, 400, 30};

    // Set by BuildScene for the tests to reach; the objects themselves belong to the scene.
    Camera* camera = nullptr;
    Transform* cubeTransform = nullptr;
    Transform* quadTransform = nullptr;
    Text* regular = nullptr;
    Text* bold = nullptr;
    Button* button = nullptr;
    Dropdown* dropdown = nullptr;
    Slider* slider = nullptr;
};

// Two pictures are compared, one before the pointer reaches the button and one after, so the
// highlight is shown to come from the pointer. The other widgets are checked on the second picture
// alone.
TEST_F(WindowSceneTest, DrawsTheCameraAndTheWidgetsOverIt) {
    BuildScene();
    Frames(2);
    Rect buttonOnScreen = OnPanel(kButtonRect);
    // This is (368, 268), while the caption's rectangle begins at x 420, so the probe reads the
    // button's face and no letter.
    Vector2 corner(buttonOnScreen.x + 8, buttonOnScreen.y + 8); // inside the button, away from its caption
    Image before = Capture();
    EXPECT_TRUE(Near(At(before, static_cast<int>(corner.x), static_cast<int>(corner.y)), {255, 255, 255, 255}))
        << "the button before the pointer came";

    // Moving the pointer takes effect only as frames handle the event, so the test waits for the
    // hover state before it takes the second picture.
    backend->WarpPointer(buttonOnScreen.Center());
    ASSERT_TRUE(FramesUntil([&] { return button->IsHovered(); })) << "the pointer never reached the button";
    Image screen = Capture();
    ASSERT_EQ(screen.width, 1280);
    ASSERT_EQ(screen.height, 720);

    // 3D: the unlit cube in its own colour at its centre, the quad's texture the right way up.
    Vector2 cubeCentre = OnScreen(*cubeTransform, {0, 0, 0});
    EXPECT_TRUE(Near(At(screen, static_cast<int>(cubeCentre.x), static_cast<int>(cubeCentre.y)), {255, 0, 0, 255}))
        << "cube centre";
    struct Quarter {
        Vector3 local;
        Rgba colour;
        const char* name;
    };
    // The positions are the middles of the quad's quarters in its own space, which runs from -0.5
    // to 0.5. A texture turned upside down would swap blue with green and yellow with magenta.
    for (const Quarter& q : {Quarter{{-0.25f, 0.25f, 0}, {0, 0, 255, 255}, "top left"},
                             Quarter{{0.25f, 0.25f, 0}, {255, 255, 0, 255}, "top right"},
                             Quarter{{-0.25f, -0.25f, 0}, {0, 255, 0, 255}, "bottom left"},
                             Quarter{{0.25f, -0.25f, 0}, {255, 0, 255, 255}, "bottom right"}}) {
        Vector2 p = OnScreen(*quadTransform, q.local);
        EXPECT_TRUE(Near(At(screen, static_cast<int>(p.x), static_cast<int>(p.y)), q.colour)) << "quad " << q.name;
    }
    // The point is outside the panel, which ends at x 640 and y 340.
    EXPECT_TRUE(Near(At(screen, 700, 650), {26, 26, 38, 255})) << "the camera's background";

    // Text: ink inside each label's rectangle, none around it; the bold face inks more.
    Rect regularOnScreen = OnPanel(kRegularRect), boldOnScreen = OnPanel(kBoldRect);
    int regularInk = CountDifferent(screen, regularOnScreen, kPanelGrey);
    int boldInk = CountDifferent(screen, boldOnScreen, kPanelGrey);
    EXPECT_GT(regularInk, 150);
    // Asks for more than a fifth of extra ink, in whole numbers: a regular count of 200 needs a
    // bold count above 240. A bold label drawn with the regular face would give about the same
    // count.
    EXPECT_GT(boldInk, regularInk * 6 / 5) << "the bold label should use the bold face";
    EXPECT_EQ(CountDifferentAround(screen, regularOnScreen, 6, kPanelGrey), 0);
    EXPECT_EQ(CountDifferentAround(screen, boldOnScreen, 6, kPanelGrey), 0);

    // The hovered button shows its highlight tint; its caption is drawn on it.
    EXPECT_TRUE(Near(At(screen, static_cast<int>(corner.x), static_cast<int>(corner.y)), kHoverOrange));
    // The same offsets and size as the caption's rectangle. The button is hovered by now, so the
    // colour to compare with is the orange and no longer white.
    EXPECT_GT(CountDifferent(screen, OnPanel({kButtonRect.x + 60, kButtonRect.y + 12, 80, 26}), kHoverOrange), 20);

    // The dropdown shows its first option; the slider's fill reaches half way.
    Rect dropdownOnScreen = OnPanel(kDropdownRect);
    EXPECT_EQ(dropdown->CaptionText(), "First");
    EXPECT_GT(CountDifferent(screen, dropdownOnScreen, {255, 255, 255, 255}), 40);
    Rect sliderOnScreen = OnPanel(kSliderArea);
    // The slider covers x 60 to 460 on the screen, so at a value of 0.5 the fill should end at
    // 260. The probes at 160, 360 and 260 read the fill, the bare background and the handle.
    int y = static_cast<int>(sliderOnScreen.Center().y);
    EXPECT_TRUE(
        Near(At(screen, static_cast<int>(sliderOnScreen.x + sliderOnScreen.width * 0.25f), y), {0, 255, 0, 255}));
    EXPECT_TRUE(
        Near(At(screen, static_cast<int>(sliderOnScreen.x + sliderOnScreen.width * 0.75f), y), {128, 128, 128, 255}));
    EXPECT_TRUE(Near(At(screen, static_cast<int>(sliderOnScreen.Center().x), y), {0, 0, 0, 255})) << "the handle";
}

// Each state of a control shows its own tint.
TEST_F(WindowSceneTest, ControlsShowTheTintOfTheirState) {
    EventSystem& events = scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    SceneObject& canvas = MakeCanvas();
    struct Look {
        const char* name;
        Rect rect;
        Color tint;
    };
    // The order matters: the code below picks colours and buttons by index, with 1 hovered, 2
    // pressed, 3 selected and 4 disabled.
    const Look looks[] = {
        {"Normal", {100, 500, 150, 60}, Color::FromBytes(250, 250, 250)},
        {"Hovered", {300, 500, 150, 60}, Color::FromBytes(255, 140, 26)},
        {"Pressed", {500, 500, 150, 60}, Color::FromBytes(40, 80, 250)},
        {"Selected", {700, 500, 150, 60}, Color::FromBytes(30, 200, 60)},
        {"Disabled", {900, 500, 150, 60}, Color::FromBytes(120, 120, 120)},
    };
    std::vector<Button*> buttons;
    for (const Look& look : looks) {
        // Each button gets the same five colours, so any difference between them on the screen
        // comes from their state alone.
        Button& button = MakeImage(look.name, canvas, look.rect, Color::White()).Object().AddComponent<Button>();
        button.colors.normalColor = Color::FromBytes(250, 250, 250);
        button.colors.highlightedColor = looks[1].tint;
        button.colors.pressedColor = looks[2].tint;
        button.colors.selectedColor = looks[3].tint;
        button.colors.disabledColor = looks[4].tint;
        buttons.push_back(&button);
    }
    buttons[4]->SetInteractable(false);
    // Selected directly, without a click. The selected look is read from the first picture, taken
    // before any mouse button goes down, so the later press can't disturb it.
    events.SetSelectedSceneObject(&buttons[3]->Object());
    Frames(2);

    backend->WarpPointer(looks[1].rect.Center());
    ASSERT_TRUE(FramesUntil([&] { return buttons[1]->IsHovered(); }));
    Image hovering = Capture();
    backend->WarpPointer(looks[2].rect.Center());
    ASSERT_TRUE(FramesUntil([&] { return buttons[2]->IsHovered(); }));
    // The press is posted only after the button reports the hover, and the picture is taken while
    // the mouse button is still down, since the pressed tint lasts no longer than that.
    backend->PostMouseButton(0, true);
    ASSERT_TRUE(FramesUntil([&] { return buttons[2]->IsPressed(); }));
    Image pressing = Capture();
    // Released, with frames to handle it, so that the press doesn't stay open once the picture is
    // taken.
    backend->PostMouseButton(0, false);
    Frames(2);

    // The half added before the cast rounds to the nearest byte. A tint of 250 / 255 may come back
    // as slightly less than 250, and the cast alone would cut that to 249.
    auto colour = [](Color c) {
        return Rgba{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                    static_cast<int>(c.b * 255 + 0.5f), 255};
    };
    // Index 2 is left out because that button is not pressed yet in this picture; it is checked on
    // the second one.
    for (int i : {0, 1, 3, 4}) {
        Vector2 p = looks[i].rect.Center();
        EXPECT_TRUE(Near(At(hovering, static_cast<int>(p.x), static_cast<int>(p.y)), colour(looks[i].tint)))
            << looks[i].name;
    }
    Vector2 p = looks[2].rect.Center();
    EXPECT_TRUE(Near(At(pressing, static_cast<int>(p.x), static_cast<int>(p.y)), colour(looks[2].tint))) << "Pressed";
    Vector2 h = looks[1].rect.Center();
    EXPECT_TRUE(Near(At(pressing, static_cast<int>(h.x), static_cast<int>(h.y)), colour(looks[0].tint)))
        << "the first button lost its highlight when the pointer left";
}

// A scroll view shows its content only inside its viewport, and the wheel moves it.
TEST_F(WindowSceneTest, ScrollViewClipsItsContentAndTheWheelScrollsIt) {
    scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    SceneObject& canvas = MakeCanvas();
    UiImage& viewport = MakeImage("Viewport", canvas, {400, 200, 300, 200}, Color::FromBytes(20, 20, 20));
    // The content is 600 high and starts 400 below the viewport's bottom, so its top meets the
    // viewport's top: -400 + 600 = 200. On the screen the red band then fills y 200 to 400,
    // exactly the viewport, and the green one lies below it from 0 to 200.
    RectTransform& content = MakeRect("Content", viewport.Object(), {0, -400, 300, 600});
    // Three bands, top to bottom: red, green, blue, 200 each.
    MakeImage("Red", content.Object(), {0, 400, 300, 200}, Color::Red());
    MakeImage("Green", content.Object(), {0, 200, 300, 200}, Color::Green());
    MakeImage("Blue", content.Object(), {0, 0, 300, 200}, Color::Blue());
    ScrollRect& scroll = viewport.Object().AddComponent<ScrollRect>();
    scroll.content = Ref<RectTransform>(&content);
    scroll.horizontal = false;
    // Four notches at 50 each make 200, the height of one band, so the scroll below replaces red
    // with green.
    scroll.scrollSensitivity = 50;
    Frames(2);

    Image top = Capture();
    EXPECT_TRUE(Near(At(top, 550, 300), {255, 0, 0, 255})) << "the top band in the view";
    EXPECT_TRUE(Near(At(top, 550, 150), {0, 0, 0, 255})) << "the green band below the view is clipped";
    EXPECT_TRUE(Near(At(top, 550, 10), {0, 0, 0, 255})) << "the blue band below the view is clipped";

    // The pointer has to be over the view, and the frames let the window notice it, before the
    // wheel is turned.
    backend->WarpPointer({550, 300});
    Frames(2);
    backend->PostMouseWheel({0, -4}); // four notches towards the user: content moves up 200
    // Waits for 150 of the 200 units, which is enough for both probes. With the content at -250
    // the green band covers y 150 to 350, including 300, and the red one 350 to 550, including
    // 450.
    ASSERT_TRUE(FramesUntil([&] { return content.anchoredPosition.y > -400 + 150; }, 20))
        << "content at " << content.anchoredPosition.y;
    Image scrolled = Capture();
    EXPECT_TRUE(Near(At(scrolled, 550, 300), {0, 255, 0, 255})) << "the middle band scrolled into the view";
    EXPECT_TRUE(Near(At(scrolled, 550, 450), {0, 0, 0, 255})) << "the red band above the view is clipped";
}

// A label keeps its laid-out picture while its lines stay the same; new text, or the
// same text again after another, must show at once.
TEST_F(WindowSceneTest, ALabelShowsItsTextAsItChanges) {
    SceneObject& canvas = MakeCanvas();
    MakeImage("Panel", canvas, kPanelRect, Color::FromBytes(230, 230, 230));
    // Made after the panel so that it is drawn over it. Both sit on the canvas itself, so the
    // label's rectangle is converted to screen coordinates first.
    Text& label = MakeLabel("Label", canvas, OnPanel(kRegularRect), "i", 24);
    Rect area = OnPanel(kRegularRect);
    Frames(2);
    int narrow = CountDifferent(Capture(), area, kPanelGrey);
    label.text = "WWWWWWWW";
    // A single frame is all the label gets: a picture kept from the old text would fail the count
    // that follows.
    Frames(1);
    int wide = CountDifferent(Capture(), area, kPanelGrey);
    EXPECT_GT(wide, narrow * 4) << "the new text is drawn";
    label.text = "i";
    Frames(1);
    // Exact equality is asked for: the same text in the same place must give the same pixels, with
    // nothing left from the wide text.
    EXPECT_EQ(CountDifferent(Capture(), area, kPanelGrey), narrow) << "the first text again, as it was";
}
