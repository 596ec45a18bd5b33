// The common base of scene objects and components: what a Ref can point at. The
// scene owns every entity; an entity destroyed by the scene reads as absent through
// every Ref to it, even while its memory is still held for the end of the frame.
#pragma once

#include <memory>

class SceneEntity : public std::enable_shared_from_this<SceneEntity> {
public:
    SceneEntity() = default;
    SceneEntity(const SceneEntity&) : std::enable_shared_from_this<SceneEntity>() {}
    SceneEntity& operator=(const SceneEntity&) = delete;
    virtual ~SceneEntity() = default;

    bool IsDestroyed() const { return destroyed; }

protected:
    bool destroyed = false;
};
