/*
 * Holds the fixed tables that tie logical axis and button names to keys, controller inputs and the
 * mouse, plus the list of accepted key names. Each table is built on first use and then stays
 * unchanged, and lookups are linear searches for an exact name.
 */
#include "platform/input/InputBindings.h"

#include <algorithm>

namespace {
using CB = ControllerButton;
using CA = ControllerAxis;

std::vector<AxisBinding> MakeAxes() {
    std::vector<AxisBinding> axes;
    // The last three values are the controller inversion, the mouse factor and the mouse axis,
    // where -1 means no mouse source.
    AxisBinding horizontal{
        "Horizontal", {{"left", "right"}}, {CA::LeftX}, {CB::DPadLeft}, {CB::DPadRight}, false, 0, -1};
    // Inverted because the stick's y grows downwards: fully up, -1, must read 1 like the "up" key.
    AxisBinding vertical{"Vertical", {{"down", "up"}}, {CA::LeftY}, {CB::DPadDown}, {CB::DPadUp}, true, 0, -1};
    AxisBinding auxHorizontal{"AuxHorizontal", {{"j", "l"}}, {CA::RightX}, {}, {}, false, 0, -1};
    AxisBinding auxVertical{"AuxVertical", {{"k", "i"}}, {CA::RightY}, {}, {}, true, 0, -1};
    // The empty negative key is skipped when read, so the key moves this axis between 0 and 1.
    AxisBinding leftTrigger{"LeftTrigger", {{"", "page down"}}, {CA::LeftTrigger}, {}, {}, false, 0, -1};
    AxisBinding rightTrigger{"RightTrigger", {{"", "page up"}}, {CA::RightTrigger}, {}, {}, false, 0, -1};
    // Mouse movement is scaled by 0.1, so 30 pixels in a frame read as 3; mouse axis 0 is x, 1 is
    // y and 2 the wheel.
    AxisBinding mouseX{"Mouse X", {}, {}, {}, {}, false, 0.1f, 0};
    AxisBinding mouseY{"Mouse Y", {}, {}, {}, {}, false, 0.1f, 1};
    AxisBinding wheel{"Mouse ScrollWheel", {}, {}, {}, {}, false, 1.0f, 2};
    for (auto* axis :
         {&horizontal, &vertical, &auxHorizontal, &auxVertical, &leftTrigger, &rightTrigger, &mouseX, &mouseY, &wheel})
        axes.push_back(*axis);
    return axes;
}

std::vector<ButtonBinding> MakeButtons() {
    // The two trigger names are also axes, so "page down" reads both as a held button and as an
    // axis value of 1.
    return {
        {"Cancel", {"escape"}, {CB::B}, {}},
        {"Submit", {"return", "enter"}, {CB::A}, {}},
        {"LeftTrigger", {"page down"}, {}, {CA::LeftTrigger}},
        {"RightTrigger", {"page up"}, {}, {CA::RightTrigger}},
    };
}

std::vector<std::string> MakeKeyNames() {
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (const char* name : {"space",     "return", "enter",      "escape",      "tab",       "backspace",  "delete",
                             "insert",    "home",   "end",        "page up",     "page down", "up",         "down",
                             "left",      "right",  "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
                             "right alt", "[",      "]",          ",",           ".",         "/",          "?"})
        names.emplace_back(name);
    for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(i));
    return names;
}
} // namespace

const std::vector<AxisBinding>& InputBindings::Axes() {
    // The static lives until the program ends and is not modified, so pointers returned by
    // FindAxis stay valid.
    static const std::vector<AxisBinding> kAxes = MakeAxes();
    return kAxes;
}

const std::vector<ButtonBinding>& InputBindings::Buttons() {
    static const std::vector<ButtonBinding> kButtons = MakeButtons();
    return kButtons;
}

const AxisBinding* InputBindings::FindAxis(std::string_view name) {
    for (const auto& axis : Axes())
        if (axis.name == name) return &axis;
    return nullptr;
}

const ButtonBinding* InputBindings::FindButton(std::string_view name) {
    for (const auto& button : Buttons())
        if (button.name == name) return &button;
    return nullptr;
}

const std::vector<std::string>& InputBindings::KeyNames() {
    static const std::vector<std::string> kNames = MakeKeyNames();
    return kNames;
}

bool InputBindings::IsKeyName(std::string_view name) {
    const auto& names = KeyNames();
    // The comparison is case-sensitive: "a" is a key name, "A" is not.
    return std::find(names.begin(), names.end(), name) != names.end();
}
