/*
 * Measures text through the installed metrics, or by counting code points when there are none.
 */
#include "platform/ui/TextMetrics.h"

namespace {
const TextMetrics* installed = nullptr;

float HeadlessWidth(std::string_view text, float pixelSize) {
    float codePoints = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codePoints;
    // Three code points at 14 pixels give 3 * 14 * 0.5 = 21.
    return codePoints * pixelSize * 0.5f;
}
} // namespace

float TextMetrics::Measure(std::string_view text, float pixelSize) {
    return installed ? installed->Width(text, pixelSize) : HeadlessWidth(text, pixelSize);
}

void TextMetrics::Install(const TextMetrics* metrics) { installed = metrics; }
