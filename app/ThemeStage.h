// The 3D background behind the menus: four themes made in code, each a lit,
// animated scene with its own palette and a surface showing the background video,
// cycled by the theme controller; and the backup camera's calm gradient, shown when
// 3D is off. Each theme's "Scene Camera" moves by its animator's clip (a dolly, an
// orbit, a crane, a glide), follows reduce-motion and touch tilt, and widens or
// narrows its view with the window's shape so the video surface stays framed.
#pragma once

#include "platform/core/Ref.h"
#include "playback/ThemeController.h"

#include <memory>
#include <vector>

class Material;
class Scene;
class SceneObject;

struct ThemeStage {
    Ref<ThemeController> controller;
    Ref<SceneObject> backupCamera;

    // `videoSurface` is the material that shows the background video; `menus` are the
    // menus whose visibility allows the 3D background.
    static ThemeStage Build(Scene& scene, AppSettings& settings, VideoSequence* video,
                            std::shared_ptr<Material> videoSurface, std::vector<Ref<SceneObject>> menus);
};
