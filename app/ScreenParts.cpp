#include "app/ScreenParts.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/RectTransform.h"

void CoverTint::OnLateUpdate() {
    if (RawImage* cover = this->cover.Of(*this)) cover->color = cover->texture ? Color::White() : empty;
}

void KeepAspect::OnUpdate() {
    RectTransform* rect = this->rect.Of(*this);
    if (!rect) return;
    float height = rect->Width() * heightPerWidth;
    if (rect->sizeDelta.y != height) rect->sizeDelta.y = height;
}

void DimWhenDisabled::OnLateUpdate() {
    Selectable* control = this->control.Of(*this);
    CanvasGroup* group = this->group.Of(*this);
    if (!control || !group) return;
    float alpha = control->interactable ? 1.0f : 0.4f;
    if (group->alpha != alpha) group->alpha = alpha;
}
