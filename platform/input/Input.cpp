/*
 * Answers input queries from the InputState held by the current engine's feed, without changing
 * that state. Key, mouse, touch and controller queries read it directly. Logical names are first
 * checked against the binding tables and the feed's virtual entries, with one warning for an
 * unknown name; a button is then on if one of its sources is, while an axis takes the source with
 * the largest magnitude.
 */
#include "platform/input/Input.h"

#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/input/InputBindings.h"
#include "platform/input/InputState.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Resolves the feed anew on each call, so queries follow whichever engine's registry is current.
const InputState& S() { return Input::Feed().State(); }
std::size_t Index(ControllerButton button) { return static_cast<std::size_t>(button); }
std::size_t Index(ControllerAxis axis) { return static_cast<std::size_t>(axis); }

// Names already warned about, once per engine.
struct WarnedNames {
    std::set<std::string, std::less<>> names;
};

void WarnUnknown(std::string_view kind, std::string_view name) {
    std::set<std::string, std::less<>>& warned = ServiceRegistry::Current().Kept<WarnedNames>().names;
    // The kind is part of the key, so the same unknown name can warn once as a button and once as
    // an axis.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (warned.insert(key).second)
        Log::Warning("Input: no " + std::string(kind) + " named \"" + std::string(name) + "\"");
}

float PadAxis(ControllerAxis axis, bool invert) {
    float value = S().padAxes[Index(axis)];
    bool trigger = axis == ControllerAxis::LeftTrigger || axis == ControllerAxis::RightTrigger;
    if (!trigger && std::fabs(value) < InputBindings::kStickDeadZone) return 0;
    return invert ? -value : value;
}

void Strongest(float& current, float candidate) {
    // The comparison is strict, so on equal magnitude the earlier source wins: -1 followed by 1
    // stays -1.
    if (std::fabs(candidate) > std::fabs(current)) current = candidate;
}

// Opposite keys held together cancel to 0. An empty name means that the direction has no key.
float KeyAxis(const KeyAxisBinding& keys) {
    float value = 0;
    if (!keys.negativeKey.empty() && Input::GetKey(keys.negativeKey)) value -= 1;
    if (!keys.positiveKey.empty() && Input::GetKey(keys.positiveKey)) value += 1;
    return value;
}

float MouseAxis(const AxisBinding& axis) {
    switch (axis.mouseAxis) {
    case 0: return S().mouseDelta.x * axis.mouseFactor;
    case 1: return S().mouseDelta.y * axis.mouseFactor;
    case 2: return S().wheel.y * axis.mouseFactor;
    default: return 0;
    }
}

enum class Edge { Held, Down, Up };

// One logical button's sources in the current frame: held, or gone down / up.
bool ButtonSources(const ButtonBinding& button, Edge edge) {
    auto& s = S();
    // Edges are judged per source: with two keys bound to one button, releasing one reports Up
    // even while the other is held.
    for (const auto& key : button.keys) {
        const auto& set = edge == Edge::Held ? s.keysHeld : edge == Edge::Down ? s.keysDown : s.keysUp;
        if (set.count(key) || (edge == Edge::Held && s.keysDown.count(key))) return true;
    }
    for (ControllerButton pad : button.controllerButtons) {
        const auto& flags = edge == Edge::Held ? s.padHeld : edge == Edge::Down ? s.padDown : s.padUp;
        if (flags[Index(pad)] || (edge == Edge::Held && s.padDown[Index(pad)])) return true;
    }
    for (ControllerAxis trigger : button.triggerAxes) {
        // A trigger has no edge events of its own, so edges come from comparing this frame's value
        // with the previous one: Down when it rises above the threshold, Up when it is no longer
        // above it.
        bool now = s.padAxes[Index(trigger)] > InputBindings::kTriggerThreshold;
        bool before = s.previousPadAxes[Index(trigger)] > InputBindings::kTriggerThreshold;
        if ((edge == Edge::Held && now) || (edge == Edge::Down && now && !before) ||
            (edge == Edge::Up && !now && before))
            return true;
    }
    return false;
}

bool Logical(std::string_view name, Edge edge) {
    auto& s = S();
    const auto& set = edge == Edge::Held ? s.virtualHeld : edge == Edge::Down ? s.virtualDown : s.virtualUp;
    if (set.count(name)) return true;
    const ButtonBinding* button = InputBindings::FindButton(name);
    // A name that exists just as a virtual button has no binding, so the null test makes it read
    // as released here.
    return button && ButtonSources(*button, edge);
}

// An unbound name is known while one of the virtual sets contains it. The up set counts too, so
// that GetButtonUp can still answer in the frame of the release.
bool KnownButton(std::string_view name) {
    if (InputBindings::FindButton(name)) return true;
    auto& s = S();
    return s.virtualHeld.count(name) || s.virtualDown.count(name) || s.virtualUp.count(name);
}
} // namespace

InputFeed& Input::Feed() { return ServiceRegistry::Current().Kept<InputFeed>(); }

bool Input::IsButtonName(std::string_view name) { return InputBindings::FindButton(name) != nullptr; }
bool Input::IsAxisName(std::string_view name) { return InputBindings::FindAxis(name) != nullptr; }

bool Input::GetButton(std::string_view name) {
    if (!KnownButton(name)) {
        WarnUnknown("button", name);
        return false;
    }
    return Logical(name, Edge::Held);
}

bool Input::GetButtonDown(std::string_view name) {
    if (!KnownButton(name)) {
        WarnUnknown("button", name);
        return false;
    }
    return Logical(name, Edge::Down);
}

bool Input::GetButtonUp(std::string_view name) {
    if (!KnownButton(name)) {
        WarnUnknown("button", name);
        return false;
    }
    return Logical(name, Edge::Up);
}

// Sources are tried in the order virtual, keys, sticks and triggers, controller buttons, mouse.
// With the left key held (-1) and the stick at 0.6, "Horizontal" gives -1, as the larger magnitude
// wins instead of the sum.
float Input::GetAxis(std::string_view name) {
    const AxisBinding* axis = InputBindings::FindAxis(name);
    auto virtualAxis = S().virtualAxes.find(name);
    if (!axis && virtualAxis == S().virtualAxes.end()) {
        WarnUnknown("axis", name);
        return 0;
    }
    float value = 0;
    if (virtualAxis != S().virtualAxes.end()) Strongest(value, virtualAxis->second);
    // A purely virtual axis returns its value as fed, without the clamp below.
    if (!axis) return value;
    for (const auto& keys : axis->keys) Strongest(value, KeyAxis(keys));
    for (ControllerAxis pad : axis->controllerAxes) Strongest(value, PadAxis(pad, axis->invertControllerAxis));
    // Positive buttons are checked last, so with both directions held the result is 1, unlike
    // keys, which cancel.
    float buttons = 0;
    for (ControllerButton b : axis->negativeButtons)
        if (S().padHeld[Index(b)]) buttons = -1;
    for (ControllerButton b : axis->positiveButtons)
        if (S().padHeld[Index(b)]) buttons = 1;
    Strongest(value, buttons);
    if (axis->mouseAxis >= 0) Strongest(value, MouseAxis(*axis));
    // Mouse axes measure movement and may exceed 1: 30 pixels at factor 0.1 give 3. Other bound
    // axes are held to -1..1, which also limits a virtual value fed in under the same name.
    return axis->mouseAxis >= 0 ? value : std::clamp(value, -1.0f, 1.0f);
}

bool Input::IsKeyName(std::string_view keyName) { return InputBindings::IsKeyName(keyName); }

// A key pressed this frame counts as held in it, also when it came back up within
// the frame (a tap shorter than a frame moves, steps and seeks like a longer one).
bool Input::GetKey(std::string_view keyName) {
    const auto& s = S();
    return s.keysHeld.count(keyName) > 0 || s.keysDown.count(keyName) > 0;
}
bool Input::GetKeyDown(std::string_view keyName) { return S().keysDown.count(keyName) > 0; }
bool Input::GetKeyUp(std::string_view keyName) { return S().keysUp.count(keyName) > 0; }

bool Input::AnyKey() {
    auto& s = S();
    return !s.keysHeld.empty() || std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}

bool Input::AnyKeyDown() {
    auto& s = S();
    return !s.keysDown.empty() || std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

bool Input::GetMouseButton(int button) {
    // The range test comes before the cast, since a negative index would turn into a huge unsigned
    // one.
    return button >= 0 && button < 3 && S().mouseHeld[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < 3 && S().mouseDown[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < 3 && S().mouseUp[static_cast<std::size_t>(button)];
}
Vector2 Input::MousePosition() { return S().mousePosition; }
Vector2 Input::MouseDelta() { return S().mouseDelta; }
Vector2 Input::MouseScrollDelta() { return S().wheel; }
bool Input::MousePresent() { return S().mousePresent; }
bool Input::PointerCaptured() { return S().pointerCaptured; }

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    const auto& touches = S().touches;
    // An index out of range yields a default Touch instead of reading past the vector.
    if (index < 0 || static_cast<std::size_t>(index) >= touches.size()) return {};
    return touches[static_cast<std::size_t>(index)];
}
const std::vector<Touch>& Input::Touches() { return S().touches; }

bool Input::ControllerConnected() { return S().controllerConnected; }
bool Input::GetControllerButton(ControllerButton button) {
    // Rejects the Count enumerator, which is a size and not a button.
    return button < ControllerButton::Count && S().padHeld[Index(button)];
}
bool Input::GetControllerButtonDown(ControllerButton button) {
    return button < ControllerButton::Count && S().padDown[Index(button)];
}
float Input::GetControllerAxis(ControllerAxis axis) {
    return axis < ControllerAxis::Count ? S().padAxes[Index(axis)] : 0;
}

// These three return references into the feed's own state, so a caller that needs the content in a
// later frame must copy it.
const std::string& Input::TextEntered() { return S().text; }
const std::vector<TextInputEvent>& Input::TextEvents() { return S().textEvents; }
const TextComposition& Input::Composition() { return S().composition; }
