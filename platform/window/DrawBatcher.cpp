#include "platform/window/DrawBatcher.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace {
// Earlier entries are found through a grid of square cells, so an entry is only
// compared with those near it.
constexpr float kCellSize = 128;
constexpr int kMaxCells = 4096;

auto Tie(const BatchKey& k) { return std::tie(k.texture, k.clipped, k.clip.x, k.clip.y, k.clip.width, k.clip.height); }

struct CellRange {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

class Grid {
public:
    // The cells' lists are the caller's, emptied here but not freed.
    Grid(const std::vector<BatchEntry>& entries, std::vector<int>& heads,
         std::vector<std::pair<std::size_t, int>>& links)
        : heads(heads), links(links) {
        bool any = false;
        for (const BatchEntry& e : entries) {
            if (e.unbounded || e.bounds.IsEmpty()) continue;
            if (!any) {
                minX = e.bounds.x;
                minY = e.bounds.y;
                any = true;
            }
            minX = std::min(minX, e.bounds.x);
            minY = std::min(minY, e.bounds.y);
            maxX = std::max(maxX, e.bounds.XMax());
            maxY = std::max(maxY, e.bounds.YMax());
        }
        columns = std::clamp(static_cast<int>(std::ceil((maxX - minX) / kCellSize)), 1, 64);
        rows = std::clamp(static_cast<int>(std::ceil((maxY - minY) / kCellSize)), 1, kMaxCells / columns);
        heads.assign(static_cast<std::size_t>(columns * rows), -1);
        links.clear();
    }

    CellRange RangeOf(const Rect& r) const {
        auto column = [&](float x) {
            return std::clamp(static_cast<int>((x - minX) / (maxX - minX + 1e-3f) * columns), 0, columns - 1);
        };
        auto row = [&](float y) {
            return std::clamp(static_cast<int>((y - minY) / (maxY - minY + 1e-3f) * rows), 0, rows - 1);
        };
        return {column(r.x), row(r.y), column(r.XMax()), row(r.YMax())};
    }
    // Calls visit(entry) for each entry filed in the cell, latest first.
    template <class Visit>
    void ForEachIn(int x, int y, Visit visit) const {
        for (int link = heads[Index(x, y)]; link >= 0; link = links[static_cast<std::size_t>(link)].second)
            visit(links[static_cast<std::size_t>(link)].first);
    }
    void File(int x, int y, std::size_t entry) {
        int& head = heads[Index(x, y)];
        links.emplace_back(entry, head);
        head = static_cast<int>(links.size() - 1);
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * columns + x); }

    float minX = 0, minY = 0, maxX = 1, maxY = 1;
    int columns = 1, rows = 1;
    std::vector<int>& heads;
    std::vector<std::pair<std::size_t, int>>& links;
};
} // namespace

// Each entry's layer is one above the highest earlier entry of another key that it
// overlaps (the same layer for one of its own key); drawing layer by layer, each
// layer grouped by key, keeps every overlapping pair in its order.
std::vector<std::size_t> DrawBatcher::Order(const std::vector<BatchEntry>& entries) {
    DrawBatcher batcher;
    return batcher.Arrange(entries);
}

const std::vector<std::size_t>& DrawBatcher::Arrange(const std::vector<BatchEntry>& entries) {
    layers.assign(entries.size(), 0);
    seen.assign(entries.size(), static_cast<std::size_t>(-1));
    unbounded.clear();
    Grid grid(entries, cellHeads, cellLinks);
    auto raise = [&](std::size_t i, std::size_t j, int& layer) {
        if (layers[j] + 1 <= layer) return;
        const BatchEntry& a = entries[i];
        const BatchEntry& b = entries[j];
        if (a.unbounded || b.unbounded || a.bounds.Overlaps(b.bounds))
            layer = std::max(layer, layers[j] + (a.key == b.key ? 0 : 1));
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BatchEntry& entry = entries[i];
        int layer = 0;
        if (entry.unbounded) {
            for (std::size_t j = 0; j < i; ++j) raise(i, j, layer);
            unbounded.push_back(i);
        } else if (!entry.bounds.IsEmpty()) {
            for (std::size_t j : unbounded) raise(i, j, layer);
            CellRange range = grid.RangeOf(entry.bounds);
            // The layer is the highest over the entries met, in whatever order.
            for (int y = range.y0; y <= range.y1; ++y)
                for (int x = range.x0; x <= range.x1; ++x)
                    grid.ForEachIn(x, y, [&](std::size_t j) {
                        if (seen[j] == i) return;
                        seen[j] = i;
                        raise(i, j, layer);
                    });
            for (int y = range.y0; y <= range.y1; ++y)
                for (int x = range.x0; x <= range.x1; ++x) grid.File(x, y, i);
        }
        layers[i] = layer;
    }
    order.resize(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal entries stay in their order by the index, which a plain sort keeps
    // without the buffer a stable sort allocates.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (layers[a] != layers[b]) return layers[a] < layers[b];
        auto keyA = Tie(entries[a].key), keyB = Tie(entries[b].key);
        if (keyA != keyB) return keyA < keyB;
        return a < b;
    });
    return order;
}
