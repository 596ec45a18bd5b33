/*
 * Watches the selection each frame and answers a change inside this view with a smooth scroll or a
 * small nudge. The scroll task takes the first step and then only waits, while OnLateUpdate takes
 * the others. They share scrollDirection: nonzero keeps the steps coming, and 0 ends the wait.
 */
#include "support/ScrollExtension.h"

#include "platform/core/Time.h"
#include "platform/core/UndoGuard.h"
#include "platform/core/Waits.h"
#include "platform/input/Input.h"
#include "platform/render/Transform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "support/RendererExtensions.h"

#include <algorithm>
#include <cmath>

int ScrollExtension::CheckVisibility() const {
    EventSystem* events = EventSystem::Current();
    SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr;
    RectTransform* element = selected ? selected->GetComponent<RectTransform>() : nullptr;
    RectTransform* view = scrollRect ? scrollRect->GetComponent<RectTransform>() : nullptr;
    if (!element || !view) return 0;
    // A result of 0 also covers a missing selection or view and a pivot exactly at centre height;
    // in each case no scroll starts and a running one ends.
    if (RendererExtensions::CountCornersVisibleFrom(*element, *view, cam.Get()) == 4) return 0;
    return RendererExtensions::VerticalDirectionFrom(*element, *view, cam.Get());
}

void ScrollExtension::OnUpdate() {
    EventSystem* events = EventSystem::Current();
    SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr;
    if (!routine.IsRunning() && selected && selected != lastSelection.Get()) FollowSelection(*selected);
    // Recorded even during a scroll: the change starts no second task, but the running scroll
    // checks the current selection at each step and so turns to it.
    lastSelection = selected;
}

void ScrollExtension::FollowSelection(SceneObject& selected) {
    Transform* own = GetComponent<Transform>();
    Transform* theirs = selected.GetComponent<Transform>();
    if (!own || !theirs || !(theirs == own || theirs->IsChildOf(*own))) return;
    const int direction = CheckVisibility();
    if (direction != 0) {
        routine = StartTask(MakeSelectionVisible(direction), "MakeSelectionVisible");
        return;
    }
    NudgeWithAuxAxis();
}

void ScrollExtension::NudgeWithAuxAxis() {
    if (!scrollRect) return;
    verticalPosition = scrollRect->VerticalNormalizedPosition();
    const float aux = Input::GetAxis("AuxVertical");
    if (aux > -0.01f && aux < 0.01f) {
        scrollRect->SetVerticalNormalizedPosition(verticalPosition);
        return;
    }
    // A full push of 1 moves the view from 0.5 to 0.4, and the clamp keeps it within the range.
    verticalPosition = std::clamp(verticalPosition - 0.1f * aux, 0.0f, 1.0f);
    scrollRect->SetVerticalNormalizedPosition(verticalPosition);
}

// The first step now, the others in the late steps while this waits.
Task<> ScrollExtension::MakeSelectionVisible(int direction) {
    scrollDirection = direction;
    // Without this reset, a task stopped early would leave OnLateUpdate stepping.
    UndoGuard stopScrolling([this] { scrollDirection = 0; });
    ScrollStep();
    co_await WaitUntil([this] { return scrollDirection == 0; }, "the selection in view");
    routine = TaskHandle();
}

void ScrollExtension::OnLateUpdate() {
    if (scrollDirection != 0) ScrollStep();
}

// One step of the smooth scroll; the direction becomes 0 once the selection is in
// view or the view at an end of its range.
void ScrollExtension::ScrollStep() {
    // The clamp turns direction 1 into the end at 1 and -1 into the end at 0.
    const float target = std::clamp(static_cast<float>(scrollDirection), 0.0f, 1.0f);
    // With lerpTime 0.1, a frame of 0.02 s covers a fifth of the remaining way: from 0.5 towards 1
    // the view goes to 0.6, then 0.68. A frame of lerpTime or longer lands on the end, and a
    // lerpTime of 0 avoids the division and jumps there.
    const float f = lerpTime > 0 ? std::clamp(Time::Delta() / lerpTime, 0.0f, 1.0f) : 1.0f;
    verticalPosition += (target - verticalPosition) * f;
    // The approach to an end is geometric: close enough is there.
    const bool atEnd = std::fabs(target - verticalPosition) < kEndTolerance;
    if (atEnd) verticalPosition = target;
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(verticalPosition);
    // At an end of the range nothing more can be brought into view.
    scrollDirection = atEnd ? 0 : CheckVisibility();
}

void ScrollExtension::OnDisable() {
    StopTask(routine);
    routine = TaskHandle();
}
