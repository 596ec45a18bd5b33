// A component of the same object as the one asking, looked up again only when the
// scene's structure has changed since (components added or destroyed move its
// version), for small steps that ask for the same neighbour every frame. A copy
// made by a clone starts over: the clone's own components moved the version.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

#include <cstdint>

template <class T>
class KeptComponent {
public:
    T* Of(const Component& self) {
        const std::uint64_t now = self.GetScene().StructureVersion();
        if (version != now || !made) {
            found = self.GetComponent<T>();
            version = now;
            made = true;
        }
        return found;
    }

private:
    bool made = false;
    std::uint64_t version = 0;
    T* found = nullptr;
};
