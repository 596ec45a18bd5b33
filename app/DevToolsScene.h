// The developer scene (ovra --devtools), in place of the library screens: the
// service layer driven by OVRA_DriverUI on its own object, the frame-time line in
// any build, the video-tool test with its indicator cube, the terminal launcher,
// screen capture (F12) and render-to-file (F10, from an offscreen camera on the
// cube), and a help line written with escapes that TextFilter turns into lines.
#pragma once

#include "app/Configuration.h"

class Scene;

namespace OVRA {
class OVRA_ServiceLayer;
}

class DevToolsScene {
public:
    static void Build(Scene& scene, OVRA::OVRA_ServiceLayer& layer, const Configuration& configuration);
};
