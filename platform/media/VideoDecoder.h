// Reads one video file on a worker thread of its own: demuxes it, decodes the
// picture (the codec adds its own threads: thread_count 0) into a bounded queue of
// planar 4:2:0 frames, and decodes the sound into an AudioStream (at the playback
// speed, pitch kept) or drops it. The
// main thread takes frames from the front of the queue and asks for seeks.
// Rules:
// - The queue holds at most kQueueFrames pictures (at 1080p 4:2:0 about 3 MiB
//   each, so about 36 MiB); the worker waits while it is full, so decoding runs
//   only as far ahead of the playback clock as the queue allows.
// - A seek is precise: the worker goes to the keyframe at or before the target and
//   decodes forward, dropping the pictures before it. Every item carries the
//   generation of the seek it belongs to; the main thread skips older ones.
// - The end of the file puts an end marker in the queue; when looping, the worker
//   then starts again from the beginning (same generation).
// - Failures (a file that does not open, a decoding error, a file that ends before
//   its index says) are posted once with the library's message.
// - Pictures come from the machine's VA-API hardware when asked (Auto) and it works,
//   downloaded to planes; a machine without it, or any failure on the way, decodes in
//   software instead, said in one log line. The software decoder runs as many threads
//   as the picture size needs (ThreadsFor), not one per core: each thread holds
//   pictures of its own.
// - The destructor stops the worker and waits for it.
#pragma once

#include "platform/media/AudioOutput.h"
#include "platform/media/TimeStretch.h"
#include "platform/media/VideoFrame.h"
#include "platform/media/VideoStreamInfo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

enum class VideoHardwareDecoding { Auto, Off };

struct VideoDecoderOptions {
    int threads = 0; // software decoding threads; 0: ThreadsFor the picture
    VideoHardwareDecoding hardware = VideoHardwareDecoding::Off;
};

class VideoDecoder {
public:
    static constexpr std::size_t kQueueFrames = 12;
    // Software threads by picture size; see ThreadsFor.
    static constexpr int kThreadsUpTo720p = 2;
    static constexpr int kThreadsUpTo1080p = 4;
    static constexpr int kThreadsAbove1080p = 8;

    struct Item {
        std::shared_ptr<VideoFrame> frame; // null for the end marker
        std::uint64_t generation = 0;
        bool IsEnd() const { return !frame; }
    };
    enum class Status { Opening, Open, Failed };

    // Raised on the worker when the status changes or a failure is posted.
    using Notify = std::function<void()>;

    // `audio` may be null: the sound is then decoded and dropped.
    VideoDecoder(std::string path, std::shared_ptr<AudioStream> audio, bool looping, Notify notify = {},
                 VideoDecoderOptions options = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Main thread.
    Status GetStatus() const;
    const VideoStreamInfo& Info() const { return info; } // once Open
    // The first failure posted (empty when none); cleared by taking it.
    std::string TakeError();
    std::optional<Item> Peek(std::size_t position) const;
    void Pop();
    std::size_t Queued() const;
    void Seek(double seconds, std::uint64_t generation);
    void SetLooping(bool value) { looping.store(value); }
    // Only the sound follows the speed (time-stretched with its pitch kept, to keep
    // up with the picture); the pictures are the player's clock's business.
    void SetSpeed(float value) { speed.store(value); }
    std::uint64_t DecodedFrames() const { return decodedFrames.load(); }
    // Whether the pictures come from the hardware now, and the software threads the
    // decoder runs (1 with the hardware); both known once Open.
    bool UsesHardware() const { return usesHardware.load(); }
    int Threads() const { return threads.load(); }

    // The software threads for a picture size when none are asked: what keeps 1080p
    // on time at 3x, at most the machine's cores.
    static int ThreadsFor(int width, int height);

private:
    struct Codecs;

    void Run();
    bool Open(std::string& error);
    void Loop();
    bool ServeSeek();
    bool WaitForWork();
    void ReadPacket();
    void AtEndOfFile();
    bool OpenVideo(const struct AVCodec* codec, const struct AVCodecParameters* parameters, bool hardware,
                   std::string& failure);
    bool AttachHardware(const struct AVCodec* codec, std::string& failure);
    void FallBackToSoftware(const std::string& reason);
    bool Download();
    void OpenStarter(const struct AVCodec* codec, const struct AVCodecParameters* parameters);
    void StartQuickly();
    void DecodeVideo();
    void DecodeAudio();
    void Deliver();
    void DeliverAudio();
    TimeStretch::Sink SoundSink();
    bool Push(Item item);
    void Rewind(double seconds);
    void Fail(std::string message);

    const std::string path;
    const std::shared_ptr<AudioStream> audio;
    const Notify notify;
    const VideoDecoderOptions options;
    std::atomic<bool> looping;
    std::atomic<bool> usesHardware{false};
    std::atomic<int> threads{0};
    std::atomic<float> speed{1.0f};
    std::atomic<std::uint64_t> decodedFrames{0};
    std::unique_ptr<Codecs> codecs; // worker only

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;           // guarded by mutex
    Status status = Status::Opening;  // guarded by mutex
    std::string error;                // guarded by mutex
    bool failed = false;              // guarded by mutex: one failure is posted
    bool stopping = false;            // guarded by mutex
    std::optional<double> seekTarget; // guarded by mutex: asked, not yet served
    std::uint64_t seekGeneration = 0; // guarded by mutex
    VideoStreamInfo info;             // written before status turns Open

    // Worker only.
    std::uint64_t generation = 0;
    std::optional<double> dropBefore; // pictures before this time are dropped (a seek)
    std::shared_ptr<VideoFrame> lastDropped;
    std::optional<double> startedUpTo; // the starter's picture: the threaded copy is dropped
    bool atEnd = false;
    std::uint64_t packetsRead = 0;
    double lastPacketTime = -1;
    double lastDelivered = -1; // the time of the last picture queued
    std::thread worker;
};
