#include "platform/window/TextPainter.h"

#include "platform/window/ImGuiFonts.h"
#include "platform/window/LabelCache.h"

#include <cfloat>
#include <cmath>

namespace {
std::size_t Utf8Length(const char* p, const char* end) {
    auto lead = static_cast<unsigned char>(*p);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    return static_cast<std::size_t>(end - p) < length ? static_cast<std::size_t>(end - p) : length;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// One word (its pieces may come from several runs) or one stretch of spaces.
struct Token {
    std::size_t first = 0;
    std::size_t count = 0;
    bool space = false;
};
} // namespace

float TextPainter::Width(const char* begin, const char* end, bool bold, float size) const {
    if (begin == end) return 0;
    ImFont* font = fonts.Pick(bold, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0, begin, end).x;
}

float TextPainter::Measure(const std::string& text, bool bold, float size) const {
    return Width(text.data(), text.data() + text.size(), bold, size);
}

void TextPainter::LayOutLine(const TextLine& line, float wrapWidth, const TextStyle& style,
                             std::vector<Row>& out) const {
    // Split the runs into pieces at the borders between spaces and the rest.
    std::vector<Piece> pieces;
    for (const TextRun& run : line.runs) {
        const char* p = run.text.data();
        const char* end = p + run.text.size();
        while (p < end) {
            bool space = IsSpace(*p);
            const char* q = p;
            while (q < end && IsSpace(*q) == space) ++q;
            pieces.push_back({p, q, run.bold, Width(p, q, run.bold, style.size)});
            p = q;
        }
    }
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bool space = IsSpace(*pieces[i].begin);
        if (!tokens.empty() && tokens.back().space == space && !space)
            ++tokens.back().count; // a word continuing into the next run
        else
            tokens.push_back({i, 1, space});
    }

    Row row;
    auto finish = [&] {
        out.push_back(row);
        row = Row();
    };
    for (const Token& token : tokens) {
        float tokenWidth = 0;
        for (std::size_t i = 0; i < token.count; ++i) tokenWidth += pieces[token.first + i].width;
        if (token.space) {
            if (row.pieces.empty() && !out.empty() && style.wrap) continue; // no leading spaces on wrapped rows
            row.pieces.push_back(pieces[token.first]);
            row.fullWidth += tokenWidth;
            continue;
        }
        if (style.wrap && row.width > 0 && row.fullWidth + tokenWidth > wrapWidth) finish();
        if (style.wrap && tokenWidth > wrapWidth && row.pieces.empty()) {
            // Too long for any row: break between characters.
            for (std::size_t i = 0; i < token.count; ++i) {
                const Piece& piece = pieces[token.first + i];
                const char* start = piece.begin;
                float width = 0;
                for (const char* p = piece.begin; p < piece.end;) {
                    std::size_t length = Utf8Length(p, piece.end);
                    float glyph = Width(p, p + length, piece.bold, style.size);
                    if (row.fullWidth + width + glyph > wrapWidth && (row.width > 0 || p > start)) {
                        if (p > start) row.pieces.push_back({start, p, piece.bold, width});
                        row.fullWidth += width;
                        row.width = row.fullWidth;
                        finish();
                        start = p;
                        width = 0;
                    }
                    width += glyph;
                    p += length;
                }
                if (piece.end > start) row.pieces.push_back({start, piece.end, piece.bold, width});
                row.fullWidth += width;
                row.width = row.fullWidth;
            }
            continue;
        }
        for (std::size_t i = 0; i < token.count; ++i) row.pieces.push_back(pieces[token.first + i]);
        row.fullWidth += tokenWidth;
        row.width = row.fullWidth;
    }
    finish();
}

void TextPainter::LayOut(const std::vector<TextLine>& lines, float wrapWidth, const TextStyle& style,
                         std::vector<Row>& out) const {
    out.clear();
    for (const TextLine& line : lines) LayOutLine(line, wrapWidth, style, out);
}

void TextPainter::Draw(ImDrawList& list, const std::vector<TextLine>& lines, ImVec2 min, ImVec2 max,
                       const TextStyle& style, const void* owner, std::uint64_t linesGeneration) {
    if (lines.empty() || style.size <= 0.5f) return;
    float width = max.x - min.x;
    if (!owner) {
        LayOut(lines, width, style, scratch);
        DrawRows(list, scratch, min, max, style);
        return;
    }
    Layout& layout = layouts[owner];
    bool sameLines = linesGeneration != 0 ? layout.linesGeneration == linesGeneration : layout.lines == lines;
    bool changed = layout.lastFrame == 0 || layout.size != style.size || layout.width != width ||
                   layout.wrap != style.wrap || !sameLines;
    if (changed) {
        layout.lines = lines;
        layout.linesGeneration = linesGeneration;
        layout.size = style.size;
        layout.width = width;
        layout.wrap = style.wrap;
        LayOut(layout.lines, width, style, layout.rows);
    }
    layout.lastFrame = frame;
    if (!DrawPicture(list, layout, changed, min, max, style)) DrawRows(list, layout.rows, min, max, style);
}

// Text that wraps and truncates stays inside its rectangle, so the rectangle (and a
// margin) is its picture. False when it has to be drawn glyph by glyph.
bool TextPainter::DrawPicture(ImDrawList& list, Layout& layout, bool changed, ImVec2 min, ImVec2 max,
                              const TextStyle& style) {
    if (!cache || !cache->IsReady() || !style.wrap || !style.truncate) return false;
    float height = max.y - min.y;
    changed = changed || layout.generation != cache->Generation() || layout.height != height ||
              layout.lineSpacing != style.lineSpacing || layout.alignment != style.alignment;
    if (changed) {
        int w = static_cast<int>(std::ceil(max.x - min.x)) + 2 * LabelCache::kMargin;
        int h = static_cast<int>(std::ceil(height)) + 2 * LabelCache::kMargin;
        ImVec2 slot;
        layout.generation = 0;
        if (!cache->Allocate(w, h, slot)) return false;
        TextStyle white = style;
        white.color = IM_COL32_WHITE;
        ImVec2 origin(slot.x + LabelCache::kMargin, slot.y + LabelCache::kMargin);
        DrawRows(cache->Pending(), layout.rows, origin, ImVec2(origin.x + max.x - min.x, origin.y + height), white);
        layout.generation = cache->Generation();
        layout.slot = slot;
        layout.pictureSize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        layout.height = height;
        layout.lineSpacing = style.lineSpacing;
        layout.alignment = style.alignment;
    }
    ImVec2 at(std::floor(min.x) - LabelCache::kMargin, std::floor(min.y) - LabelCache::kMargin);
    ImVec2 end(at.x + layout.pictureSize.x, at.y + layout.pictureSize.y);
    ImVec2 slotEnd(layout.slot.x + layout.pictureSize.x, layout.slot.y + layout.pictureSize.y);
    list.AddImage(cache->Texture(), at, end, LabelCache::Uv(layout.slot), LabelCache::Uv(slotEnd), style.color);
    return true;
}

void TextPainter::EndFrame() {
    constexpr unsigned kKeepFrames = 120;
    if (++frame % kKeepFrames != 0) return;
    for (auto it = layouts.begin(); it != layouts.end();)
        it = frame - it->second.lastFrame > kKeepFrames ? layouts.erase(it) : std::next(it);
}

void TextPainter::DrawRows(ImDrawList& list, const std::vector<Row>& rows, ImVec2 min, ImVec2 max,
                           const TextStyle& style) const {
    float boxWidth = max.x - min.x, boxHeight = max.y - min.y;
    float lineHeight = style.size * style.lineSpacing;
    std::size_t shown = rows.size();
    if (style.truncate) {
        // A row is shown when its glyph box fits; the last one needs no spacing below.
        shown = 0;
        while (shown < rows.size() && lineHeight * static_cast<float>(shown) + style.size <= boxHeight + 0.5f) ++shown;
    }
    if (shown == 0) return;
    float blockHeight = lineHeight * static_cast<float>(shown - 1) + style.size;
    float y = min.y + (boxHeight - blockHeight) * (1.0f - AnchorY(style.alignment));
    for (std::size_t r = 0; r < shown; ++r, y += lineHeight) {
        const Row& row = rows[r];
        float x = min.x + (boxWidth - row.width) * AnchorX(style.alignment);
        for (const Piece& piece : row.pieces) {
            if (!IsSpace(*piece.begin))
                list.AddText(fonts.Pick(piece.bold, style.size), style.size, ImVec2(x, y), style.color, piece.begin,
                             piece.end);
            x += piece.width;
        }
    }
}
