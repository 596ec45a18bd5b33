// A decoded picture in memory, rows top to bottom. Plain data shared by the HTTP client
// (decoded replies), the widget model (textures), PNG encoding and the video decoder.
//
// Two pixel formats:
// - Rgba8: 8-bit RGBA, tightly packed in `pixels` (width * 4 bytes a row). Covers,
//   screenshots and everything encoded to PNG use it; code that reads `pixels` reads
//   this format only.
// - Yuv420p: planar 8-bit Y, U, V in `planes[0..2]`, the chroma planes at half size
//   rounded up, each plane with its own row stride (at least its width), so a decoder's
//   frame is copied as it is without repacking. `pixels` stays empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class PixelFormat { Rgba8, Yuv420p };

// One plane of a planar picture: `height` rows of `stride` bytes, of which the first
// `width` are samples.
struct ImagePlane {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bytes; // stride * height

    const std::uint8_t* Row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * stride; }
    std::uint8_t* Row(int y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
    bool IsComplete() const {
        return width > 0 && height > 0 && stride >= width &&
               bytes.size() >= static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    }
};

struct Image {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgba8;
    std::vector<std::uint8_t> pixels; // Rgba8: width * height * 4 bytes
    std::array<ImagePlane, 3> planes; // Yuv420p: Y, U, V

    // Size of the chroma planes of a 4:2:0 picture of the given size.
    static int ChromaSize(int lumaSize) { return (lumaSize + 1) / 2; }

    // A 4:2:0 picture with zeroed planes of the given strides (each raised to at least
    // its plane's width).
    static Image Yuv420(int width, int height, int strideY, int strideU, int strideV) {
        Image image;
        image.width = width;
        image.height = height;
        image.format = PixelFormat::Yuv420p;
        const int widths[3] = {width, ChromaSize(width), ChromaSize(width)};
        const int heights[3] = {height, ChromaSize(height), ChromaSize(height)};
        const int strides[3] = {strideY, strideU, strideV};
        for (int p = 0; p < 3; ++p) {
            ImagePlane& plane = image.planes[p];
            plane.width = widths[p] > 0 ? widths[p] : 0;
            plane.height = heights[p] > 0 ? heights[p] : 0;
            plane.stride = strides[p] > plane.width ? strides[p] : plane.width;
            plane.bytes.assign(static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(plane.height), 0);
        }
        return image;
    }

    bool IsEmpty() const {
        if (width <= 0 || height <= 0) return true;
        if (format == PixelFormat::Yuv420p) return planes[0].bytes.empty();
        return pixels.empty();
    }

    // True when the buffers hold every sample the size and format promise.
    bool IsComplete() const {
        if (width <= 0 || height <= 0) return false;
        if (format == PixelFormat::Rgba8)
            return pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        const int chromaWidth = ChromaSize(width), chromaHeight = ChromaSize(height);
        return planes[0].IsComplete() && planes[0].width >= width && planes[0].height >= height &&
               planes[1].IsComplete() && planes[1].width >= chromaWidth && planes[1].height >= chromaHeight &&
               planes[2].IsComplete() && planes[2].width >= chromaWidth && planes[2].height >= chromaHeight;
    }
};
