/*
 * OnEnable selects the dropdown again only if the event system still points at this object. When
 * the pointer leaves, the event system's selection is cleared, whichever object holds it.
 */
#include "support/DropdownExtension.h"

#include "platform/core/Log.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"

void DropdownExtension::OnEnable() {
    EventSystem* events = EventSystem::Current();
    if (!events || events->CurrentSelectedSceneObject() != &Object()) return;
    Log::Info(Object().name + " was selected");
    if (Dropdown* dropdown = GetComponent<Dropdown>()) dropdown->Select();
}

void DropdownExtension::OnSelect(BaseEventData& data) {
    (void)data;
    Log::Info(Object().name + " was selected");
}

void DropdownExtension::OnPointerExit(PointerEventData& data) {
    (void)data;
    if (EventSystem* events = EventSystem::Current()) events->SetSelectedSceneObject(nullptr);
}
