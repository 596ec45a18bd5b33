// A non-owning reference to a scene object or component. It reads as absent (null)
// once its target is destroyed. When a tree of objects is cloned, every Ref copied
// with it that points inside the template tree is turned to the matching entity of
// the clone; Refs to entities outside the tree keep their target.
#pragma once

#include "platform/core/SceneEntity.h"

#include <memory>
#include <vector>

class RefBase {
public:
    // Set by the scene while it copies a tree: every Ref copy-constructed meanwhile
    // is recorded so the scene can remap it.
    struct CloneCollector {
        std::vector<RefBase*> refs;
    };
    static CloneCollector*& ActiveCollector();

    std::shared_ptr<SceneEntity> TargetEntity() const { return target.lock(); }
    virtual void Retarget(const std::shared_ptr<SceneEntity>& entity) = 0;

protected:
    RefBase() = default;
    RefBase(const RefBase& other) : target(other.target), entity(other.entity) { Collect(); }
    RefBase& operator=(const RefBase& other) {
        target = other.target;
        entity = other.entity;
        return *this;
    }
    ~RefBase();

    // The target while it lives and is not destroyed, else null. The scene is used
    // from one thread, so an unexpired pointer is one whose entity is alive: this
    // reads its count rather than locking it (two atomic writes), as every widget walk
    // reads refs many times a frame.
    const SceneEntity* LiveEntity() const {
        return entity && !target.expired() && !entity->IsDestroyed() ? entity : nullptr;
    }
    void Point(const std::shared_ptr<SceneEntity>& to) {
        target = to;
        entity = to.get();
    }
    void Point(SceneEntity* to) {
        entity = to;
        if (to)
            target = to->weak_from_this();
        else
            target.reset();
    }

    std::weak_ptr<SceneEntity> target;
    const SceneEntity* entity = nullptr; // what target points at, read only while it lives

private:
    void Collect();
};

template <class T>
class Ref final : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* entity) { Set(entity); }
    Ref(T& entity) { Set(&entity); }
    Ref(const Ref& other) : RefBase(other), cached(other.cached) {}
    Ref& operator=(const Ref& other) {
        RefBase::operator=(other);
        cached = other.cached;
        return *this;
    }
    Ref& operator=(T* entity) {
        Set(entity);
        return *this;
    }
    template <class U>
    Ref(const Ref<U>& other) {
        Set(other.Get());
    }

    T* Get() const { return LiveEntity() ? cached : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsSet() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    void Retarget(const std::shared_ptr<SceneEntity>& entity) override {
        T* typed = dynamic_cast<T*>(entity.get());
        if (!typed) return;
        Point(entity);
        cached = typed;
    }

private:
    void Set(T* entity) {
        cached = entity;
        Point(entity ? static_cast<SceneEntity*>(entity) : nullptr);
    }

    T* cached = nullptr;
};
