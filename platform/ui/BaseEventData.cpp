/*
 * Resolves the selection through the event system when asked, storing no copy.
 */
#include "platform/ui/BaseEventData.h"

#include "platform/ui/EventSystem.h"

SceneObject* BaseEventData::SelectedObject() const {
    return eventSystem ? eventSystem->CurrentSelectedSceneObject() : nullptr;
}
