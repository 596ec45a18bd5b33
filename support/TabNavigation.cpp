/*
 * Copies the current event system's first-selected object once at start; with no event system,
 * lastselect keeps its value.
 */
#include "support/TabNavigation.h"

#include "platform/ui/EventSystem.h"

void TabNavigation::OnStart() {
    if (EventSystem* events = EventSystem::Current()) lastselect = events->firstSelectedSceneObject;
}
