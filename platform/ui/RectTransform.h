// The rectangle of a UI element, placed in its parent's rectangle by anchors, pivot,
// anchored position and size delta (RectLayout). Everything is resolved on demand
// from the hierarchy, so reads are always current: a root canvas places itself from
// the screen size and its scaler, a layout group places its active children, a
// content size fitter sizes its element. World corners run bottom-left, top-left,
// top-right, bottom-right. For a screen-space overlay canvas world units are screen
// pixels (origin bottom-left).
#pragma once

#include "platform/render/Rect.h"
#include "platform/render/Transform.h"
#include "platform/ui/RectLayout.h"

#include <array>

class Camera;
class Canvas;

enum class RectEdge { Left, Right, Top, Bottom };
enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Transform {
public:
    RectTransform() = default;
    explicit RectTransform(const RectLayout& layout);

    // Scene settings (what this element asks for; a layout group or a canvas may
    // override them: see EffectiveLayout).
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    RectLayout OwnLayout() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
    void SetLayout(const RectLayout& layout);
    // The layout in force: the own one, or the one its driver imposes.
    RectLayout EffectiveLayout() const;
    // The same inside a parent rectangle already known (drawing walks use it).
    RectLayout EffectiveLayoutIn(const Rect& parentRect) const;
    // The rectangle (relative to the pivot) and the pivot's position in the parent
    // for a known parent rectangle.
    Rect RectIn(const Rect& parentRect, Vector2* pivotPosition = nullptr) const;
    // The same for a caller that knows whether this element is a root canvas (its
    // canvas, else null): a walk down from the canvas knows it without asking.
    Rect RectIn(const Rect& parentRect, const Canvas* ownRootCanvas, Vector2* pivotPosition) const;
    // The world matrix of this element (not a root canvas) under its parent's, with
    // its pivot at pivotPosition in the parent.
    Matrix4x4 WorldUnder(const Matrix4x4& parentWorld, Vector2 pivotPosition) const;
    // Who drives it, if anyone (for tools): a root canvas, a layout group or a fitter.
    bool IsDriven() const;

    // The resolved rectangle relative to the pivot, in local units.
    Rect GetRect() const;
    Vector2 Size() const { return GetRect().Size(); }
    float Width() const { return GetRect().width; }
    float Height() const { return GetRect().height; }

    std::array<Vector3, 4> WorldCorners() const;
    std::array<Vector3, 4> LocalCorners() const;
    // Corners and bounding rectangle on the screen in pixels (through the root
    // canvas's camera for a screen-space camera canvas).
    std::array<Vector2, 4> ScreenCorners() const;
    Rect ScreenRect() const;
    // The world position of the pivot.
    Vector3 PivotWorldPosition() const { return Position(); }

    // A world point on the screen as UI code converts it: through the camera, or
    // the point's own x and y when there is none (overlay canvases).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);

    // Anchors this element to one edge of its parent with an inset from that edge
    // and a size along that axis (the other axis is left alone).
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
    // Makes the size along the axis this value, keeping the anchors.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // The same inside a parent of a size already known.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size, Vector2 parentSize);

    // The local depth (z), which the layout leaves alone.
    float LocalZ() const { return localPosition.z; }

    RectTransform* ParentRect() const;
    // The canvas at the root of this element's hierarchy (none outside canvases).
    Canvas* RootCanvas() const;

    Transform* ParentTransform() const override;
    Vector3 LocalPosition() const override;
    void SetLocalPosition(Vector3 value) override;
    Quaternion LocalRotation() const override;
    Vector3 LocalScale() const override;
    Matrix4x4 LocalToWorldMatrix() const override;

private:
    // The world matrix and the rectangle together, in one pass down from the top.
    void Resolve(Matrix4x4& world, Rect& rect) const;
    RectTransform* ParentRectOfPlaced() const;
    Canvas* OwnRootCanvas() const;
    RectLayout LayoutIn(const Rect& parentRect, const Canvas* ownRootCanvas) const;
    Rect ParentRectOrEmpty() const;
};
