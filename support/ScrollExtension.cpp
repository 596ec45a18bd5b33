/*
 * Compares the event system's selection with the previous frame's and, when it has moved to a
 * control at or below this object, either starts the scroll task or lets the auxiliary axis nudge
 * the view. While `routine` runs, selection changes start nothing new. The task asks
 * CheckVisibility after each step, so it follows whatever is selected by then. Both paths work on
 * `verticalPosition`, where 0 is the bottom and 1 the top.
 */
#include "support/ScrollExtension.h"

#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/input/Input.h"
#include "platform/render/Transform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "support/RendererExtensions.h"

#include <algorithm>
#include <cmath>

// Zero means there is nothing to scroll: the selection is fully visible, its pivot is level with
// the view's centre, or a needed object is absent. Otherwise the sign names the end to move
// towards.
int ScrollExtension::CheckVisibility() const {
    EventSystem* events = EventSystem::Current();
    SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr;
    RectTransform* element = selected ? selected->GetComponent<RectTransform>() : nullptr;
    RectTransform* view = scrollRect ? scrollRect->GetComponent<RectTransform>() : nullptr;
    if (!element || !view) return 0;
    if (RendererExtensions::CountCornersVisibleFrom(*element, *view, cam.Get()) == 4) return 0;
    return RendererExtensions::VerticalDirectionFrom(*element, *view, cam.Get());
}

void ScrollExtension::OnUpdate() {
    EventSystem* events = EventSystem::Current();
    SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr;
    if (!routine.IsRunning() && selected && selected != lastSelection.Get()) FollowSelection(*selected);
    // Recorded even while a scroll runs, so a change made during it is not handled again
    // afterwards.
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
    verticalPosition = std::clamp(verticalPosition - 0.1f * aux, 0.0f, 1.0f);
    scrollRect->SetVerticalNormalizedPosition(verticalPosition);
}

Task<> ScrollExtension::MakeSelectionVisible(int direction) {
    while (direction != 0) {
        const float target = std::clamp(static_cast<float>(direction), 0.0f, 1.0f);
        // A 0.02 s frame with lerpTime 0.1 gives 0.2, which moves the view from 0.5 to 0.6 on its
        // way to 1; a lerpTime of zero jumps there at once.
        const float f = lerpTime > 0 ? std::clamp(Time::Delta() / lerpTime, 0.0f, 1.0f) : 1.0f;
        verticalPosition += (target - verticalPosition) * f;
        // The approach to an end is geometric: close enough is there.
        const bool atEnd = std::fabs(target - verticalPosition) < kEndTolerance;
        if (atEnd) verticalPosition = target;
        if (scrollRect) scrollRect->SetVerticalNormalizedPosition(verticalPosition);
        direction = CheckVisibility();
        // At an end of the range nothing more can be brought into view.
        if (atEnd) direction = 0;
        co_await EndOfFrame();
    }
    routine = TaskHandle();
}

void ScrollExtension::OnDisable() {
    StopTask(routine);
    routine = TaskHandle();
}
