/*
 * Draws a frame around the selected control from four thin images on a canvas of its own. Build
 * makes the edges once, hidden; OnLateUpdate then moves them to the selection each frame or calls
 * Hide.
 */
#include "app/FocusRing.h"

#include "app/ScreenKit.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace {
constexpr float kWidth = 2;
constexpr float kGap = 2;
} // namespace

FocusRing& FocusRing::Build(Scene& scene) {
    SceneObject& object = scene.CreateObject("FocusCanvas");
    object.AddComponent<RectTransform>();
    // The high order puts the ring over canvases with a lower one.
    object.AddComponent<Canvas>().sortingOrder = 100;
    FocusRing& ring = object.AddComponent<FocusRing>();
    for (std::size_t i = 0; i < ring.edges.size(); ++i) {
        SceneObject& edge = scene.CreateObject("FocusEdge", &object);
        edge.AddComponent<RectTransform>(Place::BottomLeft(0, 0, 0, 0));
        UiImage& image = edge.AddComponent<UiImage>();
        image.color = Palette::kAccent;
        // The edges lie over the screens and must not catch presses meant for the controls.
        image.raycastTarget = false;
        ring.edges[i] = &image;
    }
    ring.Hide();
    return ring;
}

void FocusRing::Hide() {
    for (const Ref<UiImage>& edge : edges)
        if (edge && edge->Object().ActiveSelf()) edge->Object().SetActive(false);
}

void FocusRing::OnLateUpdate() {
    EventSystem* system = EventSystem::Current();
    SceneObject* selected = system ? system->CurrentSelectedSceneObject() : nullptr;
    RectTransform* rect = selected && selected->ActiveInHierarchy() ? selected->GetComponent<RectTransform>() : nullptr;
    // A control that is less than half opaque through its canvas groups counts as not shown, so
    // the ring does not frame a faded screen.
    if (!rect || CanvasGroup::EffectiveAlpha(*selected) < 0.5f) {
        Hide();
        return;
    }
    Rect r = rect->ScreenRect();
    // The ring stands kGap + kWidth = 4 outside the control. A control at (100, 50) sized 200 × 40
    // gives x0 = 96, y0 = 46, w = 208 and h = 48; the edges are bottom, top (y = 92), left and
    // right (x = 302).
    float x0 = r.x - kGap - kWidth, y0 = r.y - kGap - kWidth;
    float w = r.width + 2 * (kGap + kWidth), h = r.height + 2 * (kGap + kWidth);
    const Rect places[4] = {
        {x0, y0, w, kWidth}, {x0, y0 + h - kWidth, w, kWidth}, {x0, y0, kWidth, h}, {x0 + w - kWidth, y0, kWidth, h}};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!edges[i]) continue;
        edges[i]->Object().SetActive(true);
        if (RectTransform* edge = edges[i]->GetRectTransform())
            edge->SetLayout(Place::BottomLeft(places[i].x, places[i].y, places[i].width, places[i].height));
    }
}
