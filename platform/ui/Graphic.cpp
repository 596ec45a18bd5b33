/*
 * Finds the RectTransform beside the graphic, anew on each call.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/RectTransform.h"

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }
