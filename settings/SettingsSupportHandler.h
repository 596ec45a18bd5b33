// Shows the desktop-only rows of the settings screen on desktop systems and hides
// them on every other device type.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <vector>

class SettingsSupportHandler : public Component {
public:
    std::vector<Ref<SceneObject>> desktopOnly;

    void OnStart() override;
};
