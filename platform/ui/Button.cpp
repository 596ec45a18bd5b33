#include "platform/ui/Button.h"

#include "platform/core/Time.h"

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Run();
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    Press();
}

// A submit has no pointer to lift, so the pressed look is shown for a moment.
void Button::OnSubmit(BaseEventData& data) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    data.Use();
    pressedFlashUntil = Time::UnscaledTime() + 0.1;
    Press();
}
