/*
 * Keeps display settings in memory, checking sizes and quality levels before storing them.
 */
#include "platform/render/HeadlessDisplay.h"

#include <algorithm>

HeadlessDisplay::HeadlessDisplay(int width, int height) {
    current = {std::max(1, width), std::max(1, height), 60};
    supported = {{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}};
}

bool HeadlessDisplay::SetResolution(int width, int height, bool full) {
    if (width <= 0 || height <= 0) return false;
    // The initial refused size of 0 x 0 matches nothing here, since such sizes are rejected above.
    // A refusal leaves size and full-screen state unchanged.
    if (width == refused.width && height == refused.height) return false;
    current.width = width;
    current.height = height;
    fullScreen = full;
    return true;
}

void HeadlessDisplay::SetQualityLevel(int level, bool applyExpensiveChanges) {
    (void)applyExpensiveChanges;
    int last = static_cast<int>(QualityNames().size()) - 1;
    // With three names, level 5 becomes 2 and -1 becomes 0.
    quality = std::clamp(level, 0, last);
}
