// Small behaviours of the client's screens that the library's components leave to
// the layout: a cover that shows a quiet surface until its picture arrives, a
// control that dims while disabled, and a rectangle that keeps a 16:9 height for
// whatever width its anchors give it.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Color.h"

class CoverTint : public Component {
public:
    Color empty;
    void OnLateUpdate() override;
};

// A control drawn at 40 % opacity, label and all, while it cannot be used (through
// a canvas group of its own, which multiplies with the menus' fades).
class DimWhenDisabled : public Component {
public:
    void OnLateUpdate() override;
};

class KeepAspect : public Component {
public:
    float heightPerWidth = 9.0f / 16.0f;
    void OnUpdate() override;
};
