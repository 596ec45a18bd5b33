// A picture the renderer can sample: made from an Image (pixels kept here, rows top
// to bottom, in either of the Image's pixel formats) or, as a RenderTexture, drawn into
// by a camera. A Yuv420p texture keeps its three planes; the window backend uploads
// them as three one-channel textures (GlResources::PlaneIds) for a shader to convert,
// headless they are only kept. Every change of content
// or size raises Version(); the window backend keeps its GPU object in backendData and
// re-uploads when the version it saw (backendVersion) is older. Versions are drawn
// from one count for every texture, so a version names one content of one texture:
// a texture made where a freed one was never passes for it. Shared by
// std::shared_ptr: a texture lives while something refers to it.
#pragma once

#include "platform/core/Image.h"

#include <cstdint>
#include <memory>
#include <string>

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };

class Texture {
public:
    Texture() = default;
    explicit Texture(Image image);
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static std::shared_ptr<Texture> FromImage(Image image);

    int Width() const { return width; }
    int Height() const { return height; }
    virtual bool IsRenderTexture() const { return false; }
    // The pixels of an image texture; empty for a render texture.
    const Image& Pixels() const { return pixels; }
    PixelFormat Format() const { return pixels.format; }
    void SetPixels(Image image);
    // Puts `image` in and hands back the previous pixels, so a producer of frames (the
    // video decoder) refills the old buffers instead of allocating new ones each frame.
    void SwapPixels(Image& image);
    std::uint64_t Version() const { return version; }

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;
    int anisoLevel = 1;

    // The backend's GPU object (its deleter frees it) and the version it holds.
    mutable std::shared_ptr<void> backendData;
    mutable std::uint64_t backendVersion = 0;

protected:
    void Touch() { version = NextVersion(); }
    static std::uint64_t NextVersion();
    int width = 0;
    int height = 0;
    Image pixels;
    std::uint64_t version = NextVersion();
};
