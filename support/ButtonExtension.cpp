/*
 * Acts in OnEnable only when the event system already holds this object as its selection: the
 * button is selected directly, then the event system is pointed at the object again.
 */
#include "support/ButtonExtension.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

void ButtonExtension::OnEnable() {
    EventSystem* events = EventSystem::Current();
    if (!events || events->CurrentSelectedSceneObject() != &Object()) return;
    Log::Info(Object().name + " was enabled");
    // Clearing first makes the selection notifications run again.
    events->SetSelectedSceneObject(nullptr);
    if (Button* button = GetComponent<Button>()) button->Select();
    events->SetSelectedSceneObject(&Object());
}

void ButtonExtension::OnSelect(BaseEventData& data) {
    (void)data;
    Log::Info(Object().name + " was selected");
}
