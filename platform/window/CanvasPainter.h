// Draws the scene's draw list (UiDrawList::ForFrame: the one the pointer hits this
// frame) for the window backend, by each item's kind: images (plain, sliced, filled),
// raw images, text labels, and the items controls add of their own (plain
// rectangles, one-line texts, arrows: an open list's rows, a field's caret and
// selection) on ImGui's background draw list, each in its final colour and clipped by
// the masks above it. DrawBatcher may swap items that do not overlap, to draw fewer
// batches. Text is laid out by the text module (TextMetrics), the one measure the
// widgets place carets with, and drawn as pictures of the label cache.
#pragma once

#include "platform/render/Rect.h"
#include "platform/ui/UiDrawItem.h"
#include "platform/window/DrawBatcher.h"
#include "platform/window/LabelCache.h"
#include "platform/window/LayerDamage.h"
#include "platform/window/TextPainter.h"

#include <imgui.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

class GlResources;
class RawImage;
class Scene;
class Text;
class UiImage;

class CanvasPainter {
public:
    // With the OpenGL context and ImGui's renderer started.
    explicit CanvasPainter(GlResources& resources);
    ~CanvasPainter();

    // screenHeight in pixels; pointScale: pixels per ImGui unit on each axis.
    void Paint(const Scene& scene, float screenHeight, ImVec2 pointScale);
    // Widgets drawn in the last Paint (for tests and the benchmark).
    std::size_t DrawnCount() const { return drawn; }
    // The painter of its labels, also for the developer panels' text.
    TextPainter& Labels() { return text; }
    // Whether the last Paint drew a render texture (its pixels change with no upload,
    // so a kept picture of the widgets would go stale), and the label cache's
    // generation (its places hold other labels after a start-over).
    bool PaintedLiveTextures() const { return !liveTextures.empty(); }
    // Whether the last Paint drew this render texture.
    bool Painted(const Texture* texture) const {
        return std::find(liveTextures.begin(), liveTextures.end(), texture) != liveTextures.end();
    }
    unsigned LabelGeneration() const { return labels.Generation(); }
    // Screen rectangles (pixels, origin bottom-left) the last Paint covered with
    // fully opaque pictures (plain rectangles, opaque textures at full alpha): what
    // lies under them is hidden, so the renderer need not shade it.
    const std::vector<Rect>& OpaqueAreas() const { return opaque; }
    // What the last Paint drew, widget by widget, for telling where the next one
    // differs (LayerDamage).
    const DrawnWidgets& Drawn();

private:
    ImVec2 ToGui(Vector2 screen) const;
    ImVec2 Min(const Rect& r) const { return ToGui({r.x, r.YMax()}); }
    ImVec2 Max(const Rect& r) const { return ToGui({r.XMax(), r.y}); }
    float UnitsPerPixel() const;
    float PixelScale(const UiDrawItem& item) const;

    BatchEntry EntryOf(const UiDrawItem& item);
    void DrawItem(ImDrawList& list, const UiDrawItem& item);
    void DrawImage(ImDrawList& list, const UiDrawItem& item, const UiImage& image);
    void DrawSliced(ImDrawList& list, const UiDrawItem& item, const Sprite& sprite, ImTextureID texture, ImU32 color);
    void DrawFilled(ImDrawList& list, const UiDrawItem& item, const UiImage& image, ImTextureID texture, Rect uv,
                    ImU32 color);
    void DrawRawImage(ImDrawList& list, const UiDrawItem& item, const RawImage& image);
    void DrawText(ImDrawList& list, const UiDrawItem& item, const Text& text);
    void DrawLabel(ImDrawList& list, const UiDrawItem& item);
    void DrawArrow(ImDrawList& list, const UiDrawItem& item);
    ImTextureID TextureOf(const Texture* texture);
    void NoteDrawn(const ImDrawList& list);
    static const Texture* SampledTexture(const UiDrawItem& item);

    GlResources& resources;
    LabelCache labels;
    TextPainter text;
    // Kept between frames so that painting an unchanged screen allocates nothing.
    DrawBatcher batcher;
    std::vector<const UiDrawItem*> shown;
    std::vector<BatchEntry> entries;
    // Where each shown item's vertices and indices went in the list.
    struct Span {
        int vertices[2] = {0, 0};
        int indices[2] = {0, 0};
        bool label = false;
        const Texture* texture = nullptr; // what it samples, and its content's version
        std::uint64_t version = 0;
    };
    std::vector<Span> spans;
    const ImDrawList* painted = nullptr; // the list of the last Paint
    bool drawnNoted = false;
    DrawnWidgets drawnWidgets;
    float screenHeight = 0;
    ImVec2 pointScale{1, 1};
    std::size_t drawn = 0;
    std::vector<const Texture*> liveTextures; // the render textures painted
    std::vector<Rect> opaque;
    void NoteOpaque(const UiDrawItem& item, const Rect& area, const Texture* texture);
};
