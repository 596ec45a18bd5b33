/*
 * The start step shows a group unconditionally, which also sets `lastMode`; later frames switch
 * only when the computed mode differs from it. A square screen counts as wide, because tall needs
 * a strictly greater height.
 */
#include "support/ScreenOrientationHandler.h"

#include "platform/render/Screen.h"

eWindowMode ScreenOrientationHandler::CurrentMode() {
    return Screen::Height() > Screen::Width() ? eWindowMode::Tall : eWindowMode::Wide;
}

void ScreenOrientationHandler::OnStart() { ShowGroups(CurrentMode()); }

void ScreenOrientationHandler::OnUpdate() {
    const eWindowMode mode = CurrentMode();
    if (mode != lastMode) ShowGroups(mode);
}

void ScreenOrientationHandler::ShowGroups(eWindowMode mode) {
    if (wideGroup) wideGroup->SetActive(mode == eWindowMode::Wide);
    if (tallGroup) tallGroup->SetActive(mode == eWindowMode::Tall);
    lastMode = mode;
}
