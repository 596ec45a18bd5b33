// One decoded picture as the player hands it on: 8-bit planar YUV 4:2:0 (Y at full
// size, U and V at half width and height, each row `stride` bytes apart, rows top
// to bottom), its presentation time and the colour tags of its stream. The planes
// belong to the decoder's frame, which this holds until the last reference goes, so
// handing a picture on copies nothing.
#pragma once

#include <cstdint>
#include <memory>

enum class VideoColorMatrix { Bt601, Bt709 };

struct VideoFrame {
    int width = 0;
    int height = 0;
    const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    double time = 0;        // seconds from the start of the video
    std::int64_t index = 0; // frame number, from the time and the frame rate
    VideoColorMatrix matrix = VideoColorMatrix::Bt601;
    bool fullRange = false; // 0..255 rather than 16..235 (luma) and 16..240 (chroma)

    // Whoever owns the planes (the decoder's frame); released with the last copy.
    std::shared_ptr<void> owner;

    int PlaneWidth(int plane) const { return plane == 0 ? width : (width + 1) / 2; }
    int PlaneHeight(int plane) const { return plane == 0 ? height : (height + 1) / 2; }
    std::uint8_t At(int plane, int x, int y) const { return planes[plane][y * strides[plane] + x]; }
    // Bytes the planes hold (without the padding of their rows).
    std::size_t PictureBytes() const {
        return std::size_t(width) * height + 2 * std::size_t(PlaneWidth(1)) * PlaneHeight(1);
    }
};
