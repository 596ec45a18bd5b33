// The first screen of the client: a dark 3D stage with a slowly turning cube behind
// a panel with the client's name and its status lines. It stands in for the library
// screens, which are built on the same widgets.
#pragma once

#include <string>

class Scene;
class SceneObject;

namespace OVRA {
class OVRA_ServiceLayer;
}

class StartScreen {
public:
    static void Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer, const std::string& serviceAddress,
                      const std::string& copyrightNotice);
};
