// Draw order of widgets: batches merge only where the screen cannot tell.
#include "platform/window/DrawBatcher.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Only the texture is set in the key, so entries made here can share a batch whenever their
// textures match, unless a test changes the clip afterwards.
BatchEntry Entry(float x, float y, float w, float h, std::uintptr_t texture, bool unbounded = false) {
    BatchEntry entry;
    entry.bounds = Rect(x, y, w, h);
    entry.key.texture = texture;
    entry.unbounded = unbounded;
    return entry;
}

// An unbounded entry overlaps every other one, wherever its bounds lie and whichever of the two
// came first.
bool Overlap(const BatchEntry& a, const BatchEntry& b) {
    return a.unbounded || b.unbounded || a.bounds.Overlaps(b.bounds);
}

// Every overlapping pair keeps its order.
::testing::AssertionResult KeepsOverlapsInOrder(const std::vector<BatchEntry>& entries,
                                                const std::vector<std::size_t>& order) {
    if (order.size() != entries.size()) return ::testing::AssertionFailure() << "not a permutation";
    std::vector<std::size_t> position(entries.size());
    // Turns the order around, from "which entry is drawn at place p" to "at which place is entry i
    // drawn": order {2, 0, 1} gives position {1, 2, 0}.
    for (std::size_t p = 0; p < order.size(); ++p) position[order[p]] = p;
    // With i < j, entry j was submitted later and has to stay on top. Pairs that do not overlap
    // may swap freely, which is what lets batches merge.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (Overlap(entries[i], entries[j]) && position[i] > position[j])
                return ::testing::AssertionFailure() << "entry " << j << " drawn before " << i << " which it covers";
    return ::testing::AssertionSuccess();
}

// Counts runs of equal neighbouring keys: textures 1, 1, 2, 1 make three batches, and an empty
// order makes none.
int Batches(const std::vector<BatchEntry>& entries, const std::vector<std::size_t>& order) {
    int batches = 0;
    for (std::size_t p = 0; p < order.size(); ++p)
        if (p == 0 || !(entries[order[p]].key == entries[order[p - 1]].key)) ++batches;
    return batches;
}
} // namespace

TEST(DrawBatcher, GroupsSeparateWidgetsByTextureAndKeepsCoveringOrder) {
    struct Case {
        const char* name;
        std::vector<BatchEntry> entries;
        int batches;
    };
    // In the first case each text overlaps only its own tile, so 0, 2, 4, 1, 3, 5 is a valid order
    // with two runs. In the unbounded case the middle entry pins both others, leaving textures 1,
    // 2, 1 and three batches.
    const std::vector<Case> cases = {
        {"tiles side by side, each a picture under a text",
         {Entry(0, 0, 100, 100, 1), Entry(10, 10, 80, 20, 2), Entry(200, 0, 100, 100, 1), Entry(210, 10, 80, 20, 2),
          Entry(400, 0, 100, 100, 1), Entry(410, 10, 80, 20, 2)},
         2},
        {"a stack that alternates textures cannot merge",
         {Entry(0, 0, 100, 100, 1), Entry(0, 0, 100, 100, 2), Entry(0, 0, 100, 100, 1)},
         3},
        {"same texture over itself stays one batch", {Entry(0, 0, 100, 100, 1), Entry(50, 50, 100, 100, 1)}, 1},
        {"text that may overflow covers everything after it",
         {Entry(0, 0, 10, 10, 1), Entry(500, 500, 10, 10, 2, true), Entry(900, 900, 10, 10, 1)},
         3},
        {"touching edges do not overlap",
         {Entry(0, 0, 100, 100, 1), Entry(100, 0, 100, 100, 2), Entry(200, 0, 100, 100, 1)},
         2},
    };
    for (const Case& c : cases) {
        auto order = DrawBatcher::Order(c.entries);
        // Both checks are needed: an order that merges nothing would pass the first alone, and one
        // that breaks the layering could pass the second.
        EXPECT_TRUE(KeepsOverlapsInOrder(c.entries, order)) << c.name;
        EXPECT_EQ(Batches(c.entries, order), c.batches) << c.name;
    }
}

TEST(DrawBatcher, ClipRectanglesSplitBatches) {
    BatchEntry inside = Entry(0, 0, 10, 10, 1);
    inside.key.clipped = true;
    inside.key.clip = Rect(0, 0, 50, 50);
    // All three share a texture and none overlap, so only the clip keeps the middle one apart: the
    // two clipped entries join, giving two batches.
    std::vector<BatchEntry> entries = {inside, Entry(100, 0, 10, 10, 1), inside};
    entries[2].bounds = Rect(20, 0, 10, 10);
    auto order = DrawBatcher::Order(entries);
    EXPECT_EQ(Batches(entries, order), 2);
}

TEST(DrawBatcher, RandomScreensKeepEveryOverlapInOrder) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0, 1200), size(1, 300);
    std::uniform_int_distribution<int> texture(1, 4), rare(0, 40), count(1, 220);
    DrawBatcher kept; // one batcher for every round, as the painter keeps one
    for (int round = 0; round < 50; ++round) {
        std::vector<BatchEntry> entries;
        // Screens of every size, so the kept grid and lists shrink and grow.
        int entryCount = round == 0 ? 150 : count(random);
        // Every third round squeezes positions into 0 to 4 while sizes reach 300, so nearly
        // everything overlaps; the other rounds spread entries over 1200 units.
        float spread = round % 3 == 0 ? 300.0f : 1.0f;
        for (int i = 0; i < entryCount; ++i)
            entries.push_back(Entry(position(random) / spread, position(random) / spread, size(random), size(random),
                                    static_cast<std::uintptr_t>(texture(random)), rare(random) == 0));
        auto order = DrawBatcher::Order(entries);
        ASSERT_TRUE(KeepsOverlapsInOrder(entries, order)) << "round " << round;
        EXPECT_EQ(kept.Arrange(entries), order) << "a reused batcher orders as a fresh one, round " << round;
    }
}
