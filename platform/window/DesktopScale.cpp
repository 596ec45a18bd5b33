/*
 * Works out how much to enlarge the program from two pieces of text, the GDK_SCALE environment
 * variable and the Xft.dpi entry of the X display's resources. Of gathers both for a window and
 * From decides, so the decision needs no display. Text that doesn't parse becomes 0, which the
 * range check rejects like any other odd value, and the next source is tried.
 */
#include "platform/window/DesktopScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <charconv>
#include <sstream>

namespace {

constexpr float kBaseDpi = 96;
constexpr float kLargestScale = 8;

bool Sane(float scale) { return scale >= 0.5f && scale <= kLargestScale; }

float Number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "2x" stops before the end and gives 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// The value of "Xft.dpi:" in the resource database's lines.
float XftDpi(const std::string& resources) {
    std::istringstream lines(resources);
    std::string line;
    constexpr std::string_view kName = "Xft.dpi:";
    while (std::getline(lines, line))
        if (line.compare(0, kName.size(), kName) == 0) return Number(std::string_view(line).substr(kName.size()));
    return 0;
}

} // namespace

namespace DesktopScale {

float From(const char* gdkScale, const std::string& xResources) {
    if (gdkScale && *gdkScale) {
        float scale = Number(gdkScale);
        if (Sane(scale)) return scale;
    }
    // An Xft.dpi of 144 gives 144 / 96 = 1.5; a missing entry gives 0, hence 1.
    float scale = XftDpi(xResources) / kBaseDpi;
    return Sane(scale) ? scale : 1;
}

float Of(SDL_Window* window) {
    std::string resources;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand and fails without it.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        if (const char* text = XResourceManagerString(info.info.x11.display)) resources = text;
    return From(SDL_getenv("GDK_SCALE"), resources);
}

} // namespace DesktopScale
