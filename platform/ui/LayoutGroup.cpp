#include "platform/ui/LayoutGroup.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

RectTransform* LayoutGroup::OwnRect() const { return GetComponent<RectTransform>(); }

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> children;
    if (!HasObject()) return children;
    for (const auto& child : Object().Children())
        if (!child->IsDestroyed() && child->ActiveSelf())
            if (auto* rect = child->GetComponent<RectTransform>()) children.push_back(rect);
    return children;
}

// The cell (top-left based, y down) becomes a layout anchored at the group's
// top-left corner, keeping the child's own pivot.
bool LayoutGroup::ChildLayout(const RectTransform& child, Vector2 groupSize, RectLayout& out) const {
    auto children = LayoutChildren();
    int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
        if (children[static_cast<std::size_t>(i)] != &child) continue;
        Rect cell = CellOf(i, count, child, groupSize);
        out.anchorMin = out.anchorMax = {0, 1};
        out.pivot = child.pivot;
        out.sizeDelta = cell.Size();
        out.anchoredPosition = {cell.x + child.pivot.x * cell.width, -(cell.y + (1 - child.pivot.y) * cell.height)};
        return true;
    }
    return false;
}
