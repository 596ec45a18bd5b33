// Layout arithmetic: anchors, pivots, sizes, world corners, edge insets, canvas
// scalers and layout groups, all resolved on demand.
#include "UiFixture.h"

#include "platform/render/Camera.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/StackLayoutGroup.h"

namespace {
// The checks are non-fatal, so one failing call reports each edge that is off, and `what` tells
// which table row it came from. The tolerance of 0.001 absorbs the rounding that anchors, scales
// and matrices add up.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}
} // namespace

// The test sets no layout on the canvas itself: its rectangle comes from the display, one unit per
// pixel with the origin at the bottom-left and y pointing up. Corners run bottom-left, top-left,
// top-right, bottom-right, an order the later tests index into.
TEST_F(UiTest, RootCanvasCoversTheScreenInPixels) {
    SceneObject& canvas = MakeCanvas();
    auto* rect = canvas.GetComponent<RectTransform>();
    ExpectRect(rect->ScreenRect(), {0, 0, 1280, 720}, "root");
    auto corners = rect->WorldCorners();
    EXPECT_EQ(corners[0], Vector3(0, 0, 0));
    EXPECT_EQ(corners[1], Vector3(0, 720, 0));
    EXPECT_EQ(corners[2], Vector3(1280, 720, 0));
    EXPECT_EQ(corners[3], Vector3(1280, 0, 0));
    // No frame runs between the resize and the next read, so a rectangle remembered from the first
    // read would fail here.
    backend.Display().SetResolution(800, 600, false);
    ExpectRect(rect->ScreenRect(), {0, 0, 800, 600}, "after a resize");
}

// The rows fill `layout` in the order lower anchor, upper anchor, pivot, position of the pivot
// relative to the anchors, and size added to the span between the anchors.
struct AnchorCase {
    const char* what;
    RectLayout layout;
    Rect expectedScreen; // inside a 400 x 300 parent whose bottom-left is at (100, 50)
    // On an unscaled overlay canvas world units are pixels, so this point can be checked against
    // the same numbers as the rectangle.
    Vector3 expectedPivotWorld;
};

TEST_F(UiTest, AnchorsPivotAndSizeDeltaPlaceTheRectangle) {
    // The margin row shows the arithmetic: the anchors span 400 x 300, the size delta of -40 makes
    // that 360 x 260, and the centred pivot at (300, 200) puts the lower corner at (300 - 180, 200
    // - 130) = (120, 70). In the top-right row the pivot lands at (500 - 5, 350 - 5) = (495, 345),
    // and the rectangle extends left and down from it.
    const AnchorCase cases[] = {
        {"centred, fixed size",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 60}},
         {250, 170, 100, 60},
         {300, 200, 0}},
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}}, {110, 70, 50, 40}, {110, 70, 0}},
        {"top-right, pivot top-right", {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 40}}, {445, 305, 50, 40}, {495, 345, 0}},
        {"stretched with a margin",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
         {120, 70, 360, 260},
         {300, 200, 0}},
        {"stretched horizontally at the top",
         {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}},
         {100, 320, 400, 30},
         {300, 350, 0}},
        {"offset pivot moves the rectangle, not the point",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {80, 20}},
         {300, 180, 80, 20},
         {300, 200, 0}},
    };
    SceneObject& canvas = MakeCanvas();
    RectTransform& parent = MakeRect("Parent", canvas, At(100, 50, 400, 300));
    // The children pile up under one parent without disturbing each other, because the parent has
    // no layout group and each child resolves against the parent alone.
    for (const auto& c : cases) {
        RectTransform& child = MakeRect(c.what, parent.Object(), c.layout);
        ExpectRect(child.ScreenRect(), c.expectedScreen, c.what);
        EXPECT_EQ(child.PivotWorldPosition(), c.expectedPivotWorld) << c.what;
        auto corners = child.WorldCorners();
        EXPECT_EQ(corners[0].XY(), c.expectedScreen.Min()) << c.what << ": bottom-left first";
        EXPECT_EQ(corners[1].XY(), Vector2(c.expectedScreen.XMin(), c.expectedScreen.YMax())) << c.what << ": top-left";
        EXPECT_EQ(corners[2].XY(), c.expectedScreen.Max()) << c.what << ": top-right";
        EXPECT_EQ(corners[3].XY(), Vector2(c.expectedScreen.XMax(), c.expectedScreen.YMin()))
            << c.what << ": bottom-right";
    }
}

// The pivot sits at (200, 100), so the unscaled rectangle spans y 75 to 125. Halving the height
// about the pivot leaves 12.5 on either side of 100, hence 87.5 and a height of 25, while x is
// untouched.
TEST_F(UiTest, LocalScaleScalesTheWorldCornersAroundThePivot) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& child = MakeRect("Scaled", canvas, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 100}, {100, 50}});
    child.SetLocalScale({1, 0.5f, 1});
    ExpectRect(child.ScreenRect(), {150, 87.5f, 100, 25}, "half height");
    EXPECT_FLOAT_EQ(child.Height(), 50) << "the rectangle itself keeps its size";
}

// An inset is measured inwards from the named edge, and `size` applies along that edge's axis. The
// other axis must keep the starting 60 units and its centred position, x 270 or y 170.
struct EdgeCase {
    RectEdge edge;
    float inset, size;
    Rect expected; // parent 400 x 300 at (100, 50); the child starts 60 x 60 in the centre
};

TEST_F(UiTest, InsetAndSizeFromAParentEdgeAnchorToThatEdge) {
    // For the right edge with inset 30 and size 100, the parent ends at 500, so the child ends at
    // 470 and starts at 370. For the top with inset 10 and size 50, it spans from 340 down to 290.
    const EdgeCase cases[] = {
        {RectEdge::Left, 0, 10, {100, 170, 10, 60}},     {RectEdge::Left, 25, 200, {125, 170, 200, 60}},
        {RectEdge::Right, 30, 100, {370, 170, 100, 60}}, {RectEdge::Top, 10, 50, {270, 290, 60, 50}},
        {RectEdge::Bottom, 0, 20, {270, 50, 60, 20}},
    };
    SceneObject& canvas = MakeCanvas();
    RectTransform& parent = MakeRect("Parent", canvas, At(100, 50, 400, 300));
    for (const auto& c : cases) {
        // A fresh child per case matters: the call under test changes anchors, so a reused child
        // would carry the previous edge into the next case.
        RectTransform& child = MakeRect("Child", parent.Object(),
                                        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60}});
        child.SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
        ExpectRect(child.ScreenRect(), c.expected, "edge " + std::to_string(static_cast<int>(c.edge)));
        // The element follows its edge when the parent grows.
        parent.sizeDelta = {500, 400};
        // The parent grows from its fixed bottom-left at (100, 50), which moves its right edge to
        // 600 and its top to 450 while the left edge stays at 100.
        Rect grown = child.ScreenRect();
        if (c.edge == RectEdge::Right) EXPECT_FLOAT_EQ(grown.XMax(), 600 - c.inset);
        if (c.edge == RectEdge::Top) EXPECT_FLOAT_EQ(grown.YMax(), 450 - c.inset);
        if (c.edge == RectEdge::Left) EXPECT_FLOAT_EQ(grown.XMin(), 100 + c.inset);
        // The next case's expected rectangle assumes a 400 x 300 parent, so the size has to be put
        // back before the loop continues.
        parent.sizeDelta = {400, 300};
    }
}

// With anchors stretched over the whole parent, a requested size has to be stored as a difference
// from the span: 1880 in a 1920 wide parent is a delta of -40. The centred pivot splits that into
// 20 units on either side.
TEST_F(UiTest, SizeWithCurrentAnchorsKeepsTheAnchors) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& parent = MakeRect("Parent", canvas, At(0, 0, 1920, 1080));
    RectTransform& panel = MakeRect("Panel", parent.Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // Each axis is set by its own call, and the second must leave the first one's result alone,
    // which the combined size check below confirms.
    panel.SetSizeWithCurrentAnchors(RectAxis::Horizontal, parent.Width() - 40);
    panel.SetSizeWithCurrentAnchors(RectAxis::Vertical, parent.Height() - 40);
    EXPECT_EQ(panel.Size(), Vector2(1880, 1040));
    EXPECT_EQ(panel.anchorMin, Vector2(0, 0));
    EXPECT_EQ(panel.anchorMax, Vector2(1, 1));
    ExpectRect(panel.ScreenRect(), {20, 20, 1880, 1040}, "a 20-unit margin on every side");
}

// Each row is a scaler configuration plus a screen size. The reference resolution is 1920 x 1080
// for the whole table.
struct ScalerCase {
    const char* what;
    CanvasScaleMode mode;
    ScreenMatchMode match;
    // 0 follows the width ratio, 1 follows the height ratio, and values between them blend the
    // two.
    float matchWidthOrHeight;
    float constant;
    float screenW, screenH;
    float expected;
};

TEST_F(UiTest, CanvasScalerFactorsFollowTheReferenceResolution) {
    // A 960 x 1080 screen is used because its ratios differ: 960 / 1920 = 0.5 for width and 1080 /
    // 1080 = 1 for height. Expand takes the smaller ratio and Shrink the larger. Half way gives
    // sqrt(0.5 * 1), about 0.707, rather than the arithmetic mean of 0.75.
    const ScalerCase cases[] = {
        {"constant", CanvasScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.5f, 1280, 720, 1.5f},
        {"match width", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1, 960, 1080,
         0.5f},
        {"match height", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 1, 960, 1080,
         1.0f},
        {"half way is the geometric mean", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight,
         0.5f, 1, 960, 1080, std::sqrt(0.5f)},
        {"same size", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1, 1920, 1080,
         1.0f},
        {"expand keeps it all visible", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1, 960, 1080,
         0.5f},
        {"shrink fills the screen", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 1, 960, 1080,
         1.0f},
    };
    for (const auto& c : cases) {
        // The scaler stands alone without a canvas or display, which works because the computation
        // receives the screen size as arguments.
        CanvasScaler scaler;
        scaler.uiScaleMode = c.mode;
        scaler.screenMatchMode = c.match;
        scaler.matchWidthOrHeight = c.matchWidthOrHeight;
        scaler.scaleFactor = c.constant;
        scaler.referenceResolution = {1920, 1080};
        EXPECT_NEAR(scaler.ComputeScaleFactor(c.screenW, c.screenH), c.expected, 1e-5f) << c.what;
    }
}

// Both ratios are 2/3 here, so the match setting cannot affect the outcome. Layout happens in
// reference units, and the factor is applied on the way to the screen.
TEST_F(UiTest, AScaledCanvasHasFewerUnitsButStillCoversTheScreen) {
    SceneObject& canvas = MakeCanvas();
    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.SetReferenceResolution({1920, 1080});
    auto* root = canvas.GetComponent<RectTransform>();
    EXPECT_NEAR(root->Width(), 1920, 1e-3f) << "1280 wide matched to 1920: two thirds of a pixel per unit";
    EXPECT_NEAR(root->Height(), 1080, 1e-3f);
    ExpectRect(root->ScreenRect(), {0, 0, 1280, 720}, "root on screen");
    // Position and size both shrink by 2/3: (960, 540) becomes (640, 360) and 300 x 150 becomes
    // 200 x 100.
    RectTransform& box = MakeRect("Box", canvas, At(960, 540, 300, 150));
    ExpectRect(box.ScreenRect(), {640, 360, 200, 100}, "a box in reference units");
}

// The larger of the fitted and desktop factors is multiplied by the text scale, and the result is
// then held to the screen width divided by `narrowestWidth`, so that at least that many units
// remain across. A text scale of 0 counts as 1.
TEST(CanvasScalerDesktop, TheDesktopsScaleIsAFloorAndTheTextSizeAFactorWhileTheCanvasKeepsItsWidth) {
    struct Case {
        float fitted, desktop, text, screenWidth, expected;
        const char* what;
    };
    // On the 2x desktop with Small text, max(1.5, 2) * 0.85 = 1.7. For Larger at 1280 pixels, 1.4
    // exceeds 1280 / 1100, about 1.164, and is cut to it. The 800 pixel row stays at its fitted
    // 0.83, neither raised to the desktop's 1 nor cut to 800 / 1100, about 0.727.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 1280, 1.0f, "a 1x desktop keeps the fitted factor"},
        {0.83f, 1.0f, 1.0f, 800, 0.83f, "also below 1 (a small window), not cut by the narrowest width"},
        {1.5f, 2.0f, 1.0f, 3840, 2.0f, "a 2x desktop: never smaller than other programs' text"},
        {2.5f, 2.0f, 1.0f, 3840, 2.5f, "a large window on it fits as before"},
        {1.5f, 1.25f, 1.0f, 1920, 1.5f, "a fractional scale below the fit"},
        {1.5f, 1.0f, 1.4f, 3840, 2.1f, "Larger"},
        {1.5f, 2.0f, 0.85f, 3840, 1.7f, "Small on a 2x desktop"},
        {1.0f, 1.0f, 0.85f, 1280, 0.85f, "Small shrinks below the fit"},
        {1.0f, 0.5f, 1.0f, 1280, 1.0f, "a desktop below 1x does not shrink the fit"},
        {1.0f, 1.0f, 0.0f, 1280, 1.0f, "no text scale counts as Normal"},
        {1.0f, 1.0f, 1.4f, 1280, 1280 / 1100.0f, "Larger in a small window: only as far as 1100 units fit"},
        {1.0f, 2.0f, 1.0f, 1280, 1280 / 1100.0f, "a 2x desktop with a small window: the same bound"},
    };
    CanvasScaler scaler;
    scaler.narrowestWidth = 1100;
    for (const Case& c : cases)
        EXPECT_NEAR(scaler.WithDesktopScale(c.fitted, c.desktop, c.text, c.screenWidth), c.expected, 1e-4f) << c.what;
    // Zero switches the bound off, so the same Larger input that was cut to about 1.164 in the
    // table now gets its full 1.4.
    scaler.narrowestWidth = 0;
    EXPECT_NEAR(scaler.WithDesktopScale(1.0f, 1.0f, 1.4f, 1280), 1.4f, 1e-5f) << "without a bound";
}

// The reference equals the screen, so the fitted factor is 1 and the text scale is the sole
// influence on the result. At 1.2 the canvas holds 720 / 1.2 = 600 units in height.
TEST_F(UiTest, TheDisplaysTextScaleEnlargesAScaledCanvas) {
    SceneObject& canvas = MakeCanvas();
    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.SetReferenceResolution({1280, 720});
    auto* root = canvas.GetComponent<RectTransform>();
    EXPECT_NEAR(root->Height(), 720, 1e-3f);
    backend.Display().SetTextScale(1.2f);
    EXPECT_NEAR(root->Height(), 600, 1e-3f) << "everything a fifth larger: fewer units fit";
    EXPECT_NEAR(root->Width(), 1280 / 1.2f, 1e-2f);
    ExpectRect(root->ScreenRect(), {0, 0, 1280, 720}, "still the whole screen");
    // Returning to 1 must restore exactly the first height, which shows that the factor is derived
    // anew and does not accumulate over changes.
    backend.Display().SetTextScale(1);
    EXPECT_NEAR(root->Height(), 720, 1e-3f);
}

// Padding is given as left, right, top, bottom. Rows fill from the top down, although y grows
// upwards.
TEST_F(UiTest, GridPlacesActiveChildrenRowByRowSkippingInactiveOnes) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& gridRect = MakeRect("Grid", canvas, At(0, 0, 350, 400));
    auto& grid = gridRect.Object().AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 50};
    grid.spacing = {10, 5};
    grid.padding = {20, 0, 10, 0};
    std::vector<RectTransform*> cells;
    // The position and size given here are deliberately far from any cell, so a child that the
    // group failed to place would be noticed at once.
    for (int i = 0; i < 6; ++i)
        cells.push_back(&MakeRect("Cell" + std::to_string(i), gridRect.Object(), At(999, 999, 1, 1)));
    cells[1]->Object().SetActive(false);
    // Room for 3 columns: 20 + 3 * 100 + 2 * 10 = 340 <= 350.
    EXPECT_EQ(grid.ColumnCount(5, 350), 3);
    struct Expected {
        int cell;
        Rect rect;
    };
    // The first row's y is 400 - 10 - 50 = 340, and the next row lies 50 + 5 lower at 285. Columns
    // advance by 100 + 10 from x = 20. Cell 1 is inactive and leaves no gap: cell 2 takes the
    // second column.
    const Expected expected[] = {
        {0, {20, 340, 100, 50}}, {2, {130, 340, 100, 50}}, {3, {240, 340, 100, 50}},
        {4, {20, 285, 100, 50}}, {5, {130, 285, 100, 50}},
    };
    for (const auto& e : expected)
        ExpectRect(cells[static_cast<std::size_t>(e.cell)]->ScreenRect(), e.rect, "cell " + std::to_string(e.cell));
    // Reordering siblings reorders the cells.
    cells[5]->Object().SetAsFirstSibling();
    ExpectRect(cells[5]->ScreenRect(), {20, 340, 100, 50}, "moved first");
    ExpectRect(cells[0]->ScreenRect(), {130, 340, 100, 50}, "pushed to second");
}

// Without the constraint 400 units would have room for four columns. Two columns turn three cells
// into two rows, and the spare 200 units of width are split to put the block at x = 100. The short
// last row starts at the block's left edge and is not centred by itself.
TEST_F(UiTest, GridAlignmentAndFixedColumnCount) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& gridRect = MakeRect("Grid", canvas, At(0, 0, 400, 200));
    auto& grid = gridRect.Object().AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 100};
    grid.constraint = GridConstraint::FixedColumnCount;
    grid.constraintCount = 2;
    grid.childAlignment = TextAnchor::MiddleCenter;
    RectTransform& a = MakeRect("A", gridRect.Object(), At(0, 0, 1, 1));
    RectTransform& b = MakeRect("B", gridRect.Object(), At(0, 0, 1, 1));
    RectTransform& c = MakeRect("C", gridRect.Object(), At(0, 0, 1, 1));
    // A 200 x 200 block centred in 400 x 200.
    ExpectRect(a.ScreenRect(), {100, 100, 100, 100}, "a");
    ExpectRect(b.ScreenRect(), {200, 100, 100, 100}, "b");
    ExpectRect(c.ScreenRect(), {100, 0, 100, 100}, "c");
}

// The group overrides the children's width, stretching it to 300 - 5 - 5 = 290, but keeps the
// height each child was given.
TEST_F(UiTest, VerticalLayoutStacksChildrenWithTheirOwnHeights) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& listRect = MakeRect("List", canvas, At(0, 0, 300, 500));
    auto& list = listRect.Object().AddComponent<VerticalLayoutGroup>();
    list.spacing = 10;
    list.padding = {5, 5, 20, 0};
    RectTransform& first = MakeRect("First", listRect.Object(), At(0, 0, 50, 40));
    RectTransform& hidden = MakeRect("Hidden", listRect.Object(), At(0, 0, 50, 999));
    RectTransform& second = MakeRect("Second", listRect.Object(), At(0, 0, 50, 60));
    hidden.Object().SetActive(false);
    ExpectRect(first.ScreenRect(), {5, 440, 290, 40}, "first under the top padding");
    // The first child's bottom is at 440, so after 10 units of spacing and a height of 60 the
    // second starts at 370.
    ExpectRect(second.ScreenRect(), {5, 370, 290, 60}, "second after the spacing; the hidden one takes no room");
    // The preferred width uses the children's own 50 units plus 10 of padding, not the stretched
    // 290, so asking after a layout gives the same answer as asking before one.
    EXPECT_EQ(list.PreferredSize({300, 500}), Vector2(60, 20 + 40 + 10 + 60));
}

TEST_F(UiTest, ContentSizeFitterGrowsScrollContentWithItsGrid) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& view = MakeRect("View", canvas, At(0, 0, 320, 200));
    // The content spans the view's width and hangs from its top edge by a pivot with y = 1, so
    // extra height extends downwards. Its own height starts at 0 and has to come entirely from the
    // fitter.
    RectTransform& content = MakeRect("Content", view.Object(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}});
    auto& grid = content.Object().AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 100};
    auto& fitter = content.Object().AddComponent<ContentSizeFitter>();
    fitter.verticalFit = FitMode::PreferredSize;
    // The tiles arrive after the fitter was configured, and no frame runs before the height is
    // read, so the fit has to be worked out on demand.
    for (int i = 0; i < 7; ++i) MakeRect("Tile", content.Object(), At(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(content.Height(), 300) << "7 tiles in 3 columns need 3 rows";
    EXPECT_FLOAT_EQ(content.Width(), 320);
    ExpectRect(content.ScreenRect(), {0, -100, 320, 300}, "hangs from the view's top");
}

// The camera is moved and turned so that world coordinates no longer match pixels. An
// implementation that skipped the camera and read x and y straight from world space would fail.
TEST_F(UiTest, ACameraCanvasFillsItsCameraViewAndProjectsToTheSamePixels) {
    SceneObject& cameraObject = scene().CreateObject("UI Camera");
    auto& cameraTransform = cameraObject.AddComponent<Transform>(Vector3(3, 1, -20));
    cameraTransform.SetLocalEulerAngles({0, 30, 0});
    auto& camera = cameraObject.AddComponent<Camera>();
    SceneObject& canvas = MakeCanvas();
    auto* settings = canvas.GetComponent<Canvas>();
    settings->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    settings->worldCamera = &camera;
    settings->planeDistance = 10;
    RectTransform& box = MakeRect("Box", canvas, At(100, 50, 200, 100));
    ExpectRect(canvas.GetComponent<RectTransform>()->ScreenRect(), {0, 0, 1280, 720}, "the canvas fills the view");
    ExpectRect(box.ScreenRect(), {100, 50, 200, 100}, "canvas units are still pixels on screen");
    auto corners = box.WorldCorners();
    // The z of a viewport point is the depth along the camera's view direction, so it must equal
    // the plane distance even though the camera is rotated.
    Vector3 inView = camera.WorldToViewportPoint(corners[0]);
    EXPECT_NEAR(inView.z, 10, 1e-3f) << "the canvas lies planeDistance in front of its camera";
    // Corner 2 is the top-right one, so the expected pixel is (100 + 200, 50 + 100).
    Vector2 viaCamera = RectTransform::WorldToScreenPoint(&camera, corners[2]);
    EXPECT_NEAR(viaCamera.x, 300, 1e-2f);
    EXPECT_NEAR(viaCamera.y, 150, 1e-2f);
    // Without a camera the point is taken as already being in screen space: x and y pass through
    // and z is dropped.
    EXPECT_EQ(RectTransform::WorldToScreenPoint(nullptr, {7, 8, 9}), Vector2(7, 8));
}

// The world pose of a deep element, resolved in one pass, is the product of each
// level's own local matrix from the top: rotated, scaled and group-placed levels,
// under a scaled canvas and through a plain transform between two rect transforms.
TEST_F(UiTest, AWorldPoseIsTheProductOfEveryLevelsLocalMatrix) {
    SceneObject& canvas = MakeCanvas();
    // 1280 / 640 and 720 / 360 are both 2, so the canvas contributes a plain factor of 2 to each
    // matrix below it.
    canvas.AddComponent<CanvasScaler>([](CanvasScaler& scaler) {
        scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
        scaler.referenceResolution = {640, 360};
    });
    // The anchors span 0.8 * 640 = 512 by 0.6 * 360 = 216 units, and the size delta makes that 492
    // x 226. The off-centre pivot makes rotation and scale shift the rectangle as well as turn it.
    RectTransform& panel = MakeRect("Panel", canvas, {{0.1f, 0.2f}, {0.9f, 0.8f}, {0.3f, 0.7f}, {12, -8}, {-20, 10}});
    panel.SetLocalRotation(Quaternion::Euler({0, 0, 15}));
    panel.SetLocalScale({1.5f, 0.75f, 1});
    panel.Object().AddComponent<VerticalLayoutGroup>().spacing = 6;
    // This sibling exists to push the next one down by 30 + 6 units, so the checked chain includes
    // a position that comes from the group and not from the child's own layout.
    MakeRect("First", panel.Object(), At(0, 0, 50, 30));
    RectTransform& second = MakeRect("Second", panel.Object(), At(0, 0, 70, 40));
    second.SetLocalRotation(Quaternion::Euler({0, 0, -30}));
    SceneObject& plain = scene().CreateObject("Plain", &second.Object());
    Transform& plainTransform = plain.AddComponent<Transform>(Vector3(3, 4, 0));
    plainTransform.SetLocalScale({2, 2, 1});
    RectTransform& leaf = MakeRect("Leaf", plain, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {5, 6}, {20, 10}});
    RectTransform& underLeaf = MakeRect("UnderLeaf", leaf.Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {1, -2}, {-4, -4}});

    // The reference result is built the slow way: it collects the levels from the element up to
    // the root, then multiplies from the root down. Parent matrices stand on the left, so swapping
    // the order would apply rotations and scales in the wrong spaces.
    auto expectedWorld = [](const Transform& from) {
        std::vector<const Transform*> chain;
        for (const Transform* level = &from; level; level = level->ParentTransform()) chain.push_back(level);
        Matrix4x4 world = chain.back()->LocalMatrix();
        for (auto level = chain.rbegin() + 1; level != chain.rend(); ++level) world = world * (*level)->LocalMatrix();
        return world;
    };
    for (const RectTransform* element : {&panel, &second, &leaf, &underLeaf}) {
        Matrix4x4 expected = expectedWorld(*element);
        Matrix4x4 actual = element->LocalToWorldMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(actual.At(row, column), expected.At(row, column), 1e-3f)
                    << element->Object().name << " at " << row << "," << column;
        // Corners are checked separately from the matrix, since they also depend on each element's
        // resolved size. The tolerance is wider because matrix rounding is multiplied by local
        // coordinates that reach into the hundreds.
        auto corners = element->WorldCorners();
        auto local = element->LocalCorners();
        for (std::size_t i = 0; i < 4; ++i) {
            Vector3 want = expected.MultiplyPoint3x4(local[i]);
            EXPECT_NEAR(corners[i].x, want.x, 1e-2f) << element->Object().name << " corner " << i;
            EXPECT_NEAR(corners[i].y, want.y, 1e-2f) << element->Object().name << " corner " << i;
        }
    }
    // An element's local origin is its pivot, so transforming the zero vector gives the point that
    // `Position()` must return.
    Vector3 pivot = expectedWorld(underLeaf).MultiplyPoint3x4(Vector3());
    EXPECT_NEAR(underLeaf.Position().x, pivot.x, 1e-2f);
    EXPECT_NEAR(underLeaf.Position().y, pivot.y, 1e-2f);
}
