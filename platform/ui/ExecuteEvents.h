// Delivery of one UI event to the handlers of one object, or to the first object up
// the hierarchy that has a handler of that kind. Handlers are the active, enabled
// components of the object that implement the handler interface, in component order.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <memory>
#include <vector>

class ExecuteEvents {
public:
    // Calls the handlers on the object; true when there was at least one.
    template <class Handler, class Data>
    static bool Execute(SceneObject* object, Data& data, void (Handler::*method)(Data&)) {
        // The object's kept answer tells most often that it has no such handler.
        if (!object || object->IsDestroyed() || !object->GetComponent<Handler>()) return false;
        std::vector<std::weak_ptr<Component>> targets;
        for (const auto& component : object->Components())
            if (dynamic_cast<Handler*>(component.get()) && component->IsActiveAndEnabled())
                targets.push_back(component);
        bool any = false;
        // A handler may destroy objects or change components: keep them alive and
        // re-check each before the call.
        for (auto& weak : targets) {
            auto component = weak.lock();
            if (!component || !component->IsActiveAndEnabled()) continue;
            (dynamic_cast<Handler*>(component.get())->*method)(data);
            any = true;
        }
        return any;
    }

    template <class Handler>
    static bool CanHandle(const SceneObject* object) {
        if (!object || !object->GetComponent<Handler>()) return false;
        for (const auto& component : object->Components())
            if (dynamic_cast<Handler*>(component.get()) && component->IsActiveAndEnabled()) return true;
        return false;
    }

    // The object itself or its nearest ancestor with a handler of that kind.
    template <class Handler>
    static SceneObject* GetEventHandler(SceneObject* object) {
        for (SceneObject* node = object; node; node = node->Parent())
            if (CanHandle<Handler>(node)) return node;
        return nullptr;
    }

    // Delivers to GetEventHandler's object; returns it (null when none handled it).
    template <class Handler, class Data>
    static SceneObject* ExecuteHierarchy(SceneObject* object, Data& data, void (Handler::*method)(Data&)) {
        SceneObject* handler = GetEventHandler<Handler>(object);
        if (handler) Execute<Handler>(handler, data, method);
        return handler;
    }
};
