#include "platform/ui/RectTransform.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutGroup.h"

RectTransform::RectTransform(const RectLayout& layout) { SetLayout(layout); }

void RectTransform::SetLayout(const RectLayout& layout) {
    anchorMin = layout.anchorMin;
    anchorMax = layout.anchorMax;
    pivot = layout.pivot;
    anchoredPosition = layout.anchoredPosition;
    sizeDelta = layout.sizeDelta;
}

Canvas* RectTransform::OwnRootCanvas() const {
    if (!HasObject()) return nullptr;
    Canvas* canvas = Object().GetComponent<Canvas>();
    return canvas && canvas->IsRootCanvas() ? canvas : nullptr;
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* root = nullptr;
    for (const SceneObject* node = HasObject() ? &Object() : nullptr; node; node = node->Parent())
        if (Canvas* canvas = node->GetComponent<Canvas>()) root = canvas;
    return root;
}

// ParentTransform's answer when it is a rect transform, told by the kept answers of
// the object it comes from rather than by a cast (every layout asks it).
RectTransform* RectTransform::ParentRect() const {
    if (!HasObject() || OwnRootCanvas()) return nullptr;
    return ParentRectOfPlaced();
}

// The same for an element known not to be a root canvas.
RectTransform* RectTransform::ParentRectOfPlaced() const {
    for (const SceneObject* node = Object().Parent(); node; node = node->Parent())
        if (Transform* transform = node->GetComponent<Transform>()) {
            RectTransform* rect = node->GetComponent<RectTransform>();
            return rect == transform ? rect : nullptr;
        }
    return nullptr;
}

Transform* RectTransform::ParentTransform() const {
    if (OwnRootCanvas()) return nullptr; // a root canvas is placed on the screen itself
    return Transform::ParentTransform();
}

Rect RectTransform::ParentRectOrEmpty() const {
    RectTransform* parent = ParentRect();
    return parent ? parent->GetRect() : Rect();
}

bool RectTransform::IsDriven() const {
    if (!HasObject()) return false;
    if (OwnRootCanvas()) return true;
    if (auto* fitter = Object().GetComponent<ContentSizeFitter>(); fitter && fitter->IsEnabled()) return true;
    const SceneObject* parent = Object().Parent();
    LayoutGroup* group = parent ? parent->GetComponent<LayoutGroup>() : nullptr;
    return group && group->IsEnabled() && Object().ActiveSelf();
}

RectLayout RectTransform::EffectiveLayout() const { return EffectiveLayoutIn(ParentRectOrEmpty()); }

// A root canvas covers its canvas size around its centre; a layout group places its
// children; a fitter then sizes the element to its own group's needs.
RectLayout RectTransform::EffectiveLayoutIn(const Rect& parentRect) const {
    return LayoutIn(parentRect, OwnRootCanvas());
}

RectLayout RectTransform::LayoutIn(const Rect& parentRect, const Canvas* canvas) const {
    if (canvas) return {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, canvas->CanvasSize()};
    RectLayout layout = OwnLayout();
    if (!HasObject()) return layout;
    if (const SceneObject* parent = Object().Parent())
        if (LayoutGroup* group = parent->GetComponent<LayoutGroup>(); group && group->IsEnabled())
            group->ChildLayout(*this, parentRect.Size(), layout);
    auto* fitter = Object().GetComponent<ContentSizeFitter>();
    if (!fitter || !fitter->IsEnabled()) return layout;
    LayoutGroup* own = Object().GetComponent<LayoutGroup>();
    Vector2 parentSize = parentRect.Size();
    Vector2 preferred = own && own->IsEnabled() ? own->PreferredSize(layout.SizeIn(parentSize)) : Vector2();
    if (fitter->horizontalFit == FitMode::PreferredSize)
        layout.sizeDelta.x = preferred.x - parentSize.x * (layout.anchorMax.x - layout.anchorMin.x);
    if (fitter->verticalFit == FitMode::PreferredSize)
        layout.sizeDelta.y = preferred.y - parentSize.y * (layout.anchorMax.y - layout.anchorMin.y);
    return layout;
}

Rect RectTransform::RectIn(const Rect& parentRect, Vector2* pivotPosition) const {
    return RectIn(parentRect, OwnRootCanvas(), pivotPosition);
}

Rect RectTransform::RectIn(const Rect& parentRect, const Canvas* ownRootCanvas, Vector2* pivotPosition) const {
    RectLayout layout = LayoutIn(parentRect, ownRootCanvas);
    if (pivotPosition) *pivotPosition = layout.PivotPositionIn(parentRect);
    return layout.RectOfSize(layout.SizeIn(parentRect.Size()));
}

Rect RectTransform::GetRect() const { return RectIn(ParentRectOrEmpty()); }

Vector3 RectTransform::LocalPosition() const {
    if (Canvas* canvas = OwnRootCanvas()) return canvas->RootPosition();
    Vector2 pivotPosition;
    RectIn(ParentRectOrEmpty(), &pivotPosition);
    return {pivotPosition.x, pivotPosition.y, localPosition.z};
}

// Moving a rect transform moves its anchored position by the same amount.
void RectTransform::SetLocalPosition(Vector3 value) {
    if (OwnRootCanvas()) return;
    Vector3 current = LocalPosition();
    anchoredPosition += Vector2(value.x - current.x, value.y - current.y);
    localPosition.z = value.z;
}

Quaternion RectTransform::LocalRotation() const {
    if (Canvas* canvas = OwnRootCanvas()) return canvas->RootRotation();
    return localRotation;
}

Vector3 RectTransform::LocalScale() const {
    if (Canvas* canvas = OwnRootCanvas()) {
        float s = canvas->RootScale();
        return {s, s, s};
    }
    return localScale;
}

namespace {
std::array<Vector3, 4> CornersOf(const Rect& r) {
    return {Vector3(r.XMin(), r.YMin(), 0), Vector3(r.XMin(), r.YMax(), 0), Vector3(r.XMax(), r.YMax(), 0),
            Vector3(r.XMax(), r.YMin(), 0)};
}
} // namespace

std::array<Vector3, 4> RectTransform::LocalCorners() const { return CornersOf(GetRect()); }

// Each level's rectangle and pivot need its parent's rectangle: resolved level by
// level from the top here, where asking each level's pose on its own would resolve
// the whole chain above it again.
void RectTransform::Resolve(Matrix4x4& world, Rect& rect) const {
    if (!HasObject() || OwnRootCanvas()) {
        // Placed on the screen itself (or nowhere): no parent counts.
        rect = RectIn(Rect());
        world = LocalMatrix();
        return;
    }
    Rect parentRect;
    Matrix4x4 parentWorld;
    bool hasParent = true;
    if (RectTransform* parent = ParentRectOfPlaced())
        parent->Resolve(parentWorld, parentRect);
    else if (Transform* other = Transform::ParentTransform())
        parentWorld = other->LocalToWorldMatrix();
    else
        hasParent = false;
    Vector2 pivotPosition;
    rect = RectIn(parentRect, nullptr, &pivotPosition);
    world = hasParent ? WorldUnder(parentWorld, pivotPosition)
                      : Matrix4x4::TRS(Vector3(pivotPosition, localPosition.z), localRotation, localScale);
}

// Most widgets are neither turned nor scaled: their matrix is the parent's moved to
// the pivot, each sum taken in the order the full product takes it, so the result
// is the product's.
Matrix4x4 RectTransform::WorldUnder(const Matrix4x4& parentWorld, Vector2 pivotPosition) const {
    Vector3 at(pivotPosition, localPosition.z);
    const Quaternion& r = localRotation;
    bool plain = r.x == 0 && r.y == 0 && r.z == 0 && r.w == 1 && localScale.x == 1 && localScale.y == 1 &&
                 localScale.z == 1;
    if (!plain) return parentWorld * Matrix4x4::TRS(at, localRotation, localScale);
    Matrix4x4 world = parentWorld;
    for (int row = 0; row < 4; ++row) {
        float sum = 0;
        sum += parentWorld.At(row, 0) * at.x;
        sum += parentWorld.At(row, 1) * at.y;
        sum += parentWorld.At(row, 2) * at.z;
        sum += parentWorld.At(row, 3);
        world.At(row, 3) = sum;
    }
    return world;
}

Matrix4x4 RectTransform::LocalToWorldMatrix() const {
    Matrix4x4 world;
    Rect rect;
    Resolve(world, rect);
    return world;
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    Matrix4x4 world;
    Rect rect;
    Resolve(world, rect);
    auto corners = CornersOf(rect);
    for (auto& corner : corners) corner = world.MultiplyPoint3x4(corner);
    return corners;
}

Vector2 RectTransform::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    return camera ? camera->WorldToScreenPoint(world).XY() : world.XY();
}

std::array<Vector2, 4> RectTransform::ScreenCorners() const {
    auto world = WorldCorners();
    Canvas* canvas = RootCanvas();
    Camera* camera = canvas ? canvas->ActiveCamera() : nullptr;
    std::array<Vector2, 4> screen;
    for (std::size_t i = 0; i < 4; ++i) screen[i] = WorldToScreenPoint(camera, world[i]);
    return screen;
}

Rect RectTransform::ScreenRect() const {
    auto corners = ScreenCorners();
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

// Anchors both ends of the axis at that parent edge, so the element keeps its
// distance from the edge when the parent resizes.
void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
    bool end = edge == RectEdge::Top || edge == RectEdge::Right;
    float anchor = end ? 1.0f : 0.0f;
    float& minA = axis == 0 ? anchorMin.x : anchorMin.y;
    float& maxA = axis == 0 ? anchorMax.x : anchorMax.y;
    minA = maxA = anchor;
    float& sizeD = axis == 0 ? sizeDelta.x : sizeDelta.y;
    sizeD = size;
    float pivotA = axis == 0 ? pivot.x : pivot.y;
    float& pos = axis == 0 ? anchoredPosition.x : anchoredPosition.y;
    pos = end ? -inset - size * (1 - pivotA) : inset + size * pivotA;
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    SetSizeWithCurrentAnchors(axis, size, ParentRectOrEmpty().Size());
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size, Vector2 parentSize) {
    if (axis == RectAxis::Horizontal)
        sizeDelta.x = size - parentSize.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parentSize.y * (anchorMax.y - anchorMin.y);
}
