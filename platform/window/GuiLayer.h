// The widgets and developer panels (ImGui's lists) kept as one picture between
// frames, so a frame whose 3D scene or video moves under unchanged menus draws the
// menus as one textured quad instead of every widget again (a software renderer pays
// per pixel of each blended triangle). The picture is drawn into a texture of the
// screen's size when its key (the lists' fingerprint, the uploads that may have
// changed the textures they sample) moved on, with premultiplied colour, and
// composited over the screen only in the rectangles its lists reach (LayerCoverage):
// blended, or copied where an opaque widget lies. Lists that change
// frame after frame (a fade, a scroll, a spinner) are drawn straight onto the screen
// instead, and cached again once they hold still for a frame. When the painter tells
// what each widget drew (LayerDamage), a kept picture is brought up to date by drawing
// again only the areas where widgets changed (a cover arriving, a progress bar
// moving), so lists that change a little each frame are kept as well.
#pragma once

#include "platform/window/GlApi.h"
#include "platform/window/GlProgram.h"
#include "platform/window/LayerCoverage.h"
#include "platform/window/LayerDamage.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

class GuiLayer {
public:
    struct Bounds {
        int x = 0, y = 0, width = 0, height = 0; // pixels, origin bottom-left
        bool IsEmpty() const { return width <= 0 || height <= 0; }
        long long Area() const { return IsEmpty() ? 0 : static_cast<long long>(width) * height; }
    };

    GuiLayer() = default;
    ~GuiLayer();
    GuiLayer(const GuiLayer&) = delete;
    GuiLayer& operator=(const GuiLayer&) = delete;

    // With the context current.
    bool Initialize(std::string& error);
    void Release();

    // Draws the lists over what the bound framebuffer (the screen) holds, through the
    // kept picture when they did not change since the last frame. `key` stands for
    // everything the lists show; `live` says they sample a texture whose pixels change
    // without an upload (a render texture), so they are drawn anew each time.
    // `opaque`: screen rectangles (pixels, origin bottom-left) the lists cover with
    // opaque pictures, or null. `drawn`: what the painter drew into its list of these
    // lists, widget by widget, or null (the whole picture is drawn again when it
    // changes).
    void Draw(ImDrawData* lists, std::uint64_t key, bool live, int width, int height,
              const std::vector<Rect>* opaque = nullptr, const DrawnWidgets* drawn = nullptr);
    // Whether a Draw of lists with this key would composite the kept picture as it is.
    bool Holds(std::uint64_t key, bool live, int width, int height) const {
        return valid && key == heldKey && !live && width == targetWidth && height == targetHeight;
    }
    // The share of the screen above which changed areas are not drawn one by one: the
    // whole picture is drawn again (or the lists straight onto the screen).
    static constexpr double kDamageShare = 0.5;
    // Forgets the picture (the context's objects stay).
    void Invalidate() { valid = false; }

    // Whether the lists of the last Draw spread over most of a screen of this size
    // (their extent: the menus' panels, bars and grid around what lies behind).
    static constexpr double kCoveringShare = 0.7;
    bool Covers(int width, int height) const {
        return static_cast<double>(bounds.Area()) >= kCoveringShare * static_cast<double>(width) * height;
    }
    // The screen rectangle the lists drew into in the last Draw (empty for none).
    const Bounds& LastBounds() const { return bounds; }
    // Counters for tests and benchmarks: pictures drawn into the texture, frames
    // drawn straight onto the screen, composites of a kept picture.
    std::uint64_t Renders() const { return renders; }
    std::uint64_t Direct() const { return direct; }
    std::uint64_t Composites() const { return composites; }
    // Kept pictures brought up to date in changed areas only, and the pixels drawn so.
    std::uint64_t Repairs() const { return repairs; }
    long long RepairedPixels() const { return repairedPixels; }
    // Where the kept picture is composited.
    const LayerCoverage& Coverage() const { return coverage; }

private:
    bool EnsureTarget(int width, int height);
    void Render(ImDrawData* lists, int width, int height);
    bool Repair(ImDrawData* lists, const DrawnWidgets& drawn, int width, int height);
    void RenderArea(ImDrawData* lists, const LayerDamage::Area& area);
    void HoldWidgets(const ImDrawData* lists, const DrawnWidgets* drawn);
    static bool OthersPrint(const ImDrawData* lists, const DrawnWidgets& drawn, std::uint64_t& print);
    void Measure(const ImDrawData& lists, int width, int height, const std::vector<Rect>* opaque);
    void Composite(int width, int height);
    static Bounds BoundsOf(const ImDrawData* lists, int width, int height);

    GlProgram program;
    GLint uTexture = -1;
    GLuint vertexArray = 0, vertexBuffer = 0;
    LayerCoverage coverage;
    GLsizei blendedVertices = 0, opaqueVertices = 0;
    GLuint framebuffer = 0, texture = 0;
    int targetWidth = 0, targetHeight = 0;
    bool valid = false;        // the texture holds the lists of `heldKey`
    std::uint64_t heldKey = 0; // what the texture holds
    std::uint64_t lastKey = 0; // the lists of the last Draw
    bool lastKeySet = false;
    Bounds bounds;
    std::uint64_t renders = 0, direct = 0, composites = 0, repairs = 0;
    long long repairedPixels = 0;
    // What the kept picture shows, widget by widget, and a print of the other lists.
    DrawnWidgets heldWidgets;
    bool widgetsHeld = false;
    std::uint64_t heldOthers = 0;
    bool lastChangeWide = false;     // the last change of the lists was drawn whole
    std::int64_t lastDrawFrame = -2; // the frame of the last Draw
    std::vector<ImVec4> savedClips;  // the commands' own clips while an area is drawn
};
