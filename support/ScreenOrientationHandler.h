// Shows the wide layout or the tall layout, switching in the first frame in which
// the screen's shape crosses the square.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "support/eWindowMode.h"

class ScreenOrientationHandler : public Component {
public:
    Ref<SceneObject> wideGroup;
    Ref<SceneObject> tallGroup;
    eWindowMode lastMode = eWindowMode::Wide;

    static eWindowMode CurrentMode();

    void OnStart() override;
    void OnUpdate() override;

private:
    void ShowGroups(eWindowMode mode);
};
