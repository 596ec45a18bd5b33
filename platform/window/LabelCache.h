// Pictures of label text kept in one texture, so a label costs one quad a frame and
// is laid out and rastered only when it changes. Pictures are RGBA (white glyphs,
// colour emoji) with straight alpha, tinted with the label's colour when drawn.
// Places are handed out in shelves and never reused; when the texture is full it
// starts over at the next frame and every label is uploaded into it again, into a
// texture twice as wide and high while it is smaller than kMaxSize (a menu's labels
// fit in the first size, and a texture is kept in memory whole whatever it holds).
// A picture that finds no place this frame goes into a texture of its own, freed at
// the next frame. The bound: one kMaxSize x kMaxSize RGBA texture (16 MiB), plus this
// frame's overflow pictures.
#pragma once

#include "platform/window/GlApi.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

class LabelCache {
public:
    static constexpr int kFirstSize = 1024;
    static constexpr int kMaxSize = 2048;
    static constexpr int kMargin = 2; // around each picture, for glyphs that overhang

    LabelCache();
    ~LabelCache();
    LabelCache(const LabelCache&) = delete;
    LabelCache& operator=(const LabelCache&) = delete;

    bool Initialize(std::string& error);
    void Release();
    bool IsReady() const { return texture != 0; }

    // Starts a frame (and starts over when the texture filled up last frame); frees
    // the last frame's overflow textures.
    void BeginFrame();
    // Texture contents and places from before the last start-over are gone.
    unsigned Generation() const { return generation; }
    // The texture's width and height in pixels.
    int Size() const { return size; }
    // Counts the frames begun (an overflow texture lasts until the next one).
    unsigned Frame() const { return frames; }
    // A place of this many pixels, its top-left in texture pixels (y downwards);
    // false when the texture is full.
    bool Allocate(int width, int height, ImVec2& topLeft);
    // Puts RGBA pixels (rows from the top) at a place Allocate gave.
    void Upload(ImVec2 topLeft, int width, int height, const std::uint8_t* rgba);
    // A texture of its own for a picture that found no place; it lasts this frame.
    ImTextureID Overflow(int width, int height, const std::uint8_t* rgba);
    // Uploads happen at once; kept for the frame's end.
    void Flush() {}

    ImTextureID Texture() const;
    ImVec2 Uv(ImVec2 pixel) const { return {pixel.x / static_cast<float>(size), pixel.y / static_cast<float>(size)}; }

private:
    void Grow();

    GLuint texture = 0;
    int size = kFirstSize;
    std::vector<GLuint> overflow;
    bool full = false;
    unsigned generation = 1;
    unsigned frames = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};
