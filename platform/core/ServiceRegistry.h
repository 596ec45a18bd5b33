// The platform services the logic reaches (HTTP transport, preference store, image
// encoder, render device, display, GUI, ...), found by their type. Each engine owns
// one registry; with no engine, and for services an engine has not installed, the
// process registry answers. Rules it keeps:
// - Install puts a service in front of what was there and returns a handle; when
//   the handle goes (or is reset) the service leaves and the one before shows again,
//   whatever was installed or removed in between.
// - Set replaces the front service of a registry without a handle. The static setters
//   (Http::SetTransport, Preferences::Install, Screen::Install, ...) set the process
//   registry's, one per process as they always were; a service an engine installed
//   shows in front of it while that engine is current.
// - Main thread only. A handle outliving its registry does nothing when it goes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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
    ServiceHandle(std::weak_ptr<Slots> slots, const void* key, std::uint64_t id)
        : slots(std::move(slots)), key(key), id(id) {}

    std::weak_ptr<Slots> slots;
    const void* key = nullptr;
    std::uint64_t id = 0;
};

struct ServiceHandle::Slots {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<void> service;
    };
    std::map<const void*, std::vector<Entry>> byType;
    std::uint64_t lastId = 0;
};

class ServiceRegistry {
public:
    ServiceRegistry() : slots(std::make_shared<ServiceHandle::Slots>()) { NoteChange(); }
    ~ServiceRegistry() { NoteChange(); }
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // The current engine's registry, else the process registry.
    static ServiceRegistry& Current();
    static ServiceRegistry& Process();

    template <class T>
    [[nodiscard]] ServiceHandle Install(std::shared_ptr<T> service) {
        NoteChange();
        std::uint64_t id = ++slots->lastId;
        slots->byType[KeyOf<T>()].push_back({id, std::static_pointer_cast<void>(std::move(service))});
        return ServiceHandle(slots, KeyOf<T>(), id);
    }
    // For services owned elsewhere (a backend's display); it must outlive the handle.
    template <class T>
    [[nodiscard]] ServiceHandle InstallUnowned(T* service) {
        return Install(std::shared_ptr<T>(std::shared_ptr<T>(), service));
    }

    template <class T>
    void Set(std::shared_ptr<T> service) {
        NoteChange();
        auto& entries = slots->byType[KeyOf<T>()];
        std::shared_ptr<void> value = std::static_pointer_cast<void>(std::move(service));
        if (entries.empty())
            entries.push_back({++slots->lastId, std::move(value)});
        else
            entries.back().service = std::move(value);
    }
    template <class T>
    void SetUnowned(T* service) {
        Set(std::shared_ptr<T>(std::shared_ptr<T>(), service));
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

    // Counts every change of any registry (a service installed, set or gone, a
    // registry made or ended), so that a caller may keep what Find answered until
    // the count moves.
    static std::uint64_t Changes() { return changeCount; }

private:
    friend class ServiceHandle;

    // One address per type, so no type names or RTTI are needed as keys.
    template <class T>
    static const void* KeyOf() {
        static const char key = 0;
        return &key;
    }

    const std::shared_ptr<void>* FrontOf(const void* key) const;
    static void NoteChange() { ++changeCount; }

    static inline std::uint64_t changeCount = 0;
    std::shared_ptr<ServiceHandle::Slots> slots;
};
