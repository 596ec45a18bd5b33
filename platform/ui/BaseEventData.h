// What every UI event carries: the event system it came from and whether a handler
// has used it.
#pragma once

class EventSystem;
class SceneObject;

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr) : eventSystem(eventSystem) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem = nullptr;
    bool used = false;
    void Use() { used = true; }
    // The event system's current selection (none without an event system).
    SceneObject* SelectedObject() const;
};
