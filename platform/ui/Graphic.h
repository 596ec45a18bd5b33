// The base of every drawn widget (image, raw image, text label): a colour and
// whether the pointer can hit it. It draws over its RectTransform's rectangle.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Color.h"
#include "platform/ui/UiDrawItem.h"

class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    // Whether pointer events can land on this graphic.
    bool raycastTarget = true;

    RectTransform* GetRectTransform() const;
    // What the renderer draws for it; a bare Graphic is a plain rectangle.
    virtual UiDrawKind DrawKind() const { return UiDrawKind::Rect; }
    void SetColor(Color value) { color = value; }
};
