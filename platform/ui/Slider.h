// A value between minValue and maxValue set by pressing or dragging along the
// slider's rectangle, or by moves along its direction while selected (moveStep). It places its
// fill rectangle (anchors 0..value) and its handle (anchored at the value) whenever
// the value changes. onValueChanged runs for every change not made WithoutNotify;
// onPointerDown, onDrag and onPointerUp run for the pointer's events on it.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public InitializePotentialDragHandler, public DragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    // What one move changes while selected; 0 takes a tenth of the range (one for
    // whole numbers).
    float moveStep = 0;

    CallbackList<float> onValueChanged;
    CallbackList<> onPointerDown;
    CallbackList<> onDrag;
    CallbackList<> onPointerUp;

    float Value() const { return value; }
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);
    // Places the fill and handle for the current value.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnMove(AxisEventData& data) override;
    void OnEnable() override;

private:
    void Set(float newValue, bool notify);
    float ClampValue(float raw) const;
    void SetFromPointer(const PointerEventData& data);
    bool IsHorizontal() const;
    bool IsReversed() const;
    float value = 0;
};
