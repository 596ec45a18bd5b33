#include "platform/window/LayerDamage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
using Filed = std::pair<std::uint64_t, std::size_t>; // print, place in its list

std::vector<Filed> ByPrint(const std::vector<DrawnWidget>& widgets) {
    std::vector<Filed> filed(widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) filed[i] = {widgets[i].print, i};
    std::sort(filed.begin(), filed.end());
    return filed;
}

// Whether the print is in the list at `from` or later.
bool FoundFrom(const std::vector<Filed>& filed, std::uint64_t print, std::size_t from) {
    auto found = std::lower_bound(filed.begin(), filed.end(), Filed{print, from});
    return found != filed.end() && found->first == print;
}

bool Touch(const LayerDamage::Area& a, const LayerDamage::Area& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

LayerDamage::Area Union(const LayerDamage::Area& a, const LayerDamage::Area& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

std::vector<LayerDamage::Area> LayerDamage::Between(const DrawnWidgets& held, const DrawnWidgets& now, float originX,
                                                    float originY, float scaleX, float scaleY, int width, int height) {
    std::vector<Area> areas;
    auto mark = [&](const DrawnWidget& widget) {
        if (widget.x1 <= widget.x0 || widget.y1 <= widget.y0) return;
        int left = static_cast<int>(std::floor((widget.x0 - originX) * scaleX)) - 1;
        int right = static_cast<int>(std::ceil((widget.x1 - originX) * scaleX)) + 1;
        int top = static_cast<int>(std::floor((widget.y0 - originY) * scaleY)) - 1;
        int bottom = static_cast<int>(std::ceil((widget.y1 - originY) * scaleY)) + 1;
        left = std::clamp(left, 0, width);
        right = std::clamp(right, 0, width);
        top = std::clamp(top, 0, height);
        bottom = std::clamp(bottom, 0, height);
        if (right > left && bottom > top) areas.push_back({left, height - bottom, right - left, bottom - top});
    };
    // Both lists walked in order: a widget in both at the same turn is kept; one that
    // is not in the other list from its turn on is gone (or has come); when both are
    // further on in the other list they were drawn in another order, and both mark.
    const std::vector<DrawnWidget>& before = held.widgets;
    const std::vector<DrawnWidget>& after = now.widgets;
    const std::vector<Filed> beforeFiled = ByPrint(before), afterFiled = ByPrint(after);
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (i == before.size()) {
            mark(after[j++]);
        } else if (j == after.size()) {
            mark(before[i++]);
        } else if (before[i].print == after[j].print) {
            ++i;
            ++j;
        } else if (!FoundFrom(beforeFiled, after[j].print, i)) {
            mark(after[j++]);
        } else if (!FoundFrom(afterFiled, before[i].print, j)) {
            mark(before[i++]);
        } else {
            mark(before[i++]);
            mark(after[j++]);
        }
    }
    Merge(areas);
    return areas;
}

long long LayerDamage::TotalSize(const std::vector<Area>& areas) {
    long long total = 0;
    for (const Area& area : areas) total += area.Size();
    return total;
}

// Areas that touch become one; then, while there are too many, the two whose union
// adds the least.
void LayerDamage::Merge(std::vector<Area>& areas) {
    constexpr std::size_t kPairsWorthTrying = 64;
    if (areas.size() > kPairsWorthTrying) {
        Area all = areas.front();
        for (const Area& area : areas) all = Union(all, area);
        areas.assign(1, all);
        return;
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < areas.size() && !merged; ++a)
            for (std::size_t b = a + 1; b < areas.size() && !merged; ++b)
                if (Touch(areas[a], areas[b])) {
                    areas[a] = Union(areas[a], areas[b]);
                    areas.erase(areas.begin() + static_cast<long>(b));
                    merged = true;
                }
    }
    while (areas.size() > kMaxAreas) {
        std::size_t bestA = 0, bestB = 1;
        long long bestCost = -1;
        for (std::size_t a = 0; a < areas.size(); ++a)
            for (std::size_t b = a + 1; b < areas.size(); ++b) {
                long long cost = Union(areas[a], areas[b]).Size() - areas[a].Size() - areas[b].Size();
                if (bestCost < 0 || cost < bestCost) {
                    bestCost = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        areas[bestA] = Union(areas[bestA], areas[bestB]);
        areas.erase(areas.begin() + static_cast<long>(bestB));
        // A union may now touch a third area; that one merges at the next turn.
    }
}
