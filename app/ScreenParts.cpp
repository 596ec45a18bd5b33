/*
 * Components that adjust their own object, or a scroll thumb, every frame from the current state
 * of their neighbours. Each looks up what it needs at the time and skips the frame if something is
 * absent, so the order in which components are added does not matter. Sizes are written only when
 * they differ from the present value.
 */
#include "app/ScreenParts.h"

#include <algorithm>

#include "platform/text/TextLayout.h"
#include "platform/text/TextMetrics.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <cmath>

void CoverTint::OnLateUpdate() {
    if (RawImage* cover = GetComponent<RawImage>()) cover->color = cover->texture ? Color::White() : empty;
}

void KeepAspect::OnUpdate() {
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return;
    // A width of 320 gives a height of 180 at the default ratio. The result goes into sizeDelta.y,
    // which is the height only while the vertical anchors coincide.
    float height = rect->Width() * heightPerWidth;
    if (rect->sizeDelta.y != height) rect->sizeDelta.y = height;
}

void FitHeightToText::OnUpdate() {
    Text* label = GetComponent<Text>();
    RectTransform* rect = GetComponent<RectTransform>();
    if (!label || !rect) return;
    const float width = rect->Width();
    const float pixels = rect->ScreenRect().width;
    // Without a width there is no scale to compute, and the division below would be by zero.
    if (width <= 0 || pixels <= 0) return;
    const float height = std::max(minHeight, NeededHeight(*label, width, pixels / width));
    if (rect->sizeDelta.y != height) rect->sizeDelta.y = height;
}

// Laid out as the painter lays it (in pixels, at the size shown), without the cut at
// the rectangle's height.
float FitHeightToText::NeededHeight(const Text& label, float width, float pixelsPerUnit) {
    // The remembered width starts at -1 and the caller passes only positive ones, so the first
    // call always lays out the text.
    if (label.GetText() == laidText && width == laidWidth && pixelsPerUnit == laidScale && label.fontSize == laidSize &&
        label.maxLines == laidMaxLines)
        return laidHeight;
    laidText = label.GetText();
    laidWidth = width;
    laidScale = pixelsPerUnit;
    laidSize = label.fontSize;
    laidMaxLines = label.maxLines;
    laidHeight = 0;
    if (!laidText.empty()) {
        TextLayoutSpec spec;
        spec.Fit(label.LayoutRules(static_cast<float>(label.fontSize) * pixelsPerUnit), width * pixelsPerUnit, -1);
        spec.height = -1;
        spec.SetLines(label.Lines());
        // Back from pixels to canvas units, rounded up so the last line is not cut: 61 pixels at a
        // scale of 1.5 are 40.67 units, which gives 41. Empty text stays at 0, and the caller's
        // minHeight applies.
        laidHeight = std::ceil(TextMetrics::Current().Lay(spec).Height() / pixelsPerUnit);
    }
    return laidHeight;
}

void DimWhenDisabled::OnLateUpdate() {
    Selectable* control = GetComponent<Selectable>();
    CanvasGroup* group = GetComponent<CanvasGroup>();
    if (!control || !group) return;
    float alpha = control->interactable ? 1.0f : 0.4f;
    if (group->alpha != alpha) group->alpha = alpha;
}

void ScrollIndicator::OnLateUpdate() {
    ScrollRect* scroll = view.Get();
    RectTransform* bar = thumb.Get();
    if (!scroll || !bar || !scroll->content) return;
    RectTransform* viewRect = scroll->GetComponent<RectTransform>();
    if (!viewRect) return;
    const float viewHeight = viewRect->Height();
    const float contentHeight = scroll->content->Height();
    // One unit of tolerance keeps the bar from showing over a rounding difference.
    const bool scrolls = contentHeight > viewHeight + 1;
    if (bar->Object().ActiveSelf() != scrolls) bar->Object().SetActive(scrolls);
    if (!scrolls) return;
    // The thumb's share of the track is the share of the content in view; it sits
    // as far down as the view is.
    const float height = std::max(24.0f, viewHeight * viewHeight / contentHeight);
    // Position 1 is the top of the content and 0 its end. A view of 600 over content of 2400 has a
    // thumb of 150 and 450 units of travel, so a position of 0.5 puts it 225 down. The clamp keeps
    // the thumb on the track when the view is pulled past an end.
    const float position = std::clamp(scroll->VerticalNormalizedPosition(), 0.0f, 1.0f);
    const float top = (1.0f - position) * (viewHeight - height);
    if (bar->sizeDelta.y != height) bar->sizeDelta.y = height;
    if (bar->anchoredPosition.y != -top) bar->anchoredPosition.y = -top;
}
