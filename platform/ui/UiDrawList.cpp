#include "platform/ui/UiDrawList.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {
// What a walk carries from an object to its children.
struct WalkState {
    Matrix4x4 world;
    Rect rect;          // the parent's rectangle in its local units
    float alpha = 1;
    bool interactable = true;
    bool raycasts = true;
    bool clipped = false;
    Rect clip;
};

class Walker {
public:
    explicit Walker(const Scene& scene) {
        std::vector<const Graphic*> coveredList;
        for (Selectable* selectable : scene.FindAll<Selectable>()) {
            if (Graphic* target = selectable->TargetGraphic()) controls.emplace(target, selectable);
            if (selectable->IsActiveAndEnabled()) {
                drawingControls[&selectable->Object()].push_back(selectable);
                selectable->CoveredGraphics(coveredList);
            }
        }
        covered.insert(coveredList.begin(), coveredList.end());
        for (ScrollRect* scroll : scene.FindAll<ScrollRect>())
            if (RectTransform* view = scroll->ViewRect()) viewports.insert(view);
        for (CanvasGroup* group : scene.FindAll<CanvasGroup>())
            if (group->ignoreParentGroups) freshStarts.push_back(group);
    }

    void WalkCanvas(Canvas& canvas) {
        this->canvas = &canvas;
        camera = canvas.ActiveCamera();
        Visit(canvas.Object(), WalkState{});
    }

    // The controls' overlay items go last: above every canvas, hit first.
    std::vector<UiDrawItem> Finish() {
        items.insert(items.end(), std::make_move_iterator(overlay.begin()), std::make_move_iterator(overlay.end()));
        return std::move(items);
    }

private:
    Rect ToScreen(const Matrix4x4& world, const Rect& local) const {
        Vector3 corners[4] = {{local.XMin(), local.YMin(), 0}, {local.XMin(), local.YMax(), 0},
                              {local.XMax(), local.YMax(), 0}, {local.XMax(), local.YMin(), 0}};
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int i = 0; i < 4; ++i) {
            Vector3 w = world.MultiplyPoint3x4(corners[i]);
            Vector2 p = camera ? camera->WorldToScreenPoint(w).XY() : w.XY();
            if (i == 0) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return Rect::MinMax(x0, y0, x1, y1);
    }

    void Visit(SceneObject& object, WalkState state) {
        if (!object.ActiveInHierarchy() || object.IsDestroyed()) return;
        RectTransform* rect = object.GetComponent<RectTransform>();
        Rect local = state.rect;
        if (rect) {
            Vector2 pivotPosition;
            local = rect->RectIn(state.rect, &pivotPosition);
            Matrix4x4 pose = rect == canvas->Object().GetComponent<RectTransform>()
                                 ? Matrix4x4::TRS(canvas->RootPosition(), canvas->RootRotation(),
                                                  Vector3(canvas->RootScale(), canvas->RootScale(), canvas->RootScale()))
                                 : state.world * Matrix4x4::TRS(Vector3(pivotPosition, rect->LocalZ()),
                                                                rect->LocalRotation(), rect->LocalScale());
            state.world = pose;
        }
        ApplyGroups(object, state);
        // A faded-out subtree that takes no pointer (a hidden menu) can be neither
        // seen nor hit: nothing of it goes in the list.
        if (state.alpha <= 0 && !state.raycasts && !HasFreshStartBelow(object)) return;
        Rect screen = ToScreen(state.world, local);
        AddGraphics(object, state, screen);
        if (rect && (object.GetComponent<RectMask>() || viewports.count(rect))) {
            state.clip = state.clipped ? state.clip.Intersection(screen) : screen;
            state.clipped = true;
        }
        state.rect = local;
        for (const auto& child : object.Children()) Visit(*child, state);
        AddControlItems(object);
    }

    void AddControlItems(SceneObject& object) {
        auto found = drawingControls.find(&object);
        if (found == drawingControls.end()) return;
        for (Selectable* control : found->second) {
            auto target = targetItems.find(control);
            if (target == targetItems.end()) continue;
            UiDrawItem own = items[target->second]; // a copy: the control's items may grow the list
            UiDrawSink sink{items, overlay};
            control->AddDrawItems(own, sink);
        }
    }

    // A group below that ignores its parents may show what this subtree hides.
    bool HasFreshStartBelow(const SceneObject& object) const {
        for (const CanvasGroup* group : freshStarts)
            if (group->IsEnabled() && group->Object().IsDescendantOf(object)) return true;
        return false;
    }

    static void ApplyGroups(const SceneObject& object, WalkState& state) {
        for (CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
            if (!group->IsEnabled()) continue;
            if (group->ignoreParentGroups) {
                state.alpha = 1;
                state.interactable = state.raycasts = true;
            }
            state.alpha *= group->alpha;
            state.interactable = state.interactable && group->interactable;
            state.raycasts = state.raycasts && group->blocksRaycasts;
        }
    }

    void AddGraphics(SceneObject& object, const WalkState& state, const Rect& screen) {
        for (Graphic* graphic : object.GetComponents<Graphic>()) {
            if (!graphic->IsEnabled()) continue;
            if (!covered.empty() && covered.count(graphic)) continue;
            UiDrawItem item;
            item.kind = graphic->DrawKind();
            item.graphic = graphic;
            item.object = &object;
            item.canvas = canvas;
            item.screenRect = screen;
            item.clipped = state.clipped;
            item.clipRect = state.clip;
            Color tint = Color::White();
            if (auto found = controls.find(graphic); found != controls.end() && found->second->IsActiveAndEnabled()) {
                item.control = found->second;
                item.state = found->second->CurrentState();
                tint = found->second->StateTint();
                item.sprite = found->second->StateSprite();
                if (graphic == found->second->TargetGraphic()) targetItems[found->second] = items.size();
            }
            if (!item.sprite && item.kind == UiDrawKind::Image) item.sprite = static_cast<UiImage*>(graphic)->sprite;
            item.color = graphic->color * tint;
            item.color.a *= state.alpha;
            bool visibleInClip = !state.clipped || state.clip.Overlaps(screen);
            item.raycastable = graphic->raycastTarget && state.raycasts && visibleInClip;
            items.push_back(std::move(item));
        }
    }

    Canvas* canvas = nullptr;
    Camera* camera = nullptr;
    std::unordered_map<const Graphic*, Selectable*> controls;
    std::unordered_map<const SceneObject*, std::vector<Selectable*>> drawingControls;
    std::unordered_map<const Selectable*, std::size_t> targetItems; // index of its target graphic's item
    std::unordered_set<const Graphic*> covered;
    std::vector<UiDrawItem> items;
    std::vector<UiDrawItem> overlay;
    std::unordered_set<const RectTransform*> viewports;
    std::vector<const CanvasGroup*> freshStarts; // groups that ignore their parents
};
} // namespace

std::vector<UiDrawItem> UiDrawList::Collect(const Scene& scene) {
    Walker walker(scene);
    for (Canvas* canvas : Canvas::RootCanvases(scene)) walker.WalkCanvas(*canvas);
    return walker.Finish();
}

namespace {
struct FrameList {
    const Scene* scene = nullptr;
    std::int64_t frame = -1;
    bool valid = false;
    std::vector<UiDrawItem> items;
};

FrameList& Cached() {
    static FrameList cached;
    return cached;
}
} // namespace

const std::vector<UiDrawItem>& UiDrawList::ForFrame(const Scene& scene) {
    FrameList& cached = Cached();
    if (!cached.valid || cached.scene != &scene || cached.frame != Time::FrameCount()) {
        cached.items = Collect(scene);
        cached.scene = &scene;
        cached.frame = Time::FrameCount();
        cached.valid = true;
    }
    return cached.items;
}

void UiDrawList::Invalidate() {
    FrameList& cached = Cached();
    cached.valid = false;
    cached.items.clear();
}

bool UiDrawList::ClipRectOf(const RectTransform& element, Rect& out) {
    if (!element.HasObject()) return false;
    bool clipped = false;
    const Scene& scene = element.GetScene();
    std::unordered_set<const RectTransform*> viewports;
    for (ScrollRect* scroll : scene.FindAll<ScrollRect>())
        if (RectTransform* view = scroll->ViewRect()) viewports.insert(view);
    for (const SceneObject* node = element.Object().Parent(); node; node = node->Parent()) {
        auto* rect = node->GetComponent<RectTransform>();
        if (!rect || (!node->GetComponent<RectMask>() && !viewports.count(rect))) continue;
        Rect screen = rect->ScreenRect();
        out = clipped ? out.Intersection(screen) : screen;
        clipped = true;
    }
    return clipped;
}
