/*
 * Turns device calls into one frame's input state. Each call appends a closure to a queue, and
 * NewFrame wipes the previous frame's edges, runs the closures in call order, then derives the
 * mouse delta and the touch list. Arguments are checked and copied at the call, but whether
 * something is held is judged when its closure runs, so earlier writes of the same batch count.
 * Nothing here locks, so calls and NewFrame must not overlap.
 */
#include "platform/input/InputFeed.h"

#include "platform/input/InputState.h"

#include <cctype>

namespace {
// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// non-ASCII names can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
std::size_t Index(ControllerButton button) { return static_cast<std::size_t>(button); }
std::size_t Index(ControllerAxis axis) { return static_cast<std::size_t>(axis); }
// Three is the size of the mouse arrays in InputState; a button of -1 or 3 is dropped before
// anything is queued.
bool ValidMouse(int button) { return button >= 0 && button < 3; }

bool Held(const InputState& s, const char* left, const char* right) {
    return s.keysHeld.count(left) > 0 || s.keysHeld.count(right) > 0;
}

// The editing key a key name stands for with these modifiers, if any.
bool EditKeyOf(const std::string& key, bool control, TextEditKey& out) {
    static const std::pair<const char*, TextEditKey> kPlain[] = {
        {"left", TextEditKey::Left},     {"right", TextEditKey::Right},         {"home", TextEditKey::Home},
        {"end", TextEditKey::End},       {"backspace", TextEditKey::Backspace}, {"delete", TextEditKey::Delete},
        {"return", TextEditKey::Return}, {"enter", TextEditKey::Return},        {"escape", TextEditKey::Escape},
        {"tab", TextEditKey::Tab},
    };
    static const std::pair<const char*, TextEditKey> kWithControl[] = {
        {"a", TextEditKey::SelectAll},
        {"c", TextEditKey::Copy},
        {"x", TextEditKey::Cut},
        {"v", TextEditKey::Paste},
    };
    // Plain keys are tried first and ignore control, so ctrl+left still yields Left; the event
    // carries the modifier separately.
    for (const auto& [name, edit] : kPlain)
        if (key == name) return out = edit, true;
    // Without control, "a" matches nothing here and makes no edit event.
    if (control)
        for (const auto& [name, edit] : kWithControl)
            if (key == name) return out = edit, true;
    return false;
}

// Read when the write applies, so the modifiers are those held at that point of the
// frame's sequence.
void AddEditEvent(InputState& s, const std::string& key) {
    bool control = Held(s, "left ctrl", "right ctrl");
    // Left unset until EditKeyOf returns true, so it may be read only inside that branch.
    TextEditKey edit;
    if (EditKeyOf(key, control, edit))
        s.textEvents.push_back(TextInputEvent::Edit(edit, Held(s, "left shift", "right shift"), control));
}
} // namespace

void InputFeed::KeyDown(const std::string& keyName) {
    queued.push_back([key = Lower(keyName)](InputState& s) {
        // A second down without an up between stops here: no new edge and no text event. Repeats
        // have to come through KeyRepeat.
        if (!s.keysHeld.insert(key).second) return;
        s.keysDown.insert(key);
        AddEditEvent(s, key);
    });
}

void InputFeed::KeyRepeat(const std::string& keyName) {
    queued.push_back([key = Lower(keyName)](InputState& s) { AddEditEvent(s, key); });
}

void InputFeed::KeyUp(const std::string& keyName) {
    queued.push_back([key = Lower(keyName)](InputState& s) {
        // An up for a key that is not held, for instance after ReleaseAll, records no edge.
        if (s.keysHeld.erase(key)) s.keysUp.insert(key);
    });
}

void InputFeed::MouseButtonDown(int button) {
    if (!ValidMouse(button)) return;
    queued.push_back([button](InputState& s) {
        auto i = static_cast<std::size_t>(button);
        // The edge is taken from the old held value, so this test has to come before the
        // assignment below.
        if (!s.mouseHeld[i]) s.mouseDown[i] = true;
        s.mouseHeld[i] = true;
    });
}

void InputFeed::MouseButtonUp(int button) {
    if (!ValidMouse(button)) return;
    queued.push_back([button](InputState& s) {
        auto i = static_cast<std::size_t>(button);
        if (s.mouseHeld[i]) s.mouseUp[i] = true;
        s.mouseHeld[i] = false;
    });
}

void InputFeed::MouseMove(Vector2 position) {
    queued.push_back([position](InputState& s) {
        // A pointer that was away starts with no motion: gone at (10,10) and back at (500,300), it
        // gives a delta of 0, not (490,290).
        if (!s.mousePresent) s.previousMousePosition = position;
        s.mousePresent = true;
        s.mousePosition = position;
    });
}

void InputFeed::MouseLeave() {
    queued.push_back([](InputState& s) {
        for (bool held : s.mouseHeld)
            if (held) return;
        s.mousePresent = false;
    });
}

void InputFeed::MouseWheel(Vector2 delta) {
    // Adds up within a frame: two events of one notch read as 2.
    queued.push_back([delta](InputState& s) { s.wheel += delta; });
}

void InputFeed::TouchDown(int fingerId, Vector2 position) {
    queued.push_back([fingerId, position](InputState& s) {
        auto& track = s.touchTracks[fingerId];
        // A reused finger id starts afresh, without flags such as endNextFrame from its earlier
        // touch.
        track = {};
        track.position = track.previous = position;
        track.began = true;
    });
}

void InputFeed::TouchMove(int fingerId, Vector2 position) {
    queued.push_back([fingerId, position](InputState& s) {
        auto& tracks = s.touchTracks;
        auto found = tracks.find(fingerId);
        if (found == tracks.end()) return;
        // Stays set for the rest of the frame: a finger going from x 10 to 12 and back reads Moved
        // with a zero delta.
        if (!(found->second.position == position)) found->second.moved = true;
        found->second.position = position;
    });
}

void InputFeed::TouchUp(int fingerId, Vector2 position) {
    queued.push_back([fingerId, position](InputState& s) {
        auto& tracks = s.touchTracks;
        auto found = tracks.find(fingerId);
        if (found == tracks.end()) return;
        found->second.position = position;
        // Still true only if the touch came down in this same frame. Marking it ended now would
        // hide Began, since BuildTouches tests ended first, so ForgetLastFrame ends it one frame
        // later.
        if (found->second.began)
            found->second.endNextFrame = true;
        else
            found->second.ended = true;
    });
}

void InputFeed::TouchCancel(int fingerId) {
    queued.push_back([fingerId](InputState& s) {
        auto& tracks = s.touchTracks;
        auto found = tracks.find(fingerId);
        if (found != tracks.end()) found->second.cancelled = true;
    });
}

void InputFeed::ControllerButtonDown(ControllerButton button) {
    // Count is the size of the pad arrays, so it and anything above would index past their end.
    if (button >= ControllerButton::Count) return;
    queued.push_back([button](InputState& s) {
        if (!s.padHeld[Index(button)]) s.padDown[Index(button)] = true;
        s.padHeld[Index(button)] = true;
    });
}

void InputFeed::ControllerButtonUp(ControllerButton button) {
    if (button >= ControllerButton::Count) return;
    queued.push_back([button](InputState& s) {
        if (s.padHeld[Index(button)]) s.padUp[Index(button)] = true;
        s.padHeld[Index(button)] = false;
    });
}

void InputFeed::ControllerAxisMove(ControllerAxis axis, float value) {
    if (axis >= ControllerAxis::Count) return;
    queued.push_back([axis, value](InputState& s) { s.padAxes[Index(axis)] = value; });
}

void InputFeed::ControllerConnected(bool connected) {
    queued.push_back([connected](InputState& s) {
        s.controllerConnected = connected;
        // Up edges are taken before the held flags are cleared. The axes are zeroed too, or a
        // stick tilted at the unplugging would keep its last value.
        if (!connected) {
            for (std::size_t i = 0; i < s.padHeld.size(); ++i)
                if (s.padHeld[i]) s.padUp[i] = true;
            s.padHeld.fill(false);
            s.padAxes.fill(0);
        }
    });
}

void InputFeed::TextInput(const std::string& text) {
    queued.push_back([text](InputState& s) {
        s.text += text;
        // Unlike the joined text, the events keep their place among the editing keys: "a",
        // backspace, "b" in one frame gives the text "ab" but three events in that order.
        s.textEvents.push_back(TextInputEvent::Typed(text));
        s.composition = {};
    });
}

void InputFeed::TextComposition(const std::string& text, int cursor) {
    queued.push_back([text, cursor](InputState& s) { s.composition = {text, cursor}; });
}

void InputFeed::VirtualButtonDown(const std::string& buttonName) {
    // Virtual names are kept as given, not lowered like key names, so case matters.
    queued.push_back([buttonName](InputState& s) {
        if (s.virtualHeld.insert(buttonName).second) s.virtualDown.insert(buttonName);
    });
}

void InputFeed::VirtualButtonUp(const std::string& buttonName) {
    queued.push_back([buttonName](InputState& s) {
        if (s.virtualHeld.erase(buttonName)) s.virtualUp.insert(buttonName);
    });
}

void InputFeed::VirtualAxis(const std::string& axisName, float value) {
    // The value lasts over frames until the next write or Reset; ReleaseAll leaves it alone.
    queued.push_back([axisName, value](InputState& s) { s.virtualAxes[axisName] = value; });
}

void InputFeed::SetPointerCaptured(bool captured) {
    queued.push_back([captured](InputState& s) { s.pointerCaptured = captured; });
}

void InputFeed::ReleaseAll() {
    queued.push_back([](InputState& s) {
        for (const auto& key : s.keysHeld) s.keysUp.insert(key);
        s.keysHeld.clear();
        for (std::size_t i = 0; i < s.mouseHeld.size(); ++i)
            if (s.mouseHeld[i]) s.mouseUp[i] = true;
        s.mouseHeld.fill(false);
        // Marked rather than erased, so each touch still shows up once as Cancelled before
        // ForgetLastFrame removes it.
        for (auto& [id, track] : s.touchTracks) track.cancelled = true;
        for (std::size_t i = 0; i < s.padHeld.size(); ++i)
            if (s.padHeld[i]) s.padUp[i] = true;
        s.padHeld.fill(false);
        for (const auto& name : s.virtualHeld) s.virtualUp.insert(name);
        s.virtualHeld.clear();
    });
}

namespace {
// Clears what lasts one frame and keeps what is held. It must run before the new writes, because
// the previous positions and axes are copied from values those writes change.
void ForgetLastFrame(InputState& s) {
    s.keysDown.clear();
    s.keysUp.clear();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    s.virtualDown.clear();
    s.virtualUp.clear();
    s.wheel = {};
    s.text.clear();
    s.textEvents.clear();
    s.previousMousePosition = s.mousePosition;
    s.previousPadAxes = s.padAxes;
    // Touches that ended or were cancelled last frame are gone now.
    std::erase_if(s.touchTracks, [](const auto& entry) { return entry.second.ended || entry.second.cancelled; });
    for (auto& [id, track] : s.touchTracks) {
        track.began = track.moved = false;
        track.previous = track.position;
        // A tap down and up within frame 1 reads Began in frame 1 and Ended in frame 2, and is
        // erased at the start of frame 3.
        if (track.endNextFrame) track.ended = true;
    }
}

// The map is sorted, so touches come out by ascending finger id. Several flags can be set at once,
// and the order of the tests decides: leaving outranks Began, which outranks Moved.
void BuildTouches(InputState& s) {
    s.touches.clear();
    for (const auto& [id, track] : s.touchTracks) {
        Touch touch;
        touch.fingerId = id;
        touch.position = track.position;
        touch.deltaPosition = track.position - track.previous;
        if (track.cancelled)
            touch.phase = TouchPhase::Cancelled;
        else if (track.ended)
            touch.phase = TouchPhase::Ended;
        else if (track.began)
            touch.phase = TouchPhase::Began;
        else if (track.moved)
            touch.phase = TouchPhase::Moved;
        else
            touch.phase = TouchPhase::Stationary;
        s.touches.push_back(touch);
    }
}
} // namespace

void InputFeed::NewFrame() {
    InputState& s = state;
    ForgetLastFrame(s);
    std::vector<std::function<void(InputState&)>> applying;
    // Empties the queue before the loop, so the next frame starts with none of these writes.
    applying.swap(queued);
    for (auto& write : applying) write(s);
    // Taken after all writes, so moves from x 10 to 12, 15 and 20 in one frame give 10.
    s.mouseDelta = s.mousePosition - s.previousMousePosition;
    BuildTouches(s);
}

void InputFeed::Reset() {
    // Pending writes go too, or the next NewFrame would apply them to the fresh state.
    queued.clear();
    state = InputState();
}
