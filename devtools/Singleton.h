// A base for components of which one instance may exist: Instance finds the one
// (the first active one in the scene when none is registered) and Init registers it,
// refusing a second with an error line. The registration is a Ref, so a destroyed
// instance reads as absent instead of dangling.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"

template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        if (!instance.Get())
            if (Engine* engine = Engine::Current()) instance = engine->GetScene().template FindFirst<T>();
        return instance.Get();
    }

    static bool Init(T* _instance) {
        if (instance.Get()) {
            Log::Error("[Singleton] Cannot create a second instance!");
            return false;
        }
        instance = _instance;
        return true;
    }

private:
    static inline Ref<T> instance;
};
