// Gives a menu its default selection each time it is shown.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

class EnableSelection : public Component {
public:
    Ref<SceneObject> defaultSelection;

    void OnEnable() override;
};
