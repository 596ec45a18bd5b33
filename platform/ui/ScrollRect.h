// A view that scrolls its content inside its viewport (the viewport clips what it
// shows). The vertical normalized position is 0 with the content's bottom at the
// viewport's bottom and 1 with its top at the viewport's top; likewise horizontally
// (0 left). Dragging moves the content with the pointer, the wheel scrolls by
// scrollSensitivity canvas units per notch; with Clamped movement the content never
// leaves the viewport's edges. Scrolling moves the content's anchoredPosition.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Ref.h"
#include "platform/render/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventHandlers.h"

enum class ScrollMovement { Unrestricted, Clamped };

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // none: this object's own rectangle
    bool horizontal = true;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Clamped;
    float scrollSensitivity = 30;
    CallbackList<Vector2> onValueChanged;

    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    Vector2 NormalizedPosition() const { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
    RectTransform* ViewRect() const;
    bool IsDragging() const { return dragging; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

private:
    // Content bounds and view bounds in the viewport's local space.
    bool Bounds(Rect& contentBounds, Rect& viewBounds) const;
    void SetNormalized(float value, int axis);
    void MoveContent(Vector2 delta);
    Vector2 ClampedOffset(Vector2 delta) const;
    Vector2 PointerInView(Vector2 screenPosition) const;
    bool dragging = false;
    Vector2 pointerStart;
    Vector2 contentStart;
};
