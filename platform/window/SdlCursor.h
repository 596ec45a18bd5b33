// The pointer's shape on the desktop, following what Dear ImGui asks for (a text
// beam over a field of a developer panel, an arrow elsewhere). Told to SDL only when
// the shape changes: SDL sends every change to the display server, and the ImGui
// backend's own cursor update would do that every frame, idle or not.
#pragma once

#include <array>

struct SDL_Cursor;

class SdlCursor {
public:
    SdlCursor();
    ~SdlCursor();
    SdlCursor(const SdlCursor&) = delete;
    SdlCursor& operator=(const SdlCursor&) = delete;

    // Takes the shape from the ImGui backend (call after the backend's start).
    void TakeOver();
    // Shows the shape ImGui wants for this frame, when it differs from the shown one.
    void Follow();

private:
    static constexpr int kShapes = 9; // ImGui's shapes, from the arrow to "not allowed"
    std::array<SDL_Cursor*, kShapes> shapes{};
    int shown = -2; // none told to SDL yet (-1 is ImGui's "no pointer")
};
