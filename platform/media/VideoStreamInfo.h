// What opening a video file tells about it, handed from the decoder's worker to the
// player once the file is open.
#pragma once

#include "platform/media/VideoFrame.h"

#include <cstdint>

struct VideoStreamInfo {
    int width = 0;
    int height = 0;
    float frameRate = 0;          // frames per second; 0 when the file does not say
    std::uint64_t frameCount = 0; // from the container's index; 0 when it does not say
    double duration = 0;          // seconds, from the container; 0 when it does not say
    bool hasAudio = false;
    VideoColorMatrix matrix = VideoColorMatrix::Bt601;
    bool fullRange = false;
};
