/*
 * Sets the anchors before the sizes, which are applied relative to them; a parent 800 wide gives a
 * panel 760 wide.
 */
#include "support/PanelSizeLimit.h"

void PanelSizeLimit::OnStart() {
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || !parent) return;
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->SetSizeWithCurrentAnchors(RectAxis::Horizontal, parent->Width() - kMargin);
    rect->SetSizeWithCurrentAnchors(RectAxis::Vertical, parent->Height() - kMargin);
}
