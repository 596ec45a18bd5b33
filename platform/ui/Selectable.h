// The base of every control the user can point at, press and select (button,
// slider, dropdown, input field). It tracks hover and press from pointer events and
// the selection from the event system, and turns them into one state: Disabled when
// not interactable (its own flag or a canvas group above), else Pressed while the
// pointer is down on it (or just after a submit), else Selected while it is the
// current selection, else Highlighted while hovered, else Normal. Its target graphic
// shows the state's tint or sprite.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Sprite.h"
#include "platform/ui/ColorBlock.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/UiEventHandlers.h"

#include <memory>
#include <vector>

class Scene;

enum class SelectableTransition { None, ColorTint, SpriteSwap };

struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public SelectHandler,
                   public DeselectHandler,
                   public MoveHandler {
public:
    Selectable() = default;
    // A copy (a clone) is neither hovered nor pressed, whatever the original was.
    Selectable(const Selectable& other);

    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    // The graphic that shows the state; none means the graphic on the same object.
    Ref<Graphic> targetGraphic;
    Navigation navigation;

    void SetInteractable(bool value) { interactable = value; }
    // Its own flag and every canvas group above it.
    bool IsInteractable() const;
    SelectionState CurrentState() const;
    // The same for a caller that knows what CanvasGroup::AllowsInteraction answers
    // for this object (a walk down the widgets carries it).
    SelectionState StateWhere(bool groupsAllowInteraction) const;
    bool IsHovered() const { return hovered; }
    bool IsPressed() const { return pressed; }
    // Whether the event system's current selection is this object.
    bool IsSelected() const;
    Graphic* TargetGraphic() const;
    // The state's tint (white without a colour-tint transition) and sprite (none
    // without a sprite-swap transition or when the state has none).
    Color StateTint() const { return StateTint(CurrentState()); }
    std::shared_ptr<Sprite> StateSprite() const { return StateSprite(CurrentState()); }
    // The same for a state already known (the draw list asks once per control).
    Color StateTint(SelectionState state) const;
    std::shared_ptr<Sprite> StateSprite(SelectionState state) const;

    // Makes this the current selection of the event system (if there is one).
    virtual void Select();

    // Items the control draws beyond its graphics (an open list, a caret), given the
    // item of its target graphic; called while the draw list is collected, after the
    // items of its object and children.
    virtual void AddDrawItems(const UiDrawItem& target, UiDrawSink& sink) { (void)target, (void)sink; }
    // Graphics the control draws its own way this frame (a field's label while it is
    // edited): the list leaves them out.
    virtual void CoveredGraphics(std::vector<const Graphic*>& out) const { (void)out; }
    // Called on the control Tab selected (a field selects its text, which typing then
    // replaces).
    virtual void OnReachedByTab() {}

    // Tab: selects the control below (back: above) by the navigation settings, as
    // desktop forms move on; false when there is none.
    bool TabToNext(bool back);
    // The control a move in the direction goes to, by the navigation settings.
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // The best control in a screen direction among the active, interactable ones.
    Selectable* FindSelectable(Vector2 direction) const;
    // The same among the given candidates only (a screen's own controls).
    Selectable* FindSelectableAmong(Vector2 direction, const std::vector<Selectable*>& candidates) const;
    // Active, enabled selectables of the scene.
    static std::vector<Selectable*> AllSelectables(const Scene& scene);

    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;
    void OnMove(AxisEventData& data) override;
    void OnDisable() override;

protected:
    void Navigate(AxisEventData& data, Selectable* target);
    // A short pressed look after a submit, until this frame time.
    double pressedFlashUntil = -1;

private:
    SelectionState StateWhenInteractable() const;

    bool hovered = false;
    bool pressed = false;
};
