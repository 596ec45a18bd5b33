// The text service: Pango over fontconfig's fonts, the one way every widget, the
// window and the headless backend lay out, measure and hit-test text, so headless
// runs see the line breaks the window draws. The face is DejaVu Sans, regular and
// bold; a character it lacks comes from the font fontconfig picks for it (Noto for
// the scripts and colour emoji). Glyph metrics are not hinted, so a text measures the
// same at every size and on every backend. A text's pixel size is the height of its
// face's line (ascent and descent), the em a little smaller (for DejaVu Sans 0.86 of
// it), so the screens keep their proportions.
// Current() is the service installed in the current registry (an engine's or the
// process's, with a handle), else the built-in one, made at first use. Main thread
// only.
#pragma once

#include "platform/core/ServiceRegistry.h"
#include "platform/text/TextLayout.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;

class TextMetrics {
public:
    static constexpr const char* kFamily = "DejaVu Sans";

    explicit TextMetrics(std::string family = kFamily);
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    static TextMetrics& Current();
    // Puts this service in front in the current registry until the handle goes.
    [[nodiscard]] static ServiceHandle Install(std::shared_ptr<TextMetrics> metrics);

    TextLayout Lay(const TextLayoutSpec& spec) const;
    // Width of one line of plain text.
    float Width(std::string_view line, float pixelSize, bool bold = false) const;
    const std::string& Family() const { return family; }

private:
    void MeasureEm();

    std::string family;
    float emPerSize = 1; // the em of the face whose line is one pixel high
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};
