/*
 * Pins down what cloning an object tree does to references: those pointing into the copied tree
 * are redirected to the copies, while those pointing outside it still name the original target.
 * Both tests build a template in the fixture's scene, clone it and compare the two by address. The
 * second also reads the journal that recorders write to, which shows the steps the copy runs
 * during the call and those that wait for a frame.
 */
#include "EngineFixture.h"

namespace {
class Picture : public Component {
public:
    int colour = 0;
};

class Tile : public Component {
public:
    Ref<Picture> cover;     // inside the tile's own tree
    Ref<SceneObject> label; // inside the tree too
    Ref<Picture> shared;    // outside the tree: kept
    std::vector<Ref<Picture>> extras;
    int number = 0;
};
} // namespace

TEST_F(EngineTest, ACloneRefersToItsOwnChildrenAndKeepsOutsideReferences) {
    auto& outside = scene().CreateObject("background").AddComponent<Picture>();
    auto& templateObject = scene().CreateObject("TileTemplate");
    auto& coverObject = scene().CreateObject("Cover", &templateObject);
    auto& labelObject = scene().CreateObject("Label", &templateObject);
    auto& cover = coverObject.AddComponent<Picture>();
    cover.colour = 5;
    auto& tile = templateObject.AddComponent<Tile>();
    tile.cover = &cover;
    tile.label = &labelObject;
    tile.shared = &outside;
    // One reference into the tree and one out of it share a list, so each element has to be
    // decided separately.
    tile.extras = {Ref<Picture>(cover), Ref<Picture>(outside)};
    tile.number = 42;
    templateObject.SetActive(false);

    auto& grid = scene().CreateObject("Grid");
    // With a child already in the grid, the clone must land at index 1; in an empty grid, first
    // and last would look the same.
    scene().CreateObject("Existing", &grid);
    SceneObject& clone = scene().Clone(templateObject, &grid);

    EXPECT_EQ(grid.Child(1), &clone) << "the clone is the last child";
    EXPECT_FALSE(clone.ActiveSelf()) << "the template's own activity is copied";
    Tile* copy = clone.GetComponent<Tile>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &tile);
    EXPECT_EQ(copy->number, 42);
    EXPECT_EQ(copy->cover.Get(), clone.FindChild("Cover")->GetComponent<Picture>());
    EXPECT_NE(copy->cover.Get(), &cover);
    EXPECT_EQ(copy->cover->colour, 5);
    EXPECT_EQ(copy->label.Get(), clone.FindChild("Label"));
    EXPECT_EQ(copy->shared.Get(), &outside);
    EXPECT_EQ(copy->extras[0].Get(), copy->cover.Get());
    EXPECT_EQ(copy->extras[1].Get(), &outside);
    EXPECT_EQ(tile.cover.Get(), &cover) << "the template is untouched";
}

TEST_F(EngineTest, AClonesComponentsAreCreatedAtOnceAndStartNextFrame) {
    auto& templateObject = scene().CreateObject("Template");
    AddRecorder(templateObject, "t");
    // The template's own first steps run here and are cleared, so what the journal holds after
    // Clone comes from the copy.
    Frames(1);
    journal.clear();
    SceneObject& clone = scene().Clone(templateObject, nullptr);
    EXPECT_EQ(journal, (Journal{"t.create", "t.enable"}));
    EXPECT_NE(clone.GetComponent<Recorder>(), templateObject.GetComponent<Recorder>());
    // With the template gone before the next frame, the one set of steps expected below can only
    // be the clone's.
    scene().DestroyImmediate(templateObject);
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (Journal{"t.start", "t.update", "t.late", "t.gui"}));
}
