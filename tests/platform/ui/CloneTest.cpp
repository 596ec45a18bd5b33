// A cloned widget tree refers to its own parts, not to the template's.
#include "UiFixture.h"

#include "platform/ui/Dropdown.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

// Clones widget trees and single buttons under the same canvas, then compares the copy with the
// template it came from. References held in widget fields must point at the copy's own children
// when their targets were inside the cloned tree, and keep their old target when it was outside.
// Click actions are carried over but grow separately afterwards, and hover and press state is left
// behind.
TEST_F(UiTest, CloneOfAWidgetTreeKeepsItsOwnReferences) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& tileRect = MakeRect("Tile", canvas, At(0, 0, 200, 100));
    SceneObject& tile = tileRect.Object();
    RectTransform& backgroundRect = MakeRect("Background", tile, At(0, 0, 200, 100));
    auto& background = backgroundRect.Object().AddComponent<UiImage>();
    auto& button = tile.AddComponent<Button>();
    button.targetGraphic = &background;
    RectTransform& labelRect = MakeRect("Caption", tile, At(0, 0, 100, 20));
    auto& caption = labelRect.Object().AddComponent<Text>("All States");
    auto& dropdown = tile.AddComponent<Dropdown>();
    dropdown.captionText = &caption;
    RectTransform& fill = MakeRect("Fill", tile, At(0, 0, 10, 10));
    auto& slider = tile.AddComponent<Slider>();
    slider.fillRect = &fill;
    RectTransform& content = MakeRect("Content", tile, At(0, 0, 10, 10));
    auto& scroll = tile.AddComponent<ScrollRect>();
    scroll.content = &content;
    RectTransform& outside = MakeRect("Outside", canvas, At(0, 0, 10, 10));
    // The viewport is a sibling of the tile under the canvas, so the clone has no counterpart for
    // it.
    scroll.viewport = &outside;

    SceneObject& copy = scene().Clone(tile, &canvas);
    auto* copyButton = copy.GetComponent<Button>();
    auto* copyDropdown = copy.GetComponent<Dropdown>();
    auto* copySlider = copy.GetComponent<Slider>();
    auto* copyScroll = copy.GetComponent<ScrollRect>();
    // Stops the test here if a component did not come across, because the checks below dereference
    // these pointers.
    ASSERT_TRUE(copyButton && copyDropdown && copySlider && copyScroll);
    EXPECT_EQ(copyButton->targetGraphic.Get(), copy.FindChild("Background")->GetComponent<UiImage>());
    EXPECT_EQ(copyDropdown->captionText.Get(), copy.FindChild("Caption")->GetComponent<Text>());
    EXPECT_EQ(copySlider->fillRect.Get(), copy.FindChild("Fill")->GetComponent<RectTransform>());
    EXPECT_EQ(copyScroll->content.Get(), copy.FindChild("Content")->GetComponent<RectTransform>());
    EXPECT_EQ(copyScroll->viewport.Get(), &outside) << "a reference out of the tree keeps its target";
    EXPECT_EQ(button.targetGraphic.Get(), &background) << "the template is untouched";

    // Writes through the copied reference: had it still pointed at the template's caption, the
    // next check would find "Downloaded" there.
    copyDropdown->SetCaptionText("Downloaded");
    EXPECT_EQ(caption.text, "All States");
    EXPECT_EQ(copy.FindChild("Caption")->GetComponent<Text>()->text, "Downloaded");
}

TEST_F(UiTest, CloneKeepsTheClickActionsAndAddsToThemSeparately) {
    SceneObject& canvas = MakeCanvas();
    Button& button = MakeButton("Template", canvas, 0, 0);
    int clicks = 0;
    button.onClick.Add([&clicks] { ++clicks; });
    SceneObject& copy = scene().Clone(button.Object(), &canvas);
    auto* copied = copy.GetComponent<Button>();
    // Both buttons count into the same variable, so the sums tell the lists apart: the copy adds 1
    // + 10 = 11, then the template adds 1 for 12. A shared list would end at 22.
    copied->onClick.Add([&clicks] { clicks += 10; });
    copied->Press();
    EXPECT_EQ(clicks, 11);
    button.Press();
    EXPECT_EQ(clicks, 12) << "the template's list did not get the copy's action";
}

TEST_F(UiTest, ACloneStartsWithoutTheOriginalsPointerState) {
    SceneObject& canvas = MakeCanvas();
    MakeEventSystem();
    Button& button = MakeButton("Template", canvas, 100, 100);
    backend.MoveMouse(110, 110);
    backend.PressMouse();
    // The frame lets the event system deliver the press, so the clone is taken while the template
    // is held down.
    Frames(1);
    ASSERT_TRUE(button.IsPressed());
    SceneObject& copy = scene().Clone(button.Object(), &canvas);
    EXPECT_FALSE(copy.GetComponent<Button>()->IsPressed());
    EXPECT_FALSE(copy.GetComponent<Button>()->IsHovered());
}
