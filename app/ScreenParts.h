// Small behaviours of the client's screens that the library's components leave to
// the layout: a cover that shows a quiet surface until its picture arrives, a
// control that dims while disabled, and a rectangle that keeps a 16:9 height for
// whatever width its anchors give it, a label as high as its lines.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Color.h"

#include <string>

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

// A label whose height follows its text: the lines its width and maxLines give, never
// less than minHeight, so the stack around it moves what comes after. The text is
// laid out again only when it, the width or the size on the screen change.
class Text;
class FitHeightToText : public Component {
public:
    float minHeight = 0;
    void OnUpdate() override;

private:
    float NeededHeight(const Text& label, float width, float pixelsPerUnit);
    std::string laidText;
    float laidWidth = -1, laidScale = -1, laidHeight = 0;
    int laidSize = -1, laidMaxLines = -1;
};

class KeepAspect : public Component {
public:
    float heightPerWidth = 9.0f / 16.0f;
    void OnUpdate() override;
};

// A thin bar at the right edge of a scroll view that shows which part of its content
// is in view; hidden while everything fits.
class ScrollRect;
class RectTransform;
class ScrollIndicator : public Component {
public:
    Ref<ScrollRect> view;
    // A child of this object's (a track along the view's right edge), anchored to
    // the track's top.
    Ref<RectTransform> thumb;
    void OnLateUpdate() override;
};
