// Records the event system's first-selected object at first activation; navigation
// itself is the event system's.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

class TabNavigation : public Component {
public:
    Ref<SceneObject> lastselect;

    void OnStart() override;
};
