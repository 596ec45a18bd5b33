#include "support/InputBinding.h"

#include "platform/input/Input.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ModalOverlay.h"

namespace {
// An open dropdown list, or an open overlay, takes "Cancel" first (it closes the
// list); the back control must not act on the same press.
bool AnyDropdownListOpen() {
    if (ModalOverlay::IsOpen()) return true; // the key help closes on it, the same way
    EventSystem* events = EventSystem::Current();
    if (!events) return false;
    SceneObject* selected = events->CurrentSelectedSceneObject();
    Dropdown* dropdown = selected ? selected->GetComponent<Dropdown>() : nullptr;
    return dropdown && dropdown->IsExpanded();
}
} // namespace

Task<> InputBinding::SimulateRoutine(Ref<Button> button) {
    Ref<SceneObject> target = button ? &button->Object() : nullptr;
    co_await EventSystem::SimulatedPress(target);
}

void InputBinding::OnStart() {
    if (!button) button = GetComponent<Button>();
}

void InputBinding::OnUpdate() {
    const bool held = Input::GetButton("Cancel");
    // A press that closed a list (this frame or, with components in another order,
    // last frame) is the list's until the back input is let go.
    if (AnyDropdownListOpen() || listWasOpen) heldForList = held;
    listWasOpen = false;
    if (!held) heldForList = false;
    if (!button || !held || heldForList) return;
    StartTask(SimulateRoutine(button), "SimulateRoutine");
}

void InputBinding::OnLateUpdate() { listWasOpen = AnyDropdownListOpen(); }
