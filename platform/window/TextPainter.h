// Lays out and draws label text on an ImGui draw list: lines of regular and bold runs,
// wrapped at spaces to the rectangle's width (a word longer than the width breaks
// between characters), aligned per line and as a block, lines that do not fit wholly
// dropped when truncating. Positions and sizes are ImGui units (top-left origin).
// A label that draws every frame passes itself as owner: its layout is then kept
// while its lines, size and width stay the same, and dropped a while after the
// label stops drawing; with a LabelCache, such a label that stays inside its
// rectangle is drawn as one picture (placed to the whole pixel).
#pragma once

#include "platform/ui/TextAnchor.h"
#include "platform/ui/TextRun.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ImGuiFonts;
class LabelCache;

struct TextStyle {
    float size = 16;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool truncate = true;
    float lineSpacing = 1;
    ImU32 color = IM_COL32_WHITE;
};

class TextPainter {
public:
    explicit TextPainter(const ImGuiFonts& fonts, LabelCache* cache = nullptr) : fonts(fonts), cache(cache) {}

    // linesGeneration: a number the owner's lines keep while they stay the same (Text's
    // LinesGeneration), which spares comparing them; 0 compares them.
    void Draw(ImDrawList& list, const std::vector<TextLine>& lines, ImVec2 min, ImVec2 max, const TextStyle& style,
              const void* owner = nullptr, std::uint64_t linesGeneration = 0);
    // Once per frame: forgets the layouts of owners that no longer draw.
    void EndFrame();
    std::size_t RememberedLayouts() const { return layouts.size(); }
    // Width of one run of text at a size.
    float Measure(const std::string& text, bool bold, float size) const;

private:
    struct Piece {
        const char* begin;
        const char* end;
        bool bold;
        float width;
    };
    struct Row {
        std::vector<Piece> pieces;
        float width = 0;     // without trailing spaces
        float fullWidth = 0; // with them
    };
    struct Layout {
        std::vector<TextLine> lines; // the rows point into these
        std::uint64_t linesGeneration = 0;
        float size = 0;
        float width = 0;
        bool wrap = false;
        std::vector<Row> rows;
        unsigned lastFrame = 0;
        // The picture in the cache and what it was drawn with.
        unsigned generation = 0;
        ImVec2 slot;
        ImVec2 pictureSize;
        float height = 0;
        float lineSpacing = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
    };
    bool DrawPicture(ImDrawList& list, Layout& layout, bool changed, ImVec2 min, ImVec2 max, const TextStyle& style);
    void LayOut(const std::vector<TextLine>& lines, float wrapWidth, const TextStyle& style,
                std::vector<Row>& out) const;
    void LayOutLine(const TextLine& line, float wrapWidth, const TextStyle& style, std::vector<Row>& rows) const;
    float Width(const char* begin, const char* end, bool bold, float size) const;
    void DrawRows(ImDrawList& list, const std::vector<Row>& rows, ImVec2 min, ImVec2 max, const TextStyle& style) const;

    const ImGuiFonts& fonts;
    LabelCache* cache;
    std::vector<Row> scratch; // rows of labels drawn without an owner
    std::unordered_map<const void*, Layout> layouts;
    unsigned frame = 1;
};
