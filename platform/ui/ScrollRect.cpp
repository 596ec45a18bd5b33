#include "platform/ui/ScrollRect.h"

#include <algorithm>

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* view = viewport.Get()) return view;
    return GetComponent<RectTransform>();
}

// Both rectangles in the viewport's local units (the content's corners taken through
// the world, so scale and nesting between them are honoured).
bool ScrollRect::Bounds(Rect& contentBounds, Rect& viewBounds) const {
    RectTransform* view = ViewRect();
    RectTransform* inner = content.Get();
    if (!view || !inner) return false;
    viewBounds = view->GetRect();
    Matrix4x4 toView = view->WorldToLocalMatrix();
    auto corners = inner->WorldCorners();
    Vector3 first = toView.MultiplyPoint3x4(corners[0]);
    float x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
    for (const auto& corner : corners) {
        Vector3 p = toView.MultiplyPoint3x4(corner);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    contentBounds = Rect::MinMax(x0, y0, x1, y1);
    return true;
}

namespace {
float Normalized(float viewMin, float viewSize, float contentMin, float contentSize) {
    float room = contentSize - viewSize;
    if (room <= 0) return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / room;
}
} // namespace

float ScrollRect::VerticalNormalizedPosition() const {
    Rect c, v;
    if (!Bounds(c, v)) return 0;
    return Normalized(v.y, v.height, c.y, c.height);
}

float ScrollRect::HorizontalNormalizedPosition() const {
    Rect c, v;
    if (!Bounds(c, v)) return 0;
    return Normalized(v.x, v.width, c.x, c.width);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }

// Puts the content where the view's edge lies at that fraction of the room left.
void ScrollRect::SetNormalized(float value, int axis) {
    if (movementType == ScrollMovement::Clamped) value = std::clamp(value, 0.0f, 1.0f);
    Rect c, v;
    if (!Bounds(c, v)) return;
    float room = axis == 0 ? c.width - v.width : c.height - v.height;
    // Content that fits the view has nothing to scroll: it stays where its layout put it.
    if (room <= 0) return;
    float viewMin = axis == 0 ? v.x : v.y;
    float contentMin = axis == 0 ? c.x : c.y;
    float wantedContentMin = viewMin - value * room;
    float shift = wantedContentMin - contentMin;
    if (shift == 0) return;
    MoveContent(axis == 0 ? Vector2(shift, 0) : Vector2(0, shift));
}

// The largest part of the move that keeps the content over the view's edges.
Vector2 ScrollRect::ClampedOffset(Vector2 delta) const {
    if (movementType == ScrollMovement::Unrestricted) return delta;
    Rect c, v;
    if (!Bounds(c, v)) return delta;
    // Content shorter than the view stays at the view's top (vertically) or left.
    auto clampAxis = [](float d, float cMin, float cSize, float vMin, float vSize, bool pinToFarEdge) {
        float lowest = vMin + vSize - cSize; // content min when its far edge meets the view's
        float highest = vMin;
        if (cSize < vSize) lowest = highest = pinToFarEdge ? vMin + vSize - cSize : vMin;
        float moved = std::clamp(cMin + d, lowest, highest);
        return moved - cMin;
    };
    return {clampAxis(delta.x, c.x, c.width, v.x, v.width, false),
            clampAxis(delta.y, c.y, c.height, v.y, v.height, true)};
}

void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* inner = content.Get();
    RectTransform* view = ViewRect();
    if (!inner || !view) return;
    // The content's parent may scale its units; move in the parent's units.
    Vector3 worldDelta = view->LocalToWorldMatrix().MultiplyVector(Vector3(delta, 0));
    RectTransform* parent = inner->ParentRect();
    Vector3 parentDelta = parent ? parent->WorldToLocalMatrix().MultiplyVector(worldDelta) : worldDelta;
    Vector2 before = NormalizedPosition();
    inner->anchoredPosition += parentDelta.XY();
    Vector2 after = NormalizedPosition();
    if (!(after == before)) onValueChanged.Run(after);
}

Vector2 ScrollRect::PointerInView(Vector2 screenPosition) const {
    RectTransform* view = ViewRect();
    if (!view) return screenPosition;
    Rect screen = view->ScreenRect();
    Rect local = view->GetRect();
    float sx = screen.width > 0 ? local.width / screen.width : 1;
    float sy = screen.height > 0 ? local.height / screen.height : 1;
    return {screenPosition.x * sx, screenPosition.y * sy};
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (!IsActiveAndEnabled() || data.button != PointerButton::Left) return;
    dragging = true;
    // From where the press was, so the content stays under the pointer.
    pointerStart = PointerInView(data.pressPosition);
    contentStart = content.Get() ? content->anchoredPosition : Vector2();
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!dragging || !IsActiveAndEnabled()) return;
    Vector2 moved = PointerInView(data.position) - pointerStart;
    RectTransform* inner = content.Get();
    if (!inner) return;
    // Back to the start, then move by the whole drag as far as the edges allow.
    Vector2 wanted(horizontal ? moved.x : 0, vertical ? moved.y : 0);
    Vector2 sinceStart = inner->anchoredPosition - contentStart;
    Vector2 step = ClampedOffset(wanted - sinceStart);
    if (step.SqrMagnitude() > 0) MoveContent(step);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActiveAndEnabled()) return;
    Vector2 delta = data.scrollDelta;
    if (vertical && !horizontal && delta.y == 0) delta.y = delta.x;
    // A wheel notch up shows what lies above: the content moves down.
    Vector2 move(horizontal ? -delta.x * scrollSensitivity : 0, vertical ? -delta.y * scrollSensitivity : 0);
    Vector2 step = ClampedOffset(move);
    if (step.SqrMagnitude() > 0) MoveContent(step);
    data.Use();
}
