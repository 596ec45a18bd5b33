// How large a video's picture may be: 8K (8192 x 4320, 35 megapixels) and no side
// over 8192. A file is refused from what its container and stream headers say,
// before any decoder buffer is allocated, so a small hostile file cannot make the
// player take gigabytes.
#pragma once

#include <cstdint>
#include <string>

struct VideoLimits {
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 8192ll * 4320;

    // Empty when a picture of this size may be decoded; else the reason, for
    // "This video cannot be played: " + reason.
    static std::string Problem(int width, int height) {
        if (width <= kMaxSide && height <= kMaxSide && std::int64_t(width) * height <= kMaxPixels) return {};
        return "its picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the 8192 x 4320 (35 megapixels) a video may have";
    }
};
