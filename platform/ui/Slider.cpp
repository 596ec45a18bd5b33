/*
 * Turns pointer presses, drags, directional moves and direct calls into one stored value, and
 * shows it through the anchors of the fill and the handle. A press or drag goes from
 * SetFromPointer through SetNormalizedValue to SetValue, and a move along the axis calls SetValue
 * itself. They all end in Set, which clamps, stores, places the visuals and then notifies. The
 * limits and the direction are plain fields, so changing one moves nothing on screen until
 * UpdateVisuals runs.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

bool Slider::IsHorizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
}

bool Slider::IsReversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

float Slider::ClampValue(float raw) const {
    // Sorted because std::clamp needs its low bound first, while minValue may be the larger of the
    // two.
    float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    float clamped = std::clamp(raw, low, high);
    return wholeNumbers ? std::round(clamped) : clamped;
}

void Slider::Set(float newValue, bool notify) {
    float clamped = ClampValue(newValue);
    // Compared after clamping, so pushing past an end is no change: at 1 in a 0 to 1 range,
    // setting 1.3 runs no callback.
    if (clamped == value) return;
    value = clamped;
    // Placed before the callbacks run, so a listener finds the value and the visuals in agreement.
    UpdateVisuals();
    if (notify) onValueChanged.Run(value);
}

void Slider::SetValue(float newValue) { Set(newValue, true); }
void Slider::SetValueWithoutNotify(float newValue) { Set(newValue, false); }

float Slider::NormalizedValue() const {
    // An empty range would divide by zero; it counts as the start.
    if (minValue == maxValue) return 0;
    // Holds for a descending range too: from 10 to 0, a value of 4 gives -6 / -10 = 0.6. The clamp
    // covers a value left outside limits that changed later.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

// The fill spans from the start edge to the value; the handle sits at the value.
void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    int axis = IsHorizontal() ? 0 : 1;
    auto setAxis = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo = fill->anchorMin, hi = fill->anchorMax;
        // The start edge is at anchor 1 when reversed, so 0.3 fills from 0.7 to 1.
        if (IsReversed()) {
            setAxis(lo, 1 - t);
            setAxis(hi, 1);
        } else {
            setAxis(lo, 0);
            setAxis(hi, t);
        }
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.Get()) {
        float at = IsReversed() ? 1 - t : t;
        Vector2 lo = handle->anchorMin, hi = handle->anchorMax;
        setAxis(lo, at);
        setAxis(hi, at);
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

void Slider::OnEnable() { UpdateVisuals(); }

// The value under the pointer, measured along the slider's own rectangle (the fill
// area of the handle when one is set would differ only by its insets).
void Slider::SetFromPointer(const PointerEventData& data) {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    Rect screen = rect->ScreenRect();
    float length = IsHorizontal() ? screen.width : screen.height;
    // A rectangle without length has no position to measure and would divide by zero.
    if (length <= 0) return;
    float along = IsHorizontal() ? (data.position.x - screen.x) / length : (data.position.y - screen.y) / length;
    along = std::clamp(along, 0.0f, 1.0f);
    // Right to left, a press at 0.2 of the width means 0.8 of the range.
    SetNormalizedValue(IsReversed() ? 1 - along : along);
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (!IsActiveAndEnabled() || !IsInteractable() || data.button != PointerButton::Left) return;
    Selectable::OnPointerDown(data);
    // Set before onPointerDown runs, so its listeners read the pressed value.
    SetFromPointer(data);
    onPointerDown.Run();
}

void Slider::OnPointerUp(PointerEventData& data) {
    // Not gated like the press: a slider disabled while held still passes the release on.
    Selectable::OnPointerUp(data);
    if (data.button == PointerButton::Left) onPointerUp.Run();
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& data) {
    if (!IsActiveAndEnabled() || !IsInteractable() || data.button != PointerButton::Left) return;
    SetFromPointer(data);
    onDrag.Run();
}

// Moves along the slider's axis change the value by a tenth of the range (one for
// whole numbers); moves across it navigate.
void Slider::OnMove(AxisEventData& data) {
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnMove(data);
        return;
    }
    float step = moveStep > 0 ? moveStep : wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    bool horizontalMove = data.moveDir == MoveDirection::Left || data.moveDir == MoveDirection::Right;
    // None counts as not horizontal, so without its own test it would change a vertical slider.
    if (horizontalMove != IsHorizontal() || data.moveDir == MoveDirection::None) {
        Selectable::OnMove(data);
        return;
    }
    bool towardsMax = data.moveDir == MoveDirection::Right || data.moveDir == MoveDirection::Up;
    if (IsReversed()) towardsMax = !towardsMax;
    // Used even when the value is already at its end, so a move along the axis never falls through
    // to navigation.
    data.Use();
    SetValue(value + (towardsMax ? step : -step));
}
