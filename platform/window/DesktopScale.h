// How much the desktop scales programs up: GDK_SCALE when set (the toolkits' own
// switch), else the X resource Xft.dpi over 96 (what GNOME, KDE and Xfce set for their
// scale and text size), else 1. Odd values (zero, negative, absurd) count as unset.
#pragma once

#include <string>

struct SDL_Window;

namespace DesktopScale {
// From the two sources as text: GDK_SCALE's value (null when unset) and the X resource
// database's text (XResourceManagerString; empty when there is none).
float From(const char* gdkScale, const std::string& xResources);
// For a window: the environment and its X display's resources.
float Of(SDL_Window* window);
} // namespace DesktopScale
