#include "app/SelectionKeeper.h"

#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "support/EnableSelection.h"

#include <cmath>

void SelectionKeeper::HoldDefaultSelections() {
    if (!screens.canvas) return;
    const std::vector<EnableSelection*>& found = selections.On(scene, &screens.canvas->Object());
    // By index: a list made again meanwhile is read afresh.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i]->IsEnabled()) found[i]->SetEnabled(false);
}

bool SelectionKeeper::IsUsable(SceneObject* object, SceneObject& front) const {
    if (!object || !object->ActiveInHierarchy() || !object->IsDescendantOf(front)) return false;
    Selectable* control = object->GetComponent<Selectable>();
    return control && control->IsInteractable();
}

Selectable* SelectionKeeper::FirstControl(SceneObject& root) const {
    for (Selectable* control : root.GetComponentsInChildren<Selectable>())
        if (control->IsActiveAndEnabled() && control->IsInteractable() &&
            control->navigation.mode != NavigationMode::None)
            return control;
    return nullptr;
}

// The front screen's own default, through its EnableSelection (enabling it again is
// what selects), when that control can take the selection now.
bool SelectionKeeper::SelectDefault(SceneObject& front) {
    EnableSelection* selection = front.GetComponent<EnableSelection>();
    if (!selection || !IsUsable(selection->defaultSelection.Get(), front)) return false;
    selection->SetEnabled(true);
    selection->SetEnabled(false);
    return EventSystem::Current() &&
           EventSystem::Current()->CurrentSelectedSceneObject() == selection->defaultSelection.Get();
}

// The account panel starts where the user types (or signs out); every other screen
// at its first control.
Selectable* SelectionKeeper::PreferredControl(std::string_view screen, SceneObject& front) const {
    if (screen == "account" && screens.accounts) {
        SceneObject* wanted = nullptr;
        if (screens.accounts->isSignedIn) {
            if (Button* logOut = screens.logOutButton.Get()) wanted = &logOut->Object();
        } else if (InputField* email = screens.accounts->userInput.Get()) {
            wanted = &email->Object();
        }
        if (IsUsable(wanted, front)) return wanted->GetComponent<Selectable>();
    }
    return FirstControl(front);
}

void SelectionKeeper::KeepSelection() {
    EventSystem* system = EventSystem::Current();
    const BackRouting::Front found = routing.FindFront();
    SceneObject* front = found.root;
    if (!system || !front) return;
    // Selecting runs handlers, which may add screens (and move the names).
    const bool sameFront = found.name == lastFront;
    SceneObject* selected = system->CurrentSelectedSceneObject();
    // Whether the selection is usable, asked again only once it changed: nothing
    // between two of these checks runs anything else.
    bool usable = IsUsable(selected, *front);
    auto select = [&](SceneObject* object) {
        system->SetSelectedSceneObject(object);
        selected = system->CurrentSelectedSceneObject();
        usable = IsUsable(selected, *front);
    };
    if (sameFront && selected && !usable) {
        if (SceneObject* last = lastSelected.Get(); IsUsable(last, *front)) {
            Selectable* to = NearestInFront(*last->GetComponent<Selectable>(), *front);
            select(to ? &to->Object() : last);
        }
    }
    // A control that went (a download's resume turning into stop) hands the selection
    // to the one nearest to it.
    if (sameFront && hadSelection && !usable)
        if (Selectable* near = ClosestTo(lastSelectedAt, *front)) select(&near->Object());
    // The menus fade: their controls become interactable a few frames after the switch.
    if (!sameFront || !usable) {
        // A copy: handlers run above (only on the same front) and below. Until then
        // a new front's name is still where it was found.
        const std::string screen(sameFront ? lastFront : std::string(found.name));
        // The account panel's start depends on the sign-in; the other screens say theirs.
        if (screen != "account" && SelectDefault(*front)) {
            lastFront = screen;
        } else if (Selectable* first = PreferredControl(screen, *front)) {
            system->SetSelectedSceneObject(&first->Object());
            lastFront = screen;
        }
        selected = system->CurrentSelectedSceneObject();
        usable = IsUsable(selected, *front);
    }
    SceneObject* now = selected;
    hadSelection = usable;
    if (!hadSelection) return;
    lastSelected = now;
    if (RectTransform* rect = now->GetComponent<RectTransform>()) lastSelectedAt = rect->ScreenRect().Center();
}

Selectable* SelectionKeeper::ClosestTo(Vector2 point, SceneObject& front) const {
    Selectable* best = nullptr;
    float bestDistance = 0;
    for (Selectable* candidate : front.GetComponentsInChildren<Selectable>()) {
        RectTransform* place = candidate->GetComponent<RectTransform>();
        if (!place || !IsUsable(&candidate->Object(), front) || candidate->navigation.mode == NavigationMode::None)
            continue;
        float distance = (place->ScreenRect().Center() - point).SqrMagnitude();
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The move of this frame's arrows or stick, made as the toolkit's own navigation
// makes it, among the front screen's controls.
Selectable* SelectionKeeper::NearestInFront(const Selectable& from, SceneObject& front) const {
    Vector2 move(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    if (std::fabs(move.x) < 0.5f && std::fabs(move.y) < 0.5f) return nullptr;
    Vector2 dir = std::fabs(move.x) > std::fabs(move.y) ? Vector2(move.x > 0 ? 1.0f : -1.0f, 0)
                                                        : Vector2(0, move.y > 0 ? 1.0f : -1.0f);
    return from.FindSelectableAmong(dir, front.GetComponentsInChildren<Selectable>());
}
