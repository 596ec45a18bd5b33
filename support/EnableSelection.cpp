/*
 * Hands the default object to the event system; without either, the selection stays.
 */
#include "support/EnableSelection.h"

#include "platform/ui/EventSystem.h"

void EnableSelection::OnEnable() {
    EventSystem* events = EventSystem::Current();
    if (defaultSelection && events) events->SetSelectedSceneObject(defaultSelection.Get());
}
