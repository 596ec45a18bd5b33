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
#include <unordered_set>

namespace {
// What a walk carries from an object to its children.
struct WalkState {
    Matrix4x4 world;
    Rect rect; // the parent's rectangle in its local units
    float alpha = 1;
    // What CanvasGroup::AllowsInteraction answers for the object (a control's state
    // needs it, and asking it walks every object above).
    bool groupsAllowInteraction = true;
    bool raycasts = true;
    bool clipped = false;
    Rect clip;
};

// The walk and every list it needs. One walker is kept for the program and its lists
// are emptied, not freed, between walks, so collecting an unchanged screen frame after
// frame allocates nothing.
class Walker {
public:
    bool Busy() const { return busy; }

    void Collect(const Scene& scene, std::vector<UiDrawItem>& out) {
        busy = true;
        Begin(scene, out);
        Canvas::RootCanvases(scene, roots);
        for (Canvas* root : roots) WalkCanvas(*root);
        Finish();
        busy = false;
    }

private:
    void Begin(const Scene& scene, std::vector<UiDrawItem>& out) {
        items = &out;
        items->clear();
        overlay.clear();
        GatherControls(scene);
        viewports.clear();
        scene.FindAll(scrolls);
        for (ScrollRect* scroll : scrolls)
            if (RectTransform* view = scroll->ViewRect()) viewports.push_back(view);
        std::sort(viewports.begin(), viewports.end());
        freshStarts.clear();
        scene.FindAll(groups);
        for (CanvasGroup* group : groups)
            if (group->ignoreParentGroups) freshStarts.push_back(group);
    }

    void WalkCanvas(Canvas& canvas) {
        this->canvas = &canvas;
        camera = canvas.ActiveCamera();
        canvasRect = canvas.Object().GetComponent<RectTransform>();
        if (canvasRect)
            rootPose = Matrix4x4::TRS(canvas.RootPosition(), canvas.RootRotation(),
                                      Vector3(canvas.RootScale(), canvas.RootScale(), canvas.RootScale()));
        WalkState top;
        if (const SceneObject* above = canvas.Object().Parent())
            top.groupsAllowInteraction = CanvasGroup::AllowsInteraction(*above);
        Visit(canvas.Object(), top);
    }

    // The controls' overlay items go last: above every canvas, hit first.
    void Finish() {
        items->insert(items->end(), std::make_move_iterator(overlay.begin()), std::make_move_iterator(overlay.end()));
        overlay.clear();
        items = nullptr;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A selectable by its index in `selectables`, filed under a graphic or an object.
    template <class Key>
    struct Filed {
        const Key* key;
        std::size_t index;
        // By key, then in the scene's order (a sort without stable_sort's buffer).
        bool operator<(const Filed& other) const { return key != other.key ? key < other.key : index < other.index; }
    };

    // Sorted by key with the order of the scene kept among equal keys: the first
    // control that names a graphic as its target is the one it is drawn for.
    void GatherControls(const Scene& scene) {
        scene.FindAll(selectables);
        controls.clear();
        drawingControls.clear();
        covered.clear();
        targetItems.assign(selectables.size(), kNone);
        for (std::size_t i = 0; i < selectables.size(); ++i) {
            Selectable* selectable = selectables[i];
            if (Graphic* target = selectable->TargetGraphic()) controls.push_back({target, i});
            if (selectable->IsActiveAndEnabled()) {
                drawingControls.push_back({&selectable->Object(), i});
                selectable->CoveredGraphics(covered);
            }
        }
        std::sort(controls.begin(), controls.end());
        std::sort(drawingControls.begin(), drawingControls.end());
        std::sort(covered.begin(), covered.end());
    }

    template <class Key>
    static const Filed<Key>* FirstFiled(const std::vector<Filed<Key>>& list, const Key* key) {
        auto found = std::lower_bound(list.begin(), list.end(), Filed<Key>{key, 0}); // index 0 sorts first
        return found != list.end() && found->key == key ? &*found : nullptr;
    }

    template <class T>
    static bool Holds(const std::vector<const T*>& sorted, const T* wanted) {
        return std::binary_search(sorted.begin(), sorted.end(), wanted);
    }

    Rect ToScreen(const Matrix4x4& world, const Rect& local) const {
        if (!camera && world.At(0, 1) == 0 && world.At(1, 0) == 0) return Unturned(world, local);
        Vector3 corners[4] = {{local.XMin(), local.YMin(), 0},
                              {local.XMin(), local.YMax(), 0},
                              {local.XMax(), local.YMax(), 0},
                              {local.XMax(), local.YMin(), 0}};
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

    // On an overlay canvas, a matrix that neither turns nor shears in the screen's
    // plane keeps x a function of the corner's x alone and y of its y (the other
    // term is a zero): two values of each, summed as MultiplyPoint3x4 sums them.
    static Rect Unturned(const Matrix4x4& world, const Rect& local) {
        auto x = [&](float at, float other) {
            return world.At(0, 0) * at + world.At(0, 1) * other + world.At(0, 2) * 0.0f + world.At(0, 3);
        };
        auto y = [&](float other, float at) {
            return world.At(1, 0) * other + world.At(1, 1) * at + world.At(1, 2) * 0.0f + world.At(1, 3);
        };
        float xa = x(local.XMin(), local.YMin()), xb = x(local.XMax(), local.YMin());
        float ya = y(local.XMin(), local.YMin()), yb = y(local.XMin(), local.YMax());
        return Rect::MinMax(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
    }

    void Visit(SceneObject& object, WalkState state) {
        if (!object.ActiveInHierarchy() || object.IsDestroyed()) return;
        RectTransform* rect = object.GetComponent<RectTransform>();
        Rect local = state.rect;
        if (rect) {
            // Below the canvas no element is a root canvas; the canvas's is placed by it.
            Vector2 pivotPosition;
            bool root = rect == canvasRect;
            local = rect->RectIn(state.rect, root ? canvas : nullptr, &pivotPosition);
            state.world = root ? rootPose : rect->WorldUnder(state.world, pivotPosition);
        }
        ApplyGroups(object, state);
        // A faded-out subtree that takes no pointer (a hidden menu) can be neither
        // seen nor hit: nothing of it goes in the list.
        if (state.alpha <= 0 && !state.raycasts && !HasFreshStartBelow(object)) return;
        Rect screen = ToScreen(state.world, local);
        AddGraphics(object, state, screen, rect ? local.Size() : Vector2());
        if (rect && (object.GetComponent<RectMask>() || Holds<RectTransform>(viewports, rect))) {
            state.clip = state.clipped ? state.clip.Intersection(screen) : screen;
            state.clipped = true;
        }
        state.rect = local;
        for (const auto& child : object.Children()) Visit(*child, state);
        AddControlItems(object);
    }

    void AddControlItems(SceneObject& object) {
        auto entry = std::lower_bound(drawingControls.begin(), drawingControls.end(), Filed<SceneObject>{&object, 0});
        for (; entry != drawingControls.end() && entry->key == &object; ++entry) {
            std::size_t target = targetItems[entry->index];
            if (target == kNone) continue;
            UiDrawItem own = (*items)[target]; // a copy: the control's items may grow the list
            UiDrawSink sink{*items, overlay};
            selectables[entry->index]->AddDrawItems(own, sink);
        }
    }

    // A group below that ignores its parents may show what this subtree hides.
    bool HasFreshStartBelow(const SceneObject& object) const {
        for (const CanvasGroup* group : freshStarts)
            if (group->IsEnabled() && group->Object().IsDescendantOf(object)) return true;
        return false;
    }

    // Interaction is the first of the object's groups that locks it or ignores its
    // parents, else the parent's answer, as AllowsInteraction walks up.
    static void ApplyGroups(const SceneObject& object, WalkState& state) {
        bool interactionSettled = false;
        object.ForEachComponent<CanvasGroup>([&](const CanvasGroup& group) {
            if (!group.IsEnabled()) return;
            if (group.ignoreParentGroups) {
                state.alpha = 1;
                state.raycasts = true;
            }
            state.alpha *= group.alpha;
            state.raycasts = state.raycasts && group.blocksRaycasts;
            if (!interactionSettled && (!group.interactable || group.ignoreParentGroups)) {
                state.groupsAllowInteraction = group.interactable;
                interactionSettled = true;
            }
        });
    }

    void AddGraphics(SceneObject& object, const WalkState& state, const Rect& screen, Vector2 unitSize) {
        object.ForEachComponent<Graphic>([&](Graphic& graphic) {
            if (!graphic.IsEnabled()) return;
            if (!covered.empty() && Holds<Graphic>(covered, &graphic)) return;
            UiDrawItem& item = items->emplace_back();
            item.kind = graphic.DrawKind();
            item.graphic = &graphic;
            item.object = &object;
            item.canvas = canvas;
            item.screenRect = screen;
            item.unitSize = unitSize;
            item.clipped = state.clipped;
            item.clipRect = state.clip;
            Color tint = Color::White();
            const Filed<Graphic>* filed = FirstFiled(controls, static_cast<const Graphic*>(&graphic));
            if (Selectable* control = filed ? selectables[filed->index] : nullptr;
                control && control->IsActiveAndEnabled()) {
                item.control = control;
                item.state = &control->Object() == &object ? control->StateWhere(state.groupsAllowInteraction)
                                                           : control->CurrentState();
                tint = control->StateTint(item.state);
                item.sprite = control->StateSprite(item.state);
                if (&graphic == control->TargetGraphic()) targetItems[filed->index] = items->size() - 1;
            }
            if (!item.sprite && item.kind == UiDrawKind::Image) item.sprite = static_cast<UiImage&>(graphic).sprite;
            item.color = graphic.color * tint;
            item.color.a *= state.alpha;
            bool visibleInClip = !state.clipped || state.clip.Overlaps(screen);
            item.raycastable = graphic.raycastTarget && state.raycasts && visibleInClip;
        });
    }

    bool busy = false;
    std::vector<Canvas*> roots; // in drawing order
    std::vector<UiDrawItem>* items = nullptr;
    std::vector<UiDrawItem> overlay;
    Canvas* canvas = nullptr;
    Camera* camera = nullptr;
    const RectTransform* canvasRect = nullptr; // placed by the canvas, not by a parent
    Matrix4x4 rootPose;
    std::vector<Selectable*> selectables;
    std::vector<Filed<Graphic>> controls;            // by target graphic
    std::vector<Filed<SceneObject>> drawingControls; // active controls by their object
    std::vector<std::size_t> targetItems;            // by selectable: its target graphic's item
    std::vector<const Graphic*> covered;             // sorted
    std::vector<ScrollRect*> scrolls;
    std::vector<const RectTransform*> viewports; // sorted
    std::vector<CanvasGroup*> groups;
    std::vector<const CanvasGroup*> freshStarts; // groups that ignore their parents
};

Walker& KeptWalker() {
    static Walker walker;
    return walker;
}

// Collects with the kept walker, or with one of its own when a control collects
// from inside a walk.
void CollectInto(const Scene& scene, std::vector<UiDrawItem>& out) {
    Walker& kept = KeptWalker();
    if (!kept.Busy()) {
        kept.Collect(scene, out);
        return;
    }
    Walker nested;
    nested.Collect(scene, out);
}
} // namespace

std::vector<UiDrawItem> UiDrawList::Collect(const Scene& scene) {
    std::vector<UiDrawItem> items;
    CollectInto(scene, items);
    return items;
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
    // A control asking from inside the walk that fills this list gets it as it stands.
    if (KeptWalker().Busy()) return cached.items;
    if (!cached.valid || cached.scene != &scene || cached.frame != Time::FrameCount()) {
        CollectInto(scene, cached.items);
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
