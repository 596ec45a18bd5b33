// The input of the current frame as the feed has applied it (internal to the input
// library: the feed owns it, code reads it through Input).
#pragma once

#include "platform/input/GameController.h"
#include "platform/input/TextInputEvent.h"
#include "platform/input/Touch.h"
#include "platform/render/Vector2.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Looked up by name many times a frame: the sets and maps compare with string views,
// so asking makes no string.
struct InputState {
    std::set<std::string, std::less<>> keysHeld, keysDown, keysUp;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 mousePosition, previousMousePosition, mouseDelta, wheel;
    bool mousePresent = false;
    bool pointerCaptured = false;

    struct TouchTrack {
        Vector2 position, previous;
        bool began = false, moved = false, ended = false, cancelled = false;
        bool endNextFrame = false; // lifted in the frame it began: ends one frame later
    };
    std::map<int, TouchTrack> touchTracks;
    std::vector<Touch> touches;

    std::array<bool, static_cast<std::size_t>(ControllerButton::Count)> padHeld{}, padDown{}, padUp{};
    std::array<float, static_cast<std::size_t>(ControllerAxis::Count)> padAxes{};
    std::array<float, static_cast<std::size_t>(ControllerAxis::Count)> previousPadAxes{};
    bool controllerConnected = false;

    std::set<std::string, std::less<>> virtualHeld, virtualDown, virtualUp;
    std::map<std::string, float, std::less<>> virtualAxes;

    std::string text;
    std::vector<TextInputEvent> textEvents;
    TextComposition composition;
};
