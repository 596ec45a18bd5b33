// Plays sound faster or slower with its pitch kept: interleaved stereo float samples
// go through FFmpeg's `atempo` filter (libavfilter, the decoder's own FFmpeg), and each
// piece that comes out is handed on with the media time it plays and the media
// seconds it covers. At 1x the samples pass through untouched (no filter, no delay).
// Rules:
// - The tempo is media seconds per second heard, kMinTempo..kMaxTempo. One filter
//   takes 0.5..100; slower tempos chain up to four filters of the same factor.
// - Changing the tempo keeps the sound continuous: the filter is told the new tempo
//   where it can be; where the chain changes shape (or to and from 1x) what the old
//   chain holds is drained out first, at its old tempo.
// - Media times: the first output sample after a Reset plays the media time of the
//   first input sample; each output sample then covers `tempo` / rate media seconds.
//   Input whose time does not follow on from the last (a gap or a jump back of more
//   than kGapSeconds) starts afresh there: what the filter held is dropped.
// - One thread uses an instance (the decoder's worker).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TimeStretch {
public:
    static constexpr double kMinTempo = 1.0 / 16.0;
    static constexpr double kMaxTempo = 10.0;
    static constexpr double kGapSeconds = 0.25;

    // Receives output: `frames` stereo samples that play the media from `time` for
    // `span` media seconds.
    using Sink = std::function<void(const float* samples, int frames, double time, double span)>;

    explicit TimeStretch(int sampleRate);
    ~TimeStretch();
    TimeStretch(const TimeStretch&) = delete;
    TimeStretch& operator=(const TimeStretch&) = delete;

    // Clamped to kMinTempo..kMaxTempo; a value that is not finite is ignored.
    void SetTempo(double tempo);
    double Tempo() const { return tempo; }
    int SampleRate() const { return rate; }

    // `frames` samples that play the media from `time`; what comes out goes to `sink`.
    // False (with Error() set) when the filter fails; the samples then pass unstretched.
    bool Process(const float* samples, int frames, double time, const Sink& sink);
    // The end of the sound: the rest the filter holds goes to `sink`.
    void Drain(const Sink& sink);
    // Drops what the filter holds (a seek); the next input sets the media time.
    void Reset();
    const std::string& Error() const { return error; }

    // Filters of one chain for a tempo (1 ... 4; each runs the chain's root of it).
    static int ChainLength(double tempo);

private:
    struct Graph;

    bool Bypassed() const;
    bool Build();
    bool Feed(const float* samples, int frames);
    void Collect(const Sink& sink, double pace);
    void Emit(const float* samples, int frames, double pace, const Sink& sink);
    void Retire(const Sink& sink);

    const int rate;
    double tempo = 1.0;
    std::unique_ptr<Graph> graph; // null when bypassed or not built yet
    double graphTempo = 1.0;      // the tempo the built chain runs at
    bool anchored = false;        // nextTime is known
    double nextTime = 0;          // media time of the next output sample
    double inputEnd = 0;          // media time just after the last input
    std::int64_t fed = 0;         // input samples given to the graph (its pts)
    std::string error;
};
