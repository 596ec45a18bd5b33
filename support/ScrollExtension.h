// Keeps the selected control of a scroll view inside its visible area: when the
// selection moves to a control of this view that is not fully visible, the view
// scrolls smoothly towards it (a frame task, one at a time, with a step in each
// frame's late steps) until it is; when it
// moves to a fully visible one, the second vertical axis may nudge the view.
// The smooth scroll also ends at either end of the range (a control that cannot be
// brought fully into view would otherwise hold it forever), and deactivation clears
// it, so the component is not left idle for good.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TaskHandle.h"
#include "platform/render/Camera.h"
#include "platform/ui/ScrollRect.h"

class ScrollExtension : public Component {
public:
    Ref<Camera> cam;
    Ref<ScrollRect> scrollRect;
    float lerpTime = 0.1f;
    float verticalPosition = 0;
    TaskHandle routine;
    static constexpr float kEndTolerance = 0.001f;
    Ref<SceneObject> lastSelection;

    int CheckVisibility() const;
    Task<> MakeSelectionVisible(int direction);

    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    void ScrollStep();
    void FollowSelection(SceneObject& selected);
    void NudgeWithAuxAxis();

    // Where the smooth scroll goes while it runs (1 up, -1 down), else 0.
    int scrollDirection = 0;
};
