// Makes the demo catalogue's videos with the FFmpeg libraries: H.264 (libx264) and
// AAC in an MP4 file, a moving pattern over a coloured field and a steady tone.
// Deterministic for a given spec. The picture always lasts a whole number of seconds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct ClipSpec {
    int width = 640;
    int height = 360;
    int fps = 30;
    int seconds = 3;
    int pattern = 0; // picks colours and motion
    double toneHz = 440.0;
    // The tone's sampling (AAC; 96 kb/s in stereo, 48 kb/s in mono).
    int sampleRate = 48000;
    int channels = 2;
    // Benchmark videos: fine noise makes the stream large, and the clip grows by
    // whole seconds until the video stream holds at least `minBytes`.
    bool noisy = false;
    std::uint64_t minBytes = 0;
    // Test videos: every picture one flat colour (Y, U, V; limited range).
    std::optional<std::array<std::uint8_t, 3>> solidYuv;
};

class ClipEncoder {
public:
    // Writes the clip to `path`; `seconds` receives the picture's length. False with
    // `error` set on any library failure (a partial file may remain for the caller to remove).
    static bool Encode(const ClipSpec& spec, const std::string& path, int& seconds, std::string& error);
};
