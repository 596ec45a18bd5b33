// Input by name, as the running code reads it in the current frame: logical buttons
// and axes ("Horizontal", "Vertical", "AuxHorizontal", "AuxVertical",
// "LeftTrigger", "RightTrigger", "Cancel", "Submit", "Mouse X", ...; the table in
// InputBindings.h), keys and mouse buttons held, gone down or up this frame, the
// mouse position and wheel, touches and the game controller. Down and up hold for
// exactly the frame in which they happened. Backends write through Feed().
#pragma once

#include "platform/input/GameController.h"
#include "platform/input/InputFeed.h"
#include "platform/input/TextInputEvent.h"
#include "platform/input/Touch.h"
#include "platform/render/Vector2.h"

#include <string>
#include <string_view>
#include <vector>

class Input {
public:
    static InputFeed& Feed();

    // Logical buttons and axes; unknown names read as released / 0 (and log once).
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    static bool IsButtonName(std::string_view name);
    static bool IsAxisName(std::string_view name);

    // Keys by name (InputBindings.h); unknown names read as released.
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool IsKeyName(std::string_view keyName);
    // Any key or mouse button held / gone down this frame.
    static bool AnyKey();
    static bool AnyKeyDown();

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();
    static Vector2 MouseDelta();       // pixels moved since the previous frame
    static Vector2 MouseScrollDelta(); // wheel notches this frame
    // False until the first mouse position arrives (headless runs without a mouse).
    static bool MousePresent();
    static bool PointerCaptured();

    static int TouchCount();
    static Touch GetTouch(int index); // index in 0..TouchCount()-1
    static const std::vector<Touch>& Touches();

    static bool ControllerConnected();
    static bool GetControllerButton(ControllerButton button);
    static bool GetControllerButtonDown(ControllerButton button);
    static float GetControllerAxis(ControllerAxis axis);

    // Text typed this frame (UTF-8).
    static const std::string& TextEntered();
    // This frame's typed text and editing keys, in order (what a text field reads).
    static const std::vector<TextInputEvent>& TextEvents();
    // The input method's composition in progress (lasts across frames).
    static const TextComposition& Composition();
};
