// The sound device as the video player sees it: a backend with one installs an
// AudioOutput; each playing video opens an AudioStream on it. Headless there is
// none, and the player decodes the sound and drops it. Samples are interleaved
// stereo 32-bit float at the stream's rate.
// Threads: Write runs on the decoder's worker; everything else on the main thread;
// the device drains the stream on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int SampleRate() const = 0;
    // Queues `frames` stereo samples that play the media from `time` for `span`
    // seconds (more or less than frames / rate when the playback speed is not 1).
    // Samples of a generation older than the last Clear are dropped.
    virtual void Write(const float* samples, int frames, double time, double span, std::uint64_t generation) = 0;
    // Drops everything queued and every later sample older than `generation`.
    virtual void Clear(std::uint64_t generation) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetMuted(bool muted) = 0;
    // The gain of the stream's samples, 0..1.
    virtual void SetVolume(float gain) = 0;
    // The media time of the sample being heard now; empty while nothing plays.
    virtual std::optional<double> PlayedTime() const = 0;
    // Seconds queued and not yet heard.
    virtual double QueuedSeconds() const = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A new stream on the device; null when the device cannot play.
    virtual std::shared_ptr<AudioStream> OpenStream() = 0;

    // The one in the service registry (a backend installs it); null headless.
    static AudioOutput* Current();
};
