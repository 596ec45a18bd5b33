#include "app/ScreenParts.h"

#include <algorithm>

#include "platform/render/Screen.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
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

int ResponsiveColumns::ColumnsFor(int pixelWidth) {
    if (pixelWidth < 1100) return 3;
    if (pixelWidth < 1600) return 4;
    if (pixelWidth < 1800) return 5;
    return 6;
}

void ResponsiveColumns::OnUpdate() {
    GridLayoutGroup* grid = GetComponent<GridLayoutGroup>();
    RectTransform* rect = GetComponent<RectTransform>();
    if (!grid || !rect) return;
    const int columns = ColumnsFor(Screen::Width());
    const float room = rect->Width() - static_cast<float>(grid->padding.left + grid->padding.right) -
                       grid->spacing.x * static_cast<float>(columns - 1);
    const float width = std::max(80.0f, room / static_cast<float>(columns));
    const Vector2 cell(width, width * 9.0f / 16.0f + textHeight);
    if (grid->constraint != GridConstraint::FixedColumnCount || grid->constraintCount != columns) {
        grid->constraint = GridConstraint::FixedColumnCount;
        grid->constraintCount = columns;
    }
    if (!(grid->cellSize == cell)) grid->cellSize = cell;
}

void ScrollIndicator::OnLateUpdate() {
    ScrollRect* scroll = view.Get();
    RectTransform* bar = thumb.Get();
    if (!scroll || !bar || !scroll->content) return;
    RectTransform* viewRect = scroll->GetComponent<RectTransform>();
    if (!viewRect) return;
    const float viewHeight = viewRect->Height();
    const float contentHeight = scroll->content->Height();
    const bool scrolls = contentHeight > viewHeight + 1;
    if (bar->Object().ActiveSelf() != scrolls) bar->Object().SetActive(scrolls);
    if (!scrolls) return;
    // The thumb's share of the track is the share of the content in view; it sits
    // as far down as the view is.
    const float height = std::max(24.0f, viewHeight * viewHeight / contentHeight);
    const float position = std::clamp(scroll->VerticalNormalizedPosition(), 0.0f, 1.0f);
    const float top = (1.0f - position) * (viewHeight - height);
    if (bar->sizeDelta.y != height) bar->sizeDelta.y = height;
    if (bar->anchoredPosition.y != -top) bar->anchoredPosition.y = -top;
}
