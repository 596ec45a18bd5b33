#include "app/ScreenParts.h"

#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"

void CoverTint::OnLateUpdate() {
    if (RawImage* cover = GetComponent<RawImage>()) cover->color = cover->texture ? Color::White() : empty;
}

void KeepAspect::OnUpdate() {
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return;
    float height = rect->Width() * heightPerWidth;
    if (rect->sizeDelta.y != height) rect->sizeDelta.y = height;
}
