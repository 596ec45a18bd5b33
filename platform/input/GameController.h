// Game-controller buttons and axes with SDL's game-controller layout and ranges:
// sticks -1..1 with y growing downwards (as SDL reports), triggers 0..1. The face
// buttons are named by position on an Xbox-style pad (A bottom, B right).
#pragma once

enum class ControllerButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};

enum class ControllerAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
