// A background theme's light, ambient colour and fog, put in force whenever the
// theme is shown (each theme has its own palette).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/RenderSettings.h"

class ThemeLighting : public Component {
public:
    RenderSettings lighting;

    void OnEnable() override { ServiceRegistry::Current().Kept<RenderSettings>() = lighting; }
};
