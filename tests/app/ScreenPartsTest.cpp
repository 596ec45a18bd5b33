// The screens' small behaviours: a control dims while disabled and a cover shows its
// quiet surface until a picture comes, following components that come and go.
#include "app/ScreenParts.h"
#include "tests/platform/ui/UiFixture.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RawImage.h"

class ScreenPartsTest : public UiTest {
protected:
    ScreenPartsTest() : canvas(MakeCanvas()) {}
    SceneObject& canvas;
};

TEST_F(ScreenPartsTest, ADisabledControlDimsThroughTheGroupItHasNow) {
    Button& button = MakeButton("Play", canvas, 0, 0);
    SceneObject& object = button.Object();
    object.AddComponent<DimWhenDisabled>();
    Frames(1); // no canvas group yet: nothing to dim
    auto& first = object.AddComponent<CanvasGroup>();
    button.interactable = false;
    Frames(1);
    EXPECT_FLOAT_EQ(first.alpha, 0.4f) << "a group added later is found";
    button.interactable = true;
    Frames(1);
    EXPECT_FLOAT_EQ(first.alpha, 1);
    object.RemoveComponent(first); // gone at the end of the frame
    Frames(1);
    auto& second = object.AddComponent<CanvasGroup>();
    button.interactable = false;
    Frames(1);
    EXPECT_FLOAT_EQ(second.alpha, 0.4f) << "the group that replaced it dims";
}

TEST_F(ScreenPartsTest, ACoverIsTintedUntilItsPictureComes) {
    SceneObject& object = MakeRect("Cover", canvas, At(0, 0, 160, 90)).Object();
    CoverTint& tint = object.AddComponent<CoverTint>();
    tint.empty = Color::FromBytes(0x1D, 0x27, 0x40);
    Frames(1); // before the picture component exists
    RawImage& cover = object.AddComponent<RawImage>();
    Frames(1);
    EXPECT_EQ(cover.color, tint.empty);
    cover.texture = std::make_shared<Texture>();
    Frames(1);
    EXPECT_EQ(cover.color, Color::White());
}
