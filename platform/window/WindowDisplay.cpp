/*
 * Answers display queries from SDL for one window and its renderer, and applies the user's display
 * settings to them. Sizes and modes are asked of SDL at each call, so a resize or a move to
 * another monitor shows up at once. Quality, vertical sync count, anisotropic mode and sleep
 * timeout are kept in fields, because their getters only return what was last set. Setters clamp
 * their input before passing it on, except for the resolution, which is refused when not positive,
 * and the sleep timeout, which is kept as given.
 */
#include "platform/window/WindowDisplay.h"

#include "platform/core/Log.h"
#include "platform/window/DesktopScale.h"
#include "platform/window/GlRenderer.h"

#include <SDL.h>

#include <algorithm>

namespace {
int RefreshOf(const SDL_DisplayMode& mode) {
    return mode.refresh_rate > 0 ? mode.refresh_rate : WindowDisplay::kUnknownRefreshRate;
}
} // namespace

// The swap interval belongs to the current OpenGL context, so the window's context has to be
// current when this is constructed.
WindowDisplay::WindowDisplay(SDL_Window* window, GlRenderer& renderer) : window(window), renderer(renderer) {
    contentScale = DesktopScale::Of(window);
    if (contentScale != 1) Log::Info("Window: the desktop scales programs by " + std::to_string(contentScale));
    vSync = SDL_GL_GetSwapInterval();
    if (vSync < 0) vSync = 1; // adaptive sync counts as every frame
}

// SDL gives a negative index when it cannot tell the window's display; the first display stands
// in, so the mode queries get a usable index.
int WindowDisplay::DisplayIndex() const {
    int index = SDL_GetWindowDisplayIndex(window);
    return index < 0 ? 0 : index;
}

// Measured in pixels of the drawable, which on a scaled desktop can be more than the window's size
// in screen units. At least 1, so a ratio of width to height never divides by zero.
int WindowDisplay::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return std::max(1, w);
}

int WindowDisplay::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return std::max(1, h);
}

std::vector<Resolution> WindowDisplay::SupportedResolutions() const {
    std::vector<Resolution> modes;
    int display = DisplayIndex();
    // Negative on failure: the loop then does not run and the list falls back to the current
    // resolution below, so callers get at least one entry.
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        Resolution entry{mode.w, mode.h, RefreshOf(mode)};
        // SDL lists a size once per pixel format as well, which would show up here as equal
        // entries.
        if (std::find(modes.begin(), modes.end(), entry) == modes.end()) modes.push_back(entry);
    }
    if (modes.empty()) modes.push_back(CurrentResolution());
    // Largest first, as the monitor lists them; the settings store an index into this.
    std::sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
        // Width decides first, then height, then refresh rate: 2560x1440 at 60 comes before
        // 1920x1080 at 144, which comes before 1920x1080 at 60.
        if (a.width != b.width) return a.width > b.width;
        if (a.height != b.height) return a.height > b.height;
        return a.refreshRate > b.refreshRate;
    });
    return modes;
}

// The size the program draws at, with the monitor's refresh rate: in a window that
// is the window's size, so the settings screen finds the size the user chose.
Resolution WindowDisplay::CurrentResolution() const {
    SDL_DisplayMode mode{};
    int refresh = kUnknownRefreshRate;
    if (SDL_GetCurrentDisplayMode(DisplayIndex(), &mode) == 0) refresh = RefreshOf(mode);
    return {Width(), Height(), refresh};
}

Resolution WindowDisplay::DesktopResolution() const {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) return CurrentResolution();
    return {mode.w, mode.h, RefreshOf(mode)};
}

bool WindowDisplay::IsFullScreen() const {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool WindowDisplay::SetResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        Log::Warning("Screen resolution " + std::to_string(width) + "x" + std::to_string(height) + " refused");
        return false;
    }
    // Mode and size are read before anything is changed, since they are what a refused change goes
    // back to. The flags are 0 for a window and can be handed back to SDL_SetWindowFullscreen as
    // they are.
    const Uint32 previousFlags = SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    int previousWidth = 0, previousHeight = 0;
    SDL_GetWindowSize(window, &previousWidth, &previousHeight);
    if (fullScreen ? EnterFullScreen(width, height) : EnterWindow(width, height)) return true;
    // What the system refused must not leave the user in a mode they cannot get back
    // from: the mode shown before comes back.
    Log::Warning(std::string(fullScreen ? "Full screen" : "Window") + " at " + std::to_string(width) + "x" +
                 std::to_string(height) + " not available (" + SDL_GetError() + "); keeping the previous mode");
    SDL_SetWindowFullscreen(window, previousFlags);
    // Only a window has a size of its own to restore.
    if (previousFlags == 0) SDL_SetWindowSize(window, previousWidth, previousHeight);
    return false;
}

// SDL_SetWindowSize reports no result, so the size is read back: a window manager that grants
// 1900x1000 for 1920x1080 makes this false, and SetResolution returns to the previous mode.
bool WindowDisplay::EnterWindow(int width, int height) {
    if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
    SDL_SetWindowSize(window, width, height);
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(window, &shownWidth, &shownHeight);
    return shownWidth == width && shownHeight == height;
}

// Switches the monitor to a real mode, unlike SetFullScreen, which keeps the desktop's. SDL picks
// the closest mode that is at least as large as the one wanted and gives null when there is none.
// The mode has to be chosen before full screen is entered, and the chain stops at the first step
// that fails.
bool WindowDisplay::EnterFullScreen(int width, int height) {
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    return SDL_GetClosestDisplayMode(DisplayIndex(), &wanted, &closest) &&
           SDL_SetWindowDisplayMode(window, &closest) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

void WindowDisplay::SetFullScreen(bool fullScreen) {
    // Either kind of full screen counts, so asking for full screen while SetResolution's mode is
    // shown leaves that mode alone.
    if (fullScreen == IsFullScreen()) return;
    if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Full screen change failed: ") + SDL_GetError());
}

void WindowDisplay::SetQualityLevel(int level, bool applyExpensiveChanges) {
    (void)applyExpensiveChanges;
    // Levels outside the list go to its nearest end: 5 becomes 2, -1 becomes 0.
    quality = std::clamp(level, 0, static_cast<int>(QualityNames().size()) - 1);
    ApplySampling();
}

void WindowDisplay::SetVSyncCount(int count) {
    // A count of n shows a frame at every nth refresh, so 2 on a 60 Hz monitor gives at most 30
    // frames a second; 0 turns the wait off.
    count = std::clamp(count, 0, 4);
    if (SDL_GL_SetSwapInterval(count) != 0 && count > 1) {
        // Drivers that cannot skip frames still sync to every one.
        Log::Info("Vertical sync every " + std::to_string(count) + " frames not supported; syncing every frame");
        SDL_GL_SetSwapInterval(1);
    }
    vSync = count;
}

int WindowDisplay::AntiAliasing() const { return renderer.AntiAliasing(); }

void WindowDisplay::SetAntiAliasing(int samples) { renderer.SetAntiAliasing(std::clamp(samples, 0, 8)); }

void WindowDisplay::SetAnisotropicMode(int mode) {
    anisotropic = std::clamp(mode, 0, 2);
    ApplySampling();
}

// The renderer takes both settings in one call, so a change of either one sends the other's
// current value along.
void WindowDisplay::ApplySampling() { renderer.Resources().SetSampling(anisotropic, quality == 0); }

// Only kNeverSleep holds the screen saver off; with other values the system's own setting decides
// when the screen sleeps.
void WindowDisplay::SetSleepTimeout(int timeout) {
    sleepTimeout = timeout;
    if (timeout == kNeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}
