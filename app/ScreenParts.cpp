#include "app/ScreenParts.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

void CoverTint::OnLateUpdate() {
    if (RawImage* cover = GetComponent<RawImage>()) cover->color = cover->texture ? Color::White() : empty;
}

void KeepAspect::OnUpdate() {
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return;
    float height = rect->Width() * heightPerWidth;
    if (rect->sizeDelta.y != height) rect->sizeDelta.y = height;
}

void DimWhenDisabled::OnLateUpdate() {
    Selectable* control = GetComponent<Selectable>();
    CanvasGroup* group = GetComponent<CanvasGroup>();
    if (!control || !group) return;
    float alpha = control->interactable ? 1.0f : 0.4f;
    if (group->alpha != alpha) group->alpha = alpha;
}
