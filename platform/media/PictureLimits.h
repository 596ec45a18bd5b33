// How large a picture from outside may be. Its size is read from its header before
// anything is decoded, so a small file that claims a huge picture (a decompression
// bomb) costs nothing; a picture within the limits can be scaled down to the size it
// is drawn at, so only that much is kept.
#pragma once

#include <cstdint>

struct PictureLimits {
    static constexpr int kMaxSide = 4096;
    static constexpr std::uint64_t kMaxPixels = 4096ull * 4096; // 16 megapixels

    int maxSide = kMaxSide;
    std::uint64_t maxPixels = kMaxPixels;
    // When above 0, a picture whose longer side is larger is scaled down (keeping its
    // shape) so that side is this long.
    int fitSide = 0;
};
