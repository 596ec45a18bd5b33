/*
 * Turns pointer and selection events into one visual state per control and moves the selection
 * between controls by direction. Pointer handlers only set the hover and press flags; the state is
 * worked out from them, the clock and the event system whenever it is asked for, so nothing has to
 * be refreshed. Moves and Tab share the four directional finders, which follow explicit links or
 * score the scene's controls by screen position. The selection itself lives in the event system,
 * not here.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

// Hover, press and the flash time are left out of the list, so they take their in-class defaults.
// A new setting must be added here by hand, or clones silently lose it.
Selectable::Selectable(const Selectable& other)
    : Component(other), PointerEnterHandler(other), PointerExitHandler(other), PointerDownHandler(other),
      PointerUpHandler(other), SelectHandler(other), DeselectHandler(other), MoveHandler(other),
      interactable(other.interactable), transition(other.transition), colors(other.colors),
      spriteState(other.spriteState), targetGraphic(other.targetGraphic), navigation(other.navigation) {}

bool Selectable::IsInteractable() const {
    return interactable && HasObject() && CanvasGroup::AllowsInteraction(Object());
}

bool Selectable::IsSelected() const {
    EventSystem* system = EventSystem::Current();
    return system && HasObject() && system->CurrentSelectedSceneObject() == &Object();
}

SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    return StateWhenInteractable();
}

// Must reach the same answer as CurrentState when passed the current group result; a change to the
// Disabled rule belongs in both.
SelectionState Selectable::StateWhere(bool groupsAllowInteraction) const {
    if (!interactable || !HasObject() || !groupsAllowInteraction) return SelectionState::Disabled;
    return StateWhenInteractable();
}

// The order matters: a left press usually also selects the control, so testing the selection first
// would hide the pressed look. The same goes for hover, which normally persists while the control
// is selected.
SelectionState Selectable::StateWhenInteractable() const {
    if (pressed || Time::UnscaledTime() < pressedFlashUntil) return SelectionState::Pressed;
    if (IsSelected()) return SelectionState::Selected;
    if (hovered) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* target = targetGraphic.Get()) return target;
    return GetComponent<Graphic>();
}

Color Selectable::StateTint(SelectionState state) const {
    if (transition != SelectableTransition::ColorTint) return Color::White();
    return colors.For(state);
}

// Null means no replacement sprite: for Normal, for an unset slot and for the other transitions
// alike.
std::shared_ptr<Sprite> Selectable::StateSprite(SelectionState state) const {
    if (transition != SelectableTransition::SpriteSwap) return nullptr;
    switch (state) {
    case SelectionState::Highlighted: return spriteState.highlightedSprite;
    case SelectionState::Pressed: return spriteState.pressedSprite;
    case SelectionState::Selected: return spriteState.selectedSprite;
    case SelectionState::Disabled: return spriteState.disabledSprite;
    case SelectionState::Normal: break;
    }
    return nullptr;
}

// Does nothing while the event system is already changing its selection, so a call made from
// within such a change cannot nest another.
void Selectable::Select() {
    EventSystem* system = EventSystem::Current();
    if (!system || system->AlreadySelecting() || !HasObject()) return;
    system->SetSelectedSceneObject(&Object());
}

void Selectable::OnPointerEnter(PointerEventData&) { hovered = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered = false; }

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    EventSystem* system = data.eventSystem ? data.eventSystem : EventSystem::Current();
    // IsInteractable also proves that the object exists, which the Object() call below relies on.
    if (IsInteractable() && navigation.mode != NavigationMode::None && system)
        system->SetSelectedSceneObject(&Object());
    // Set even when the control is not interactable: Disabled outranks it for now, and Pressed
    // shows if the control becomes interactable while still held.
    pressed = true;
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    pressed = false;
}

void Selectable::OnSelect(BaseEventData&) {}
void Selectable::OnDeselect(BaseEventData&) {}

// Drops both flags so that a control enabled again does not show a hover or press from before.
void Selectable::OnDisable() {
    hovered = false;
    pressed = false;
}

// An explicit link may lead to an inactive control; the move is then left unused and the selection
// stays.
void Selectable::Navigate(AxisEventData& data, Selectable* target) {
    if (!target || !target->IsActiveAndEnabled()) return;
    data.Use();
    target->Select();
}

void Selectable::OnMove(AxisEventData& data) {
    switch (data.moveDir) {
    case MoveDirection::Left: Navigate(data, FindSelectableOnLeft()); break;
    case MoveDirection::Right: Navigate(data, FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(data, FindSelectableOnUp()); break;
    case MoveDirection::Down: Navigate(data, FindSelectableOnDown()); break;
    case MoveDirection::None: break;
    }
}

std::vector<Selectable*> Selectable::AllSelectables(const Scene& scene) {
    std::vector<Selectable*> all;
    for (Selectable* selectable : scene.FindAll<Selectable>())
        if (selectable->IsActiveAndEnabled()) all.push_back(selectable);
    return all;
}

namespace {
Rect ScreenRectOf(const Selectable& selectable) {
    auto* rect = selectable.GetComponent<RectTransform>();
    return rect ? rect->ScreenRect() : Rect();
}

// The point of the rectangle's outline in that direction from its centre.
Vector2 PointOnEdge(const Rect& rect, Vector2 direction) {
    // Dividing by the larger component stretches the direction to the unit square's outline. For a
    // 200 by 40 rectangle, (0, -1) gives the centre moved by (0, -20), and an even diagonal gives
    // a corner.
    float largest = std::max(std::fabs(direction.x), std::fabs(direction.y));
    if (largest <= 0) return rect.Center();
    Vector2 unit = direction / largest;
    return rect.Center() + Vector2::Scale(rect.Size(), unit * 0.5f);
}
} // namespace

// The best candidate lies in the direction and near: the score favours points
// straight ahead and close by (dot over squared distance).
Selectable* Selectable::FindSelectable(Vector2 direction) const {
    return FindSelectableAmong(direction, AllSelectables(GetScene()));
}

// Candidates must not be null; the list may include this control, which is skipped.
Selectable* Selectable::FindSelectableAmong(Vector2 direction, const std::vector<Selectable*>& candidates) const {
    if (!HasObject()) return nullptr;
    Vector2 dir = direction.Normalized();
    // Distances start at this control's edge but end at the candidate's centre.
    Vector2 from = PointOnEdge(ScreenRectOf(*this), dir);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* candidate : candidates) {
        if (candidate == this || !candidate->IsActiveAndEnabled() || !candidate->IsInteractable() ||
            candidate->navigation.mode == NavigationMode::None)
            continue;
        Vector2 to = ScreenRectOf(*candidate).Center() - from;
        float dot = Vector2::Dot(dir, to);
        // Drops whatever lies behind or exactly sideways, and also a zero offset, which would
        // divide by zero below.
        if (dot <= 0) continue;
        // Going down, an offset of (0, -50) scores 50 / 2500 = 0.02, while (50, -50) scores 50 /
        // 5000 = 0.01, so the one straight ahead wins. On a tie the earlier candidate stays.
        float score = dot / to.SqrMagnitude();
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// An explicit link is returned as it stands, even when empty, with no search as a fallback.
// Vertical and None give null here.
Selectable* Selectable::FindSelectableOnLeft() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnLeft.Get();
    if (navigation.mode == NavigationMode::Horizontal || navigation.mode == NavigationMode::Automatic)
        return FindSelectable({-1, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnRight.Get();
    if (navigation.mode == NavigationMode::Horizontal || navigation.mode == NavigationMode::Automatic)
        return FindSelectable({1, 0});
    return nullptr;
}

// Selects first, so OnReachedByTab runs after the selection request. A link back to this control
// counts as no next one.
bool Selectable::TabToNext(bool back) {
    Selectable* next = back ? FindSelectableOnUp() : FindSelectableOnDown();
    if (!next || next == this) return false;
    next->Select();
    next->OnReachedByTab();
    return true;
}

// Screen y grows upwards, so up is +1.
Selectable* Selectable::FindSelectableOnUp() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnUp.Get();
    if (navigation.mode == NavigationMode::Vertical || navigation.mode == NavigationMode::Automatic)
        return FindSelectable({0, 1});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnDown.Get();
    if (navigation.mode == NavigationMode::Vertical || navigation.mode == NavigationMode::Automatic)
        return FindSelectable({0, -1});
    return nullptr;
}
