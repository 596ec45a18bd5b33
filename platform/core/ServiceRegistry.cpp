/*
 * Installed services sit in one vector per type key, newest last, and a handle reaches its entry
 * through a weak pointer and an id, so entries can leave in whatever order their handles go.
 */
#include "platform/core/ServiceRegistry.h"

#include "platform/core/Engine.h"

#include <algorithm>

ServiceHandle& ServiceHandle::operator=(ServiceHandle&& other) noexcept {
    if (this != &other) {
        // Drops the service held so far; overwriting the id first would leave its entry installed
        // with no handle to remove it.
        Reset();
        slots = std::move(other.slots);
        key = std::exchange(other.key, nullptr);
        id = std::exchange(other.id, 0);
        other.slots.reset();
    }
    return *this;
}

void ServiceHandle::Reset() {
    if (auto owner = slots.lock()) {
        // Makes callers that cached an answer against ChangesOf look it up again.
        ++key->changes;
        auto found = owner->byType.find(key);
        if (found != owner->byType.end())
            std::erase_if(found->second, [this](const Slots::Entry& entry) { return entry.id == id; });
    }
    slots.reset();
    key = nullptr;
    id = 0;
}

bool ServiceHandle::IsInstalled() const {
    auto owner = slots.lock();
    if (!owner) return false;
    auto found = owner->byType.find(key);
    return found != owner->byType.end() && std::any_of(found->second.begin(), found->second.end(),
                                                       [this](const Slots::Entry& entry) { return entry.id == id; });
}

ServiceRegistry& ServiceRegistry::Process() {
    static ServiceRegistry process;
    return process;
}

ServiceRegistry& ServiceRegistry::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->Services() : Process();
}

// The result points into the type's vector, so a later install or removal may invalidate it.
const std::shared_ptr<void>* ServiceRegistry::FrontOf(const ServiceTypeKey* key) const {
    for (const ServiceRegistry* registry = this;; registry = &Process()) {
        auto found = registry->slots->byType.find(key);
        // Reset leaves an emptied vector in the map, so finding the key is not enough.
        if (found != registry->slots->byType.end() && !found->second.empty()) return &found->second.back().service;
        if (registry == &Process()) return nullptr;
    }
}
