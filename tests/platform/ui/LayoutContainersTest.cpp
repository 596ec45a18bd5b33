// The row and the responsive grid: where each child lands, what moves when a child
// comes or goes, and the grid's columns at the widths the style guide names.
#include "UiFixture.h"

#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/ResponsiveGridGroup.h"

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
    row.childForceExpandHeight = false;
    RectTransform& search = MakeRect("Search", rowRect.Object(), At(0, 0, 200, 36));
    RectTransform& account = MakeRect("Account", rowRect.Object(), At(0, 0, 112, 36));
    ExpectRect(search.ScreenRect(), {600 - 112 - 12 - 200, 2, 200, 36}, "centred in height");

    RectTransform& settings = MakeRect("Settings", rowRect.Object(), At(0, 0, 120, 36));
    ExpectRect(search.ScreenRect(), {600 - 120 - 12 - 112 - 12 - 200, 2, 200, 36}, "moved over by the new one");
    ExpectRect(settings.ScreenRect(), {480, 2, 120, 36}, "the new one at the right edge");

    account.Object().SetActive(false);
    ExpectRect(search.ScreenRect(), {600 - 120 - 12 - 200, 2, 200, 36}, "a hidden child takes no room");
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

} // namespace
