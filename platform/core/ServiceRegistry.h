// The platform services the logic reaches (HTTP transport, preference store, image
// encoder, render device, display, GUI, ...), found by their type. Each engine owns
// one registry; with no engine, and for services an engine has not installed, the
// process registry answers. Rules it keeps:
// - Install puts a service in front of what was there and returns a handle; when
//   the handle goes (or is reset) the service leaves and the one before shows again,
//   whatever was installed or removed in between.
// - Install is the one way in: whoever installs holds the handle, and the service
//   stays exactly as long as the handle does. A program without an engine (a tool,
//   a test) installs in the process registry; a service an engine installed shows
//   in front of the process's while that engine is current.
// - Main thread only. A handle outliving its registry does nothing when it goes.
// - Beside the services, a registry keeps its owner's state (Kept<T>: an engine's
//   input, its 3D lighting, ...): made on the first ask, one per registry, never
//   answered from another registry, gone with the registry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// One per service type: its address is the type's key (no type names or RTTI), and
// it counts the changes of that type's services in every registry.
struct ServiceTypeKey {
    std::uint64_t changes = 0;
};

class ServiceHandle {
public:
    ServiceHandle() = default;
    ServiceHandle(ServiceHandle&& other) noexcept { *this = std::move(other); }
    ServiceHandle& operator=(ServiceHandle&& other) noexcept;
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() { Reset(); }

    // Uninstalls the service now; the previous one shows again.
    void Reset();
    bool IsInstalled() const;

private:
    friend class ServiceRegistry;
    struct Slots;
    ServiceHandle(std::weak_ptr<Slots> slots, ServiceTypeKey* key, std::uint64_t id)
        : slots(std::move(slots)), key(key), id(id) {}

    std::weak_ptr<Slots> slots;
    ServiceTypeKey* key = nullptr;
    std::uint64_t id = 0;
};

struct ServiceHandle::Slots {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<void> service;
    };
    std::map<const ServiceTypeKey*, std::vector<Entry>> byType;
    std::uint64_t lastId = 0;
};

class ServiceRegistry {
public:
    ServiceRegistry() : slots(std::make_shared<ServiceHandle::Slots>()) { ++registryChanges; }
    ~ServiceRegistry() { ++registryChanges; }
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // The current engine's registry, else the process registry.
    static ServiceRegistry& Current();
    static ServiceRegistry& Process();

    template <class T>
    [[nodiscard]] ServiceHandle Install(std::shared_ptr<T> service) {
        ++KeyOf<T>()->changes;
        std::uint64_t id = ++slots->lastId;
        slots->byType[KeyOf<T>()].push_back({id, std::static_pointer_cast<void>(std::move(service))});
        return ServiceHandle(slots, KeyOf<T>(), id);
    }
    // For services owned elsewhere (a backend's display); it must outlive the handle.
    template <class T>
    [[nodiscard]] ServiceHandle InstallUnowned(T* service) {
        return Install(std::shared_ptr<T>(std::shared_ptr<T>(), service));
    }

    // This registry's front service of the type, else the process registry's; null
    // when neither has one.
    template <class T>
    std::shared_ptr<T> Get() const {
        const std::shared_ptr<void>* front = FrontOf(KeyOf<T>());
        return front ? std::static_pointer_cast<T>(*front) : nullptr;
    }
    // The same without taking a share (no reference count touched).
    template <class T>
    T* Find() const {
        const std::shared_ptr<void>* front = FrontOf(KeyOf<T>());
        return front ? static_cast<T*>(front->get()) : nullptr;
    }

    // This registry's own T, made (value-initialised) on the first ask. The
    // reference holds as long as the registry.
    template <class T>
    T& Kept() {
        std::shared_ptr<void>& slot = kept[KeyOf<T>()];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Moves with every change that may change what Find<T> answers (a service of
    // the type installed, set or gone, a registry made or ended), so that a caller
    // may keep its answer until the count moves.
    template <class T>
    static std::uint64_t ChangesOf() {
        return registryChanges + KeyOf<T>()->changes;
    }

private:
    template <class T>
    static ServiceTypeKey* KeyOf() {
        static ServiceTypeKey key;
        return &key;
    }

    const std::shared_ptr<void>* FrontOf(const ServiceTypeKey* key) const;

    static inline std::uint64_t registryChanges = 0;
    std::shared_ptr<ServiceHandle::Slots> slots;
    std::map<const ServiceTypeKey*, std::shared_ptr<void>> kept;
};
