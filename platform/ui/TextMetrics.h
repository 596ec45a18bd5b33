// How wide a line of plain text is drawn, so a text field places its caret and
// selection over the glyphs the renderer draws and a click lands between the right
// characters. The window backend installs the measure of its fonts; without one
// (headless) every code point is half the font size wide, a stable rule tests can
// count on.
#pragma once

#include <string_view>

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual float Width(std::string_view text, float pixelSize) const = 0;

    // Width through the installed measure (or the headless rule).
    static float Measure(std::string_view text, float pixelSize);
    // Null goes back to the headless rule. The caller keeps it alive while installed.
    static void Install(const TextMetrics* metrics);
};
