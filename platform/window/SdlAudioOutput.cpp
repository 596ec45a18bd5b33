/*
 * Plays the sound of several streams through one SDL device, opened when the first stream is asked
 * for. Samples are interleaved stereo floats: Write queues them, and SDL's thread calls Callback,
 * which has Mix let every live stream add its share through Pull. Pull also notes the media time
 * it reached, from which PlayedTime estimates what is being heard. The output's lock guards the
 * list of streams and each stream's own lock its queue. The list holds streams weakly, so a stream
 * ends when its owner lets go.
 */
#include "platform/window/SdlAudioOutput.h"

#include "platform/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>

// One player's queue of samples. Write runs on the decoder's worker, Pull on SDL's
// audio thread, the rest on the main thread; all under the stream's lock.
class SdlAudioStream : public AudioStream {
public:
    SdlAudioStream(int rate, int latencyFrames) : rate(rate), latencyFrames(latencyFrames) {}

    int SampleRate() const override { return rate; }

    void Write(const float* samples, int frames, double time, double span, std::uint64_t generation) override {
        std::lock_guard lock(mutex);
        // After Clear(5) a late Write of generation 4 is dropped, while 5 and later are queued.
        if (generation < minimum || frames <= 0) return;
        // Media seconds per frame need not be 1 / rate: 480 frames spanning 0.02 s play in 0.01 s
        // at 48000 Hz, so media time runs at double speed.
        pieces.push_back({time, span / frames, static_cast<std::size_t>(frames), 0});
        queue.insert(queue.end(), samples, samples + std::size_t(frames) * 2);
        // More than a few seconds waiting means nothing drains it: keep the newest.
        while (QueuedFrames() > std::size_t(rate) * kMaxQueuedSeconds)
            DropFront(pieces.front().frames - pieces.front().used);
    }

    void Clear(std::uint64_t generation) override {
        std::lock_guard lock(mutex);
        // The minimum never goes down, so a Clear with an older number empties the queue without
        // letting older samples in again.
        minimum = std::max(minimum, generation);
        queue.clear();
        pieces.clear();
        heard.reset();
    }

    void SetPaused(bool value) override { paused.store(value); }
    void SetMuted(bool value) override { muted.store(value); }
    void SetVolume(float value) override { gain.store(std::clamp(value, 0.0f, 1.0f)); }

    std::optional<double> PlayedTime() const override {
        std::lock_guard lock(mutex);
        // There is no time to give between a Clear and the next Pull that takes samples, nor once
        // the queue has run dry.
        if (!heard || pieces.empty()) return std::nullopt;
        const double since = std::chrono::duration<double>(Clock::now() - tookAt).count();
        return SdlAudioOutput::HeardTime(*heard, lastStep, latencyFrames, rate, since);
    }

    double QueuedSeconds() const override {
        std::lock_guard lock(mutex);
        return double(QueuedFrames()) / rate;
    }

    // SDL's thread: adds up to `frames` samples into `out`.
    void Pull(float* out, int frames) {
        // A paused stream keeps its queue. PlayedTime may still move on, but by no more than the
        // buffer the device already took.
        if (paused.load()) return;
        std::lock_guard lock(mutex);
        const float level = gain.load();
        // A silent stream still uses up its samples below, so its media time keeps advancing.
        bool silent = muted.load() || level <= 0;
        int done = 0;
        // When the queue runs short, the rest of `out` is left as it was: silence, or what other
        // streams added.
        while (done < frames && !pieces.empty()) {
            Piece& piece = pieces.front();
            std::size_t take = std::min<std::size_t>(piece.frames - piece.used, std::size_t(frames - done));
            if (!silent)
                for (std::size_t i = 0; i < take * 2; ++i) out[std::size_t(done) * 2 + i] += queue[i] * level;
            piece.used += take;
            heard = piece.time + double(piece.used) * piece.step;
            tookAt = Clock::now();
            lastStep = piece.step;
            queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(take * 2));
            if (piece.used == piece.frames) pieces.pop_front();
            done += int(take);
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxQueuedSeconds = 4;
    struct Piece {
        double time; // media time of the first sample
        double step; // media seconds per sample
        std::size_t frames;
        std::size_t used;
    };
    std::size_t QueuedFrames() const { return queue.size() / 2; }
    // `frames` must be exactly what is unused of the front piece; otherwise the queue and the
    // pieces stop matching and later times are wrong.
    void DropFront(std::size_t frames) {
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(frames * 2));
        pieces.pop_front();
    }

    const int rate;
    const int latencyFrames;
    mutable std::mutex mutex;
    std::deque<float> queue;
    std::deque<Piece> pieces;
    std::optional<double> heard; // the media time just after what the device took last
    Clock::time_point tookAt;    // when it took it
    double lastStep = 0;
    std::uint64_t minimum = 0;
    // Streams start paused, so nothing is taken until SetPaused(false).
    std::atomic<bool> paused{true};
    std::atomic<bool> muted{false};
    std::atomic<float> gain{1.0f};
};

// The buffer taken last is treated as starting to sound when it was taken. With tookUpTo 10, 1024
// frames at 48000 Hz and a step of 1/48000, it starts at about 9.979; 0.01 s later the result is
// about 9.989. The clamp keeps the result from passing tookUpTo when no new buffer is taken.
double SdlAudioOutput::HeardTime(double tookUpTo, double step, int bufferFrames, int rate, double secondsSince) {
    const double starts = tookUpTo - double(bufferFrames) * step;
    const double played = double(rate) * std::clamp(secondsSince, 0.0, double(bufferFrames) / double(rate)) * step;
    return std::max(0.0, starts + played);
}

SdlAudioOutput::~SdlAudioOutput() {
    // Closing the device waits for a running callback to finish, so Mix cannot use this object
    // once it is gone.
    if (device) SDL_CloseAudioDevice(device);
    if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::OpenDevice() {
    // The device is tried once; after a failure each later OpenStream returns null without another
    // attempt.
    if (tried) return device != 0;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no sound device: ") + SDL_GetError());
        return false;
    }
    subsystemStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    // Only the frequency may differ from what was asked; SDL converts the sample format and
    // channels. That is why `rate` comes from `have`, and streams report it through SampleRate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        Log::Warning(std::string("Audio: the sound device does not open: ") + SDL_GetError());
        return false;
    }
    rate = have.freq;
    bufferFrames = have.samples;
    // SDL opens devices paused; from here on the callback runs.
    SDL_PauseAudioDevice(device, 0);
    Log::Info("Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + " at " +
              std::to_string(rate) + " Hz");
    return true;
}

std::shared_ptr<AudioStream> SdlAudioOutput::OpenStream() {
    if (!OpenDevice()) return nullptr;
    auto stream = std::make_shared<SdlAudioStream>(rate, bufferFrames);
    std::lock_guard lock(mutex);
    std::erase_if(streams, [](const std::weak_ptr<SdlAudioStream>& s) { return s.expired(); });
    streams.push_back(stream);
    return stream;
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* out, int bytes) {
    // Pull adds to what is there, so the buffer has to start as silence.
    std::memset(out, 0, std::size_t(bytes));
    static_cast<SdlAudioOutput*>(self)->Mix(reinterpret_cast<float*>(out), bytes / int(sizeof(float) * 2));
}

void SdlAudioOutput::Mix(float* out, int frames) {
    // Strong references are collected under the lock and used after it, so mixing does not hold up
    // OpenStream, and a stream its owner drops meanwhile lives until its Pull is done.
    std::vector<std::shared_ptr<SdlAudioStream>> live;
    {
        std::lock_guard lock(mutex);
        for (auto& weak : streams)
            if (auto stream = weak.lock()) live.push_back(std::move(stream));
    }
    for (auto& stream : live) stream->Pull(out, frames);
}
