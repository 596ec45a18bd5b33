// Where a backend writes what the devices did. Writes are queued and become the
// state of the next frame when the backend calls NewFrame at its input poll: so a
// key pressed and released between two polls still reads as gone down (and up) in
// that frame. The window backend translates SDL events into these calls; the
// headless backend and the script driver call them directly. Key names are those of
// InputBindings.h ("space", "escape", "return", "a", "up", "page down", ...).
// Each engine keeps its own feed and the state it applied (Input::Feed() is the
// current engine's), so one engine's keys never show in another's frames.
#pragma once

#include "platform/input/GameController.h"
#include "platform/input/InputState.h"
#include "platform/input/Touch.h"
#include "platform/render/Vector2.h"

#include <functional>
#include <string>
#include <vector>

class InputFeed {
public:
    // A key going down; an editing key (TextInputEvent.h) also becomes a text event.
    void KeyDown(const std::string& keyName);
    void KeyUp(const std::string& keyName);
    // The system repeating a held key: only text fields see it (as another text event).
    void KeyRepeat(const std::string& keyName);
    // Mouse buttons: 0 primary (left), 1 secondary (right), 2 middle.
    void MouseButtonDown(int button);
    void MouseButtonUp(int button);
    // Pixels, origin at the bottom-left of the drawing area.
    void MouseMove(Vector2 position);
    // The pointer left the window (or the window was hidden): no pointer to hit
    // widgets with until it moves in again. Ignored while a button is held (a drag
    // goes on outside the window).
    void MouseLeave();
    void MouseWheel(Vector2 delta); // notches; y > 0 scrolls up
    void TouchDown(int fingerId, Vector2 position);
    void TouchMove(int fingerId, Vector2 position);
    void TouchUp(int fingerId, Vector2 position);
    void TouchCancel(int fingerId);
    void ControllerButtonDown(ControllerButton button);
    void ControllerButtonUp(ControllerButton button);
    void ControllerAxisMove(ControllerAxis axis, float value);
    void ControllerConnected(bool connected);
    // Text typed this frame (UTF-8), for the focused input field. It commits and ends
    // any composition.
    void TextInput(const std::string& text);
    // The input method's uncommitted text and its cursor (code points); empty text
    // ends the composition.
    void TextComposition(const std::string& text, int cursor);
    // A logical button or axis driven directly (scripts, tests); combined with the
    // devices by the rules of InputBindings.h.
    void VirtualButtonDown(const std::string& buttonName);
    void VirtualButtonUp(const std::string& buttonName);
    void VirtualAxis(const std::string& axisName, float value);
    // While set, the UI event system ignores the pointer (an overlay such as an open
    // dropdown list has it).
    void SetPointerCaptured(bool captured);
    // Releases every held key, button and touch (the window lost focus).
    void ReleaseAll();

    // Applies the queued writes as this frame's input. Called once per frame by the
    // backend's input poll.
    void NewFrame();
    // Forgets everything (tests).
    void Reset();
    // The input of the current frame, as the last NewFrame applied it (what Input
    // reads).
    const InputState& State() const { return state; }

private:
    std::vector<std::function<void(InputState&)>> queued;
    InputState state;
};
