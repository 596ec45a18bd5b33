/*
 * Mirrors the pointer ImGui wants into SDL: TakeOver fills a table of system cursors indexed by
 * ImGui's cursor number, and Follow, which needs that table, picks from it when the wanted number
 * changes.
 */
#include "platform/window/SdlCursor.h"

#include <SDL.h>
#include <imgui.h>

static_assert(ImGuiMouseCursor_COUNT == 9, "one system shape per ImGui cursor");

SdlCursor::SdlCursor() = default;

SdlCursor::~SdlCursor() {
    for (SDL_Cursor* shape : shapes)
        if (shape) SDL_FreeCursor(shape);
}

void SdlCursor::TakeOver() {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    static const SDL_SystemCursor kSystem[kShapes] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_SIZEALL,
        SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_NO};
    for (int i = 0; i < kShapes; ++i)
        if (!shapes[i]) shapes[i] = SDL_CreateSystemCursor(kSystem[i]);
}

void SdlCursor::Follow() {
    const ImGuiIO& io = ImGui::GetIO();
    int wanted = io.MouseDrawCursor ? ImGuiMouseCursor_None : ImGui::GetMouseCursor();
    if (wanted == shown) return;
    shown = wanted;
    if (wanted < 0 || wanted >= kShapes) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // A shape SDL could not create is null and falls back to the arrow; if that is null too, SDL's
    // current cursor stays and is only made visible.
    if (SDL_Cursor* shape = shapes[wanted] ? shapes[wanted] : shapes[ImGuiMouseCursor_Arrow]) SDL_SetCursor(shape);
    SDL_ShowCursor(SDL_ENABLE);
}
