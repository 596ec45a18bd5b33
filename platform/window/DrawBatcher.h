// Orders widgets for drawing so that those sharing a texture and a clip rectangle
// draw as one batch, without changing what the screen shows: a widget still draws
// after every earlier widget it overlaps, unless both are in the same batch, where
// their order is kept. Software renderers pay per draw call, so this is most of a
// frame's cost with many small textured widgets.
#pragma once

#include "platform/render/Rect.h"

#include <cstdint>
#include <utility>
#include <vector>

struct BatchKey {
    std::uintptr_t texture = 0;
    bool clipped = false;
    Rect clip;
    bool operator==(const BatchKey&) const = default;
};

struct BatchEntry {
    Rect bounds;            // where it may draw
    bool unbounded = false; // may draw anywhere (text let overflow its rectangle)
    BatchKey key;
};

class DrawBatcher {
public:
    // Indices into entries in drawing order.
    static std::vector<std::size_t> Order(const std::vector<BatchEntry>& entries);
    // The same, in lists this batcher keeps for its next call (the painter orders
    // every frame): valid until then.
    const std::vector<std::size_t>& Arrange(const std::vector<BatchEntry>& entries);

private:
    std::vector<int> layers;
    std::vector<std::size_t> seen, unbounded, order;
    // The grid's cells (by row then column) as lists threaded through one array:
    // each cell's first link, and each link's entry and the next link of its cell.
    std::vector<int> cellHeads;
    std::vector<std::pair<std::size_t, int>> cellLinks;
};
