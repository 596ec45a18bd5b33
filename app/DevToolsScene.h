// The developer scene (ovra --devtools), in place of the library screens: the
// service layer driven by OVRA_DriverUI on its own object, which plays videos
// through the client's player screen, the frame-time line in
// any build, the live frame tasks with what each waits for, the video-tool test with its indicator cube, the terminal
// launcher, screen capture (F12) and render-to-file (F10, from an offscreen camera on the cube), and a help line
// written with escapes that TextFilter turns into lines.
#pragma once

#include "app/Configuration.h"
#include "app/PlayerScreen.h"

#include <functional>

class Scene;

namespace OVRA {
class OVRA_ServiceLayer;
}

class DevToolsScene {
public:
    // `toggleFullScreen` is the window's switch (empty headless); the player is returned
    // for the program to keep.
    static PlayerScreen Build(Scene& scene, OVRA::OVRA_ServiceLayer& layer, const Configuration& configuration,
                              std::function<void()> toggleFullScreen);
};
