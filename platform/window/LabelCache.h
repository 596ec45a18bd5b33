// Pictures of label text kept in one texture, so a label costs one quad a frame
// instead of two triangles per glyph (software renderers pay per triangle). Labels
// are drawn into free places of the texture with ImGui's own renderer, in white
// with their coverage in the red channel (sampled as white with that alpha), so a
// cached label looks exactly like its glyphs drawn directly. Places are handed out
// in shelves and never reused; when the texture is full it starts over at the next
// frame and every label is drawn into it again.
#pragma once

#include "platform/window/GlApi.h"

#include <imgui.h>

#include <memory>
#include <string>

class LabelCache {
public:
    static constexpr int kSize = 2048;
    static constexpr int kMargin = 2; // around each picture, for glyphs that overhang

    LabelCache();
    ~LabelCache();
    LabelCache(const LabelCache&) = delete;
    LabelCache& operator=(const LabelCache&) = delete;

    bool Initialize(std::string& error);
    void Release();
    bool IsReady() const { return framebuffer != 0; }

    // Starts a frame (and starts over when the texture filled up last frame).
    void BeginFrame();
    // Texture contents from before the last start-over are gone.
    unsigned Generation() const { return generation; }
    // A place of this many pixels, its top-left in texture pixels (y downwards);
    // false when the texture is full (the label is then drawn directly this frame).
    bool Allocate(int width, int height, ImVec2& topLeft);
    // Where new pictures are drawn before Flush, in texture pixels (y downwards).
    ImDrawList& Pending() { return *pending; }
    // Draws this frame's new pictures into the texture.
    void Flush();

    ImTextureID Texture() const;
    static ImVec2 Uv(ImVec2 pixel) { return {pixel.x / kSize, 1.0f - pixel.y / kSize}; }

private:
    GLuint texture = 0;
    GLuint framebuffer = 0;
    std::unique_ptr<ImDrawList> pending;
    bool pendingEmpty = true;
    bool full = false;
    unsigned generation = 1;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};
