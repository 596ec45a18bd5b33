// Plays one local video file: prepared asynchronously, then presented by the
// playback clock into the near plane of its target camera or into its target
// texture, with its sound on the installed AudioOutput (none headless: the sound is
// decoded and dropped).
// Rules:
// - Every operation runs on the main thread; the decoding runs on a VideoDecoder's
//   worker (see there for the queue and its memory). What the worker found (the file
//   open, a failure) reaches this component through the engine's completion queue,
//   at the input phase, and the events run there; pictures are taken from the queue
//   by the clock at the per-frame step.
// - The clock is the frame clock (unscaled) times the playback speed, drawn towards
//   the sample being heard while the sound plays; it holds still while paused, while
//   a seek or the start waits for its first picture, and it starts again from 0 at
//   each pass of a looping video. At any other speed than 1x the sound is
//   time-stretched with its pitch kept (TimeStretch); it is heard from
//   kMinAudibleSpeed to kMaxAudibleSpeed (the speed's whole range but a crawl).
// - Each frame presents the latest picture that is due. With skipOnDrop, pictures
//   that are already late are dropped; without it, one is shown a frame and the
//   clock waits for the pictures.
// - The end of the video raises loopPointReached: once at each pass when looping,
//   else once, and playing stops there with the last picture kept.
// - A file that cannot be opened or decoded raises errorReceived with the library's
//   message; the player is then stopped and ready for another file.
// - currentFrame is the last picture presented: the window backend draws it, tests
//   read its planes.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AudioSource.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoFrame.h"
#include "platform/media/VideoStreamInfo.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class VideoRenderMode { CameraNearPlane, RenderTexture };
enum class VideoAudioOutputMode { None, Direct };

class VideoPlayer : public Component {
public:
    using Event = CallbackList<VideoPlayer&>;
    using ErrorEvent = CallbackList<VideoPlayer&, const std::string&>;

    static constexpr float kMinAudibleSpeed = static_cast<float>(TimeStretch::kMinTempo);
    static constexpr float kMaxAudibleSpeed = static_cast<float>(TimeStretch::kMaxTempo);
    // Following the sound: a drift beyond kAudioJump seconds is taken at once, a
    // smaller one a share of kAudioPull per frame, so the picture never stutters.
    static constexpr double kAudioJump = 0.2;
    static constexpr double kAudioPull = 0.1;

    // Scene settings.
    std::string url; // a local file path
    bool playOnAwake = true;
    bool isLooping = false;
    bool skipOnDrop = true;
    VideoRenderMode renderMode = VideoRenderMode::CameraNearPlane;
    Ref<Camera> targetCamera;
    std::shared_ptr<RenderTexture> targetTexture;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
    std::uint16_t controlledAudioTrackCount = 1;
    // Read at each Prepare: the machine's hardware first (Auto) or software only, and
    // the software decoder's threads (0: what the picture size needs).
    VideoHardwareDecoding hardwareDecoding = VideoHardwareDecoding::Auto;
    int decoderThreads = 0;

    Event prepareCompleted;
    Event loopPointReached;
    ErrorEvent errorReceived;

    void Prepare();
    void Play();
    void Pause();
    void Stop();

    bool IsPrepared() const { return prepared; }
    // The file is being opened (Prepare was called and has not finished).
    bool IsPreparing() const { return decoder && !prepared; }
    bool IsPlaying() const { return playing; }
    bool CanSetTime() const { return prepared; }
    bool CanSetSkipOnDrop() const { return true; }

    // Seconds from the start; setting it seeks precisely (once prepared).
    double GetTime() const;
    void SetTime(double seconds);
    // The presented picture's number; setting it seeks to that picture. Before the
    // file is open, SetFrame(0) only asks to start at the beginning.
    std::int64_t GetFrame() const;
    void SetFrame(std::int64_t frame);
    std::uint64_t FrameCount() const { return prepared ? info.frameCount : 0; }
    float FrameRate() const { return prepared ? info.frameRate : 0; }
    // The container's length in seconds (0 when it does not say).
    double Length() const { return prepared ? info.duration : 0; }
    int Width() const { return prepared ? info.width : 0; }
    int Height() const { return prepared ? info.height : 0; }
    // How the open file is decoded: on the hardware, and with how many software threads.
    bool IsHardwareDecoding() const { return prepared && decoder->UsesHardware(); }
    int DecoderThreads() const { return prepared ? decoder->Threads() : 0; }

    // Whether its pictures are shown anywhere. The window backend clears it for a
    // player drawing into a texture that no surface drawn this frame shows (3D off,
    // its theme hidden, the window minimized); headless, every player counts as seen.
    // Unseen, the clock holds: nothing is presented, the decoder stops once its queue
    // is full, and the video goes on from the same picture when it shows again. The
    // transport (playing or paused, looping, the events) is not touched.
    void SetSeen(bool value) { seen = value; }
    bool IsSeen() const { return seen; }

    float PlaybackSpeed() const { return playbackSpeed; }
    void SetPlaybackSpeed(float speed);

    // Sound track 0 is the only one.
    void EnableAudioTrack(std::uint16_t track, bool enabled);
    bool IsAudioTrackEnabled(std::uint16_t track) const { return track == 0 && audioTrackEnabled; }
    void SetDirectAudioMute(std::uint16_t track, bool mute);
    bool GetDirectAudioMute(std::uint16_t track) const { return track == 0 && directAudioMute; }
    // The gain of the direct output, 0..1 (times the target audio source's volume).
    void SetDirectAudioVolume(std::uint16_t track, float volume);
    float GetDirectAudioVolume(std::uint16_t track) const { return track == 0 ? directAudioVolume : 0.0f; }
    void SetTargetAudioSource(std::uint16_t track, AudioSource* source);
    AudioSource* GetTargetAudioSource(std::uint16_t track) const;
    // Whether the sound is heard now (a device, direct output, unmuted, playing,
    // within the audible speeds).
    bool IsSoundAudible() const;
    // The media time of the sample being heard (empty without sound playing).
    std::optional<double> HeardTime() const { return sound ? sound->PlayedTime() : std::nullopt; }

    std::shared_ptr<const VideoFrame> currentFrame;
    // The presented picture as a Yuv420p texture for the renderer, refreshed from
    // currentFrame when it changed since the last call (one copy of the planes);
    // null before the first picture.
    std::shared_ptr<Texture> Picture();
    // Copies a picture into a 4:2:0 image, reusing the image's buffers.
    static void CopyPlanes(const VideoFrame& frame, Image& into);
    // Decoded pictures waiting in the queue.
    std::size_t BufferedFrames() const { return decoder ? decoder->Queued() : 0; }
    // Pictures presented and dropped as late since the last Prepare.
    std::uint64_t presentedFrames = 0;
    std::uint64_t droppedFrames = 0;
    // Frame time at which the first picture after Prepare was presented (-1: none yet).
    double firstFrameAt = -1;

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void TakeWorkerNews();
    void AdvanceClock();
    void PresentDuePictures();
    bool NextIsDue() const;
    void Present(const VideoDecoder::Item& item);
    void ReachEnd();
    double FrameDuration() const;
    void Fail(const std::string& message);
    void SeekTo(double seconds);
    void UpdateSound();

    VideoDecoder::Notify MakeNotify();

    std::unique_ptr<VideoDecoder> decoder;
    // Names this player to hand-overs still in the completion queue; gone with it.
    std::shared_ptr<VideoPlayer*> self = std::make_shared<VideoPlayer*>(this);
    std::shared_ptr<AudioStream> sound;
    VideoStreamInfo info;
    bool prepared = false;
    bool playing = false;
    bool playWhenPrepared = false;
    bool seen = true;
    bool awaitingPicture = false; // a start or seek waits for its first picture
    bool ended = false;           // stopped at the end of a video that does not loop
    double passEnd = 0;           // when the presented picture's time is over
    std::int64_t startFrame = 0;  // asked before the file was open
    double clock = 0;             // media seconds
    double lastWall = 0;
    std::uint64_t generation = 0;
    float playbackSpeed = 1;
    bool audioTrackEnabled = true;
    bool directAudioMute = false;
    float directAudioVolume = 1;
    Ref<AudioSource> targetAudioSource;
    std::shared_ptr<Texture> picture;
    std::shared_ptr<const VideoFrame> pictureFrame; // what `picture` holds
    Image spare;                                    // the buffers swapped out last time
};
