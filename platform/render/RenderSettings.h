// The lighting and fog the 3D renderer applies to every camera: one directional
// light (a direction towards the light, and its colour), an ambient colour, and
// linear fog between two distances from the camera. The defaults light a scene as
// the renderer always has (ambient 0.35, white light 0.65, no fog); a background
// theme sets its own while it shows. Each engine keeps the set in force in its
// registry (ServiceRegistry::Current().Kept<RenderSettings>()). Main thread only.
#pragma once

#include "platform/render/Color.h"
#include "platform/render/Vector3.h"

struct RenderSettings {
    Vector3 lightDirection{0.3f, 0.8f, -0.5f};
    Color lightColor{0.65f, 0.65f, 0.65f, 1};
    Color ambientColor{0.35f, 0.35f, 0.35f, 1};
    bool fog = false;
    Color fogColor{0, 0, 0, 1};
    float fogStart = 10;
    float fogEnd = 80;
};
