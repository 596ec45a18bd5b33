// The one table that binds logical input names to devices. Keys are named in lower
// case: letters "a".."z", digits "0".."9", "space", "return", "enter" (keypad),
// "escape", "tab", "backspace", "delete", "insert", "home", "end", "page up",
// "page down", "up", "down", "left", "right", "left shift", "right shift",
// "left ctrl", "right ctrl", "left alt", "right alt", "[", "]", ",", ".", "/", "?"
// (a layout that has its own key for it; elsewhere `?` arrives as typed text),
// "f1".."f12".
//
//   name            kind    keyboard                  mouse          controller
//   Horizontal      axis    left -1 / right +1        -              left stick x, d-pad left/right
//   Vertical        axis    down -1 / up +1           -              left stick y (up +1), d-pad up/down
//   AuxHorizontal   axis    j -1 / l +1               -              right stick x
//   AuxVertical     axis    k -1 / i +1               -              right stick y (up +1)
//   LeftTrigger     button  page down                 -              left trigger (held above 0.5)
//                   axis    page down gives 1         -              left trigger 0..1
//   RightTrigger    button  page up                   -              right trigger (held above 0.5)
//                   axis    page up gives 1           -              right trigger 0..1
//   Cancel          button  escape                    -              B
//   Submit          button  return, enter             -              A
//   Mouse X         axis    -                         x motion x 0.1 -
//   Mouse Y         axis    -                         y motion x 0.1 -
//   Mouse ScrollWheel axis  -                         wheel y        -
//
// Stick values inside the dead zone (|v| < 0.19) read as 0; outside it the value is
// passed as it is. Keyboard axes are digital (-1, 0 or 1). When several sources
// feed one axis, the one of largest magnitude wins; a logical button is held when
// any of its sources is. A virtual button or axis (InputFeed::Virtual*) is one more
// source of that name.
#pragma once

#include "platform/input/GameController.h"

#include <string>
#include <string_view>
#include <vector>

struct KeyAxisBinding {
    std::string negativeKey;
    std::string positiveKey;
};

struct AxisBinding {
    std::string name;
    std::vector<KeyAxisBinding> keys;
    std::vector<ControllerAxis> controllerAxes; // taken with their sign (y inverted)
    std::vector<ControllerButton> negativeButtons, positiveButtons;
    bool invertControllerAxis = false;
    float mouseFactor = 0; // for the mouse motion axes
    int mouseAxis = -1;    // 0 x motion, 1 y motion, 2 wheel
};

struct ButtonBinding {
    std::string name;
    std::vector<std::string> keys;
    std::vector<ControllerButton> controllerButtons;
    std::vector<ControllerAxis> triggerAxes; // held above 0.5
};

class InputBindings {
public:
    static constexpr float kStickDeadZone = 0.19f;
    static constexpr float kTriggerThreshold = 0.5f;

    static const std::vector<AxisBinding>& Axes();
    static const std::vector<ButtonBinding>& Buttons();
    static const AxisBinding* FindAxis(std::string_view name);
    static const ButtonBinding* FindButton(std::string_view name);
    // Every key name the table above lists.
    static const std::vector<std::string>& KeyNames();
    static bool IsKeyName(std::string_view name);
};
