// The row, the column and the responsive grid: where each child lands, what moves when a child
// comes or goes, and the grid's columns at the widths the style guide names.
#include "UiFixture.h"

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/LayoutShrink.h"
#include "platform/ui/ResponsiveGridGroup.h"
#include "platform/ui/StackLayoutGroup.h"

namespace {

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

TEST_F(UiTest, ARowPlacesChildrenWithTheirOwnWidthsWhereItsAlignmentSays) {
    struct Case {
        TextAnchor alignment;
        float firstX;
    };
    // 600 wide, 8 of padding each side: 584 inside for 100 + 8 + 60 = 168.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 8}, {TextAnchor::UpperCenter, 8 + 208}, {TextAnchor::UpperRight, 424}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        SceneObject& canvas = MakeCanvas();
        RectTransform& rowRect = MakeRect("Row", canvas, At(0, 100, 600, 40));
        auto& row = rowRect.Object().AddComponent<HorizontalLayoutGroup>();
        row.spacing = 8;
        row.padding = {8, 8, 0, 0};
        row.childAlignment = c.alignment;
        RectTransform& first = MakeRect("First", rowRect.Object(), At(0, 0, 100, 10));
        RectTransform& second = MakeRect("Second", rowRect.Object(), At(0, 0, 60, 10));
        ExpectRect(first.ScreenRect(), {c.firstX, 100, 100, 40}, "first, as high as the row");
        ExpectRect(second.ScreenRect(), {c.firstX + 108, 100, 60, 40}, "second after the spacing");
        EXPECT_EQ(row.PreferredSize({600, 40}), Vector2(16 + 168, 10)) << "the children's own heights";
        scene().DestroyImmediate(canvas);
    }
}

TEST_F(UiTest, ARowAlignedRightMakesRoomForANewChildAndClosesUpOverAHiddenOne) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& rowRect = MakeRect("Row", canvas, At(0, 0, 600, 40));
    auto& row = rowRect.Object().AddComponent<HorizontalLayoutGroup>();
    row.spacing = 12;
    row.childAlignment = TextAnchor::MiddleRight;
    row.childForceExpandAcross = false;
    RectTransform& search = MakeRect("Search", rowRect.Object(), At(0, 0, 200, 36));
    RectTransform& account = MakeRect("Account", rowRect.Object(), At(0, 0, 112, 36));
    ExpectRect(search.ScreenRect(), {600 - 112 - 12 - 200, 2, 200, 36}, "centred in height");

    RectTransform& settings = MakeRect("Settings", rowRect.Object(), At(0, 0, 120, 36));
    ExpectRect(search.ScreenRect(), {600 - 120 - 12 - 112 - 12 - 200, 2, 200, 36}, "moved over by the new one");
    ExpectRect(settings.ScreenRect(), {480, 2, 120, 36}, "the new one at the right edge");

    account.Object().SetActive(false);
    ExpectRect(search.ScreenRect(), {600 - 120 - 12 - 200, 2, 200, 36}, "a hidden child takes no room");
}

// Fill children share what the others leave; one that must keep more room than its
// share keeps it, and the rest share what is left (a page row kept clear of a corner).
TEST_F(UiTest, FillChildrenShareTheRoomLeftAndKeepAtLeastTheirOwnSize) {
    struct Case {
        float width;    // of the row, 100 of fixed child and 2 * 10 of spacing inside
        float leftFill; // what the fill children get
        float rightFill;
    };
    // The right fill keeps at least 300.
    const Case cases[] = {{1000, 440, 440}, {720, 300, 300}, {520, 100, 300}, {400, 0, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SceneObject& canvas = MakeCanvas();
        RectTransform& rowRect = MakeRect("Row", canvas, At(0, 0, c.width, 40));
        auto& row = rowRect.Object().AddComponent<HorizontalLayoutGroup>();
        row.spacing = 10;
        RectTransform& left = MakeRect("Left", rowRect.Object(), At(0, 0, 0, 40));
        left.Object().AddComponent<LayoutFill>();
        RectTransform& fixed = MakeRect("Fixed", rowRect.Object(), At(0, 0, 100, 40));
        RectTransform& right = MakeRect("Right", rowRect.Object(), At(0, 0, 300, 40));
        right.Object().AddComponent<LayoutFill>();
        EXPECT_NEAR(left.ScreenRect().width, c.leftFill, 1e-3f);
        EXPECT_NEAR(fixed.ScreenRect().x, c.leftFill + 10, 1e-3f);
        EXPECT_NEAR(right.ScreenRect().width, c.rightFill, 1e-3f);
        EXPECT_NEAR(right.ScreenRect().x, c.leftFill + 120, 1e-3f);
        scene().DestroyImmediate(canvas);
    }
}

// When the own sizes run past the row's edge, the shrink children give up room in
// proportion to what each can give, down to their least; while they fit, they keep
// their own size and a fill child takes what is left.
TEST_F(UiTest, ShrinkChildrenGiveUpWhatTheRowRunsOverDownToTheirLeast) {
    struct Case {
        float width; // of the row: own sizes 360 + 0 + 200 + 150 and 3 * 10 of spacing
        float wide;  // the first shrink child, 360 at least 100
        float fill;
        float narrow; // the second, 200 at least 160
    };
    const Case cases[] = {{1000, 360, 260, 200}, {740, 360, 0, 200}, {590, 230, 0, 180}, {400, 100, 0, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SceneObject& canvas = MakeCanvas();
        RectTransform& rowRect = MakeRect("Row", canvas, At(0, 0, c.width, 40));
        auto& row = rowRect.Object().AddComponent<HorizontalLayoutGroup>();
        row.spacing = 10;
        RectTransform& wide = MakeRect("Wide", rowRect.Object(), At(0, 0, 360, 40));
        wide.Object().AddComponent<LayoutShrink>().least = 100;
        RectTransform& fill = MakeRect("Fill", rowRect.Object(), At(0, 0, 0, 40));
        fill.Object().AddComponent<LayoutFill>();
        RectTransform& narrow = MakeRect("Narrow", rowRect.Object(), At(0, 0, 200, 40));
        narrow.Object().AddComponent<LayoutShrink>().least = 160;
        RectTransform& fixed = MakeRect("Fixed", rowRect.Object(), At(0, 0, 150, 40));
        EXPECT_NEAR(wide.ScreenRect().width, c.wide, 1e-3f);
        EXPECT_NEAR(fill.ScreenRect().width, c.fill, 1e-3f);
        EXPECT_NEAR(narrow.ScreenRect().width, c.narrow, 1e-3f);
        EXPECT_NEAR(narrow.ScreenRect().x, c.wide + c.fill + 20, 1e-3f);
        EXPECT_NEAR(fixed.ScreenRect().width, 150, 1e-3f) << "a child without a shrink keeps its size";
        EXPECT_NEAR(fixed.ScreenRect().x, c.wide + c.fill + c.narrow + 30, 1e-3f);
        EXPECT_EQ(row.PreferredSize({c.width, 40}).x, 740) << "what the row needs is the own sizes";
        scene().DestroyImmediate(canvas);
    }
}

// A row sized to its content inside another row counts with what its own children
// need, so a button that comes into it moves what follows in the outer row.
TEST_F(UiTest, ARowSizedToItsContentTakesThatRoomInTheStackAroundIt) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& outerRect = MakeRect("Outer", canvas, At(0, 0, 800, 40));
    auto& outer = outerRect.Object().AddComponent<HorizontalLayoutGroup>();
    outer.spacing = 10;
    RectTransform& innerRect = MakeRect("Inner", outerRect.Object(), At(0, 0, 0, 40));
    auto& inner = innerRect.Object().AddComponent<HorizontalLayoutGroup>();
    inner.spacing = 8;
    inner.padding = {4, 4, 0, 0};
    innerRect.Object().AddComponent<ContentSizeFitter>().horizontalFit = FitMode::PreferredSize;
    MakeRect("Mute", innerRect.Object(), At(0, 0, 50, 40));
    RectTransform& after = MakeRect("After", outerRect.Object(), At(0, 0, 100, 40));
    ExpectRect(innerRect.ScreenRect(), {0, 0, 4 + 50 + 4, 40}, "the inner row as wide as its child");
    EXPECT_NEAR(after.ScreenRect().x, 58 + 10, 1e-3f);

    RectTransform& volume = MakeRect("Volume", innerRect.Object(), At(0, 0, 70, 12));
    EXPECT_NEAR(innerRect.ScreenRect().width, 4 + 50 + 8 + 70 + 4, 1e-3f);
    EXPECT_NEAR(volume.ScreenRect().x, 4 + 50 + 8, 1e-3f);
    EXPECT_NEAR(after.ScreenRect().x, 136 + 10, 1e-3f) << "moved over by the inner row's new child";
    EXPECT_EQ(outer.PreferredSize({800, 40}).x, 136 + 10 + 100);
    scene().DestroyImmediate(canvas);
}

// A column is the same stack on the other axis: screen y runs up, so the first
// child is the highest.
TEST_F(UiTest, AColumnStacksChildrenDownWhereItsAlignmentSaysAndATallerOneMovesTheRest) {
    struct Case {
        TextAnchor alignment;
        float firstTop;  // from the column's top, with 30 + 6 + 20 = 56 of 400 - 2 * 10 inside
        float firstLeft; // children 80 wide in 200 less 2 * 10, not expanded across
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 10, 10},
                          {TextAnchor::MiddleCenter, 10 + (380 - 56) / 2.0f, 10 + 50},
                          {TextAnchor::LowerRight, 10 + 380 - 56, 10 + 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        SceneObject& canvas = MakeCanvas();
        RectTransform& columnRect = MakeRect("Column", canvas, At(100, 200, 200, 400));
        auto& column = columnRect.Object().AddComponent<VerticalLayoutGroup>();
        column.spacing = 6;
        column.padding = {10, 10, 10, 10};
        column.childAlignment = c.alignment;
        column.childForceExpandAcross = false;
        RectTransform& title = MakeRect("Title", columnRect.Object(), At(0, 0, 80, 30));
        RectTransform& blurb = MakeRect("Blurb", columnRect.Object(), At(0, 0, 80, 20));
        const float top = 600; // the column's top edge on the screen
        ExpectRect(title.ScreenRect(), {100 + c.firstLeft, top - c.firstTop - 30, 80, 30}, "title");
        ExpectRect(blurb.ScreenRect(), {100 + c.firstLeft, top - c.firstTop - 36 - 20, 80, 20}, "blurb under it");
        EXPECT_EQ(column.PreferredSize({200, 400}), Vector2(20 + 80, 20 + 56));

        // A title on two lines: what is under it moves down (the line, up to a bottom
        // alignment, grows from its end).
        title.sizeDelta.y = 60;
        const float grownTop = c.firstTop - (c.alignment == TextAnchor::UpperLeft      ? 0
                                             : c.alignment == TextAnchor::MiddleCenter ? 15
                                                                                       : 30);
        ExpectRect(title.ScreenRect(), {100 + c.firstLeft, top - grownTop - 60, 80, 60}, "the taller title");
        ExpectRect(blurb.ScreenRect(), {100 + c.firstLeft, top - grownTop - 66 - 20, 80, 20}, "moved by it");
        scene().DestroyImmediate(canvas);
    }
}

TEST_F(UiTest, AColumnExpandsItsChildrenAcrossUnlessToldNot) {
    SceneObject& canvas = MakeCanvas();
    RectTransform& columnRect = MakeRect("Column", canvas, At(0, 0, 300, 200));
    auto& column = columnRect.Object().AddComponent<VerticalLayoutGroup>();
    column.padding = {12, 8, 0, 0};
    RectTransform& child = MakeRect("Child", columnRect.Object(), At(0, 0, 50, 40));
    ExpectRect(child.ScreenRect(), {12, 160, 280, 40}, "the inner width");
    column.childForceExpandAcross = false;
    ExpectRect(child.ScreenRect(), {12, 160, 50, 40}, "its own width");
    child.Object().SetActive(false);
    EXPECT_EQ(column.PreferredSize({300, 200}), Vector2(20, 0)) << "a hidden child needs nothing";
}

TEST_F(UiTest, AResponsiveGridTakesItsColumnsFromItsWidth) {
    struct Case {
        float width; // the grid area of a window 800, 1280 and 1920 wide, less 32 each side
        int columns;
    };
    const Case cases[] = {{736, 3}, {999, 3}, {1000, 4}, {1216, 4}, {1599, 4}, {1856, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SceneObject& canvas = MakeCanvas();
        RectTransform& gridRect = MakeRect("Grid", canvas, At(0, 0, c.width, 1000));
        auto& grid = gridRect.Object().AddComponent<ResponsiveGridGroup>();
        grid.cellAspect = 9.0f / 16.0f;
        grid.cellExtraHeight = 60;
        std::vector<RectTransform*> tiles;
        for (int i = 0; i < 7; ++i) tiles.push_back(&MakeRect("Tile", gridRect.Object(), At(0, 0, 1, 1)));

        EXPECT_EQ(grid.ColumnCount(c.width), c.columns);
        const float cellWidth = (c.width - 24 * static_cast<float>(c.columns - 1)) / static_cast<float>(c.columns);
        const float cellHeight = cellWidth * 9 / 16 + 60;
        ExpectRect(tiles[0]->ScreenRect(), {0, 1000 - cellHeight, cellWidth, cellHeight}, "first at the top-left");
        ExpectRect(tiles[1]->ScreenRect(), {cellWidth + 24, 1000 - cellHeight, cellWidth, cellHeight}, "second");
        const std::size_t nextRow = static_cast<std::size_t>(c.columns);
        ExpectRect(tiles[nextRow]->ScreenRect(), {0, 1000 - 2 * cellHeight - 24, cellWidth, cellHeight},
                   "the first of the second row");
        const int rows = (7 + c.columns - 1) / c.columns;
        EXPECT_NEAR(grid.PreferredSize({c.width, 1000}).y, rows * cellHeight + (rows - 1) * 24.0f, 1e-3f);
        scene().DestroyImmediate(canvas);
    }
}

// A canvas drawn twice as large: in canvas units the grid is as wide as before, on the
// screen it is twice as wide, and only the screen's width brings the columns of a
// larger window.
TEST_F(UiTest, AResponsiveGridCanTakeItsColumnsFromItsWidthOnTheScreen) {
    SceneObject& canvas = MakeCanvas();
    CanvasScaler& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.scaleFactor = 2;
    RectTransform& gridRect = MakeRect("Grid", canvas, At(0, 0, 600, 300));
    auto& grid = gridRect.Object().AddComponent<ResponsiveGridGroup>();
    Frames(1);
    EXPECT_EQ(grid.ColumnCount(), 3) << "600 units";
    grid.breakpointsOnScreen = true;
    Frames(1);
    EXPECT_EQ(grid.ColumnCount(), 4) << "1200 pixels";
    gridRect.sizeDelta.x = 820;
    EXPECT_EQ(grid.ColumnCount(), 6) << "1640 pixels";
    scaler.scaleFactor = 1;
    Frames(1);
    EXPECT_EQ(grid.ColumnCount(), 3) << "the next frame takes the new scale";
}

} // namespace
