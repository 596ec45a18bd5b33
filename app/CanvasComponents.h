// Every T on a canvas, active or not, in no particular order: from the scene's kept
// list of the type, filtered again only when the scene's structure changed, since
// the navigator asks for them every frame.
#pragma once

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

#include <cstdint>
#include <vector>

template <class T>
class CanvasComponents {
public:
    const std::vector<T*>& On(const Scene& scene, const SceneObject* canvas) {
        if (version == scene.StructureVersion() && kept == canvas) return found;
        version = scene.StructureVersion();
        kept = canvas;
        found.clear();
        if (!canvas) return found;
        for (T* each : scene.FindAll<T>(true))
            if (&each->Object() == canvas || each->Object().IsDescendantOf(*canvas)) found.push_back(each);
        return found;
    }

private:
    std::uint64_t version = ~std::uint64_t{0};
    const SceneObject* kept = nullptr;
    std::vector<T*> found;
};
