/*
 * Gathers the active children afresh for each query, finds the asked child among them by address
 * and turns the cell a subclass computes into an anchored layout. Sizes can nest: a fitted child
 * that is itself a group is measured through its own PreferredSize.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/RectTransform.h"

RectTransform* LayoutGroup::OwnRect() const { return GetComponent<RectTransform>(); }

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> children;
    AppendLayoutChildren(children);
    return children;
}

const std::vector<RectTransform*>& LayoutGroup::PlacedChildren() const {
    // The returned reference is to the group's one list, which the next call on this group clears
    // and refills, so callers must not keep it.
    placed.clear();
    AppendLayoutChildren(placed);
    return placed;
}

void LayoutGroup::AppendLayoutChildren(std::vector<RectTransform*>& into) const {
    if (!HasObject()) return;
    for (const auto& child : Object().Children())
        if (!child->IsDestroyed() && child->ActiveSelf())
            if (auto* rect = child->GetComponent<RectTransform>()) into.push_back(rect);
}

// The cell (top-left based, y down) becomes a layout anchored at the group's
// top-left corner, keeping the child's own pivot.
bool LayoutGroup::ChildLayout(const RectTransform& child, Vector2 groupSize, RectLayout& out) const {
    const std::vector<RectTransform*>& children = PlacedChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i] != &child) continue;
        Rect cell = CellOf(i, children, groupSize);
        out.anchorMin = out.anchorMax = {0, 1};
        out.pivot = child.pivot;
        out.sizeDelta = cell.Size();
        // Pivot y counts up from the bottom while cells count down, hence 1 - pivot.y and the
        // minus. A 100 by 40 cell at (10, 20) with a centred pivot gives (60, -40).
        out.anchoredPosition = {cell.x + child.pivot.x * cell.width, -(cell.y + (1 - child.pivot.y) * cell.height)};
        return true;
    }
    return false;
}

Vector2 LayoutGroup::OwnSizeOf(const RectTransform& child) {
    Vector2 size = child.sizeDelta;
    const auto* fitter = child.GetComponent<ContentSizeFitter>();
    const LayoutGroup* group = child.GetComponent<LayoutGroup>();
    // Without both an enabled fitter and an enabled group, the size delta stands.
    if (!fitter || !fitter->IsEnabled() || !group || !group->IsEnabled()) return size;
    const Vector2 preferred = group->PreferredSize(size);
    if (fitter->horizontalFit == FitMode::PreferredSize) size.x = preferred.x;
    if (fitter->verticalFit == FitMode::PreferredSize) size.y = preferred.y;
    return size;
}
