// A base for components of which one instance may exist: Instance finds the one
// (the first active one in the scene when none is registered) and Init registers it,
// refusing a second with an error line. The registration is a Ref, so a destroyed
// instance reads as absent instead of dangling, and it is kept by the current
// engine's registry, so each engine has its own one.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/ServiceRegistry.h"

template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        Ref<T>& instance = Registered();
        if (!instance.Get())
            if (Engine* engine = Engine::Current()) instance = engine->GetScene().template FindFirst<T>();
        return instance.Get();
    }

    static bool Init(T* _instance) {
        Ref<T>& instance = Registered();
        if (instance.Get()) {
            Log::Error("[Singleton] Cannot create a second instance!");
            return false;
        }
        instance = _instance;
        return true;
    }

private:
    struct Registration {
        Ref<T> instance;
    };
    static Ref<T>& Registered() { return ServiceRegistry::Current().Kept<Registration>().instance; }
};
