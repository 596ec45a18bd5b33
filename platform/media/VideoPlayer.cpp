/*
 * Plays a video by moving a clock on the main thread and showing the front picture of the
 * decoder's queue once the clock reaches its time. Prepare creates the decoder, whose worker's
 * news arrives through the completion queue or, without one, by polling; until then Play and
 * SetFrame only note what to do. A seek raises a generation number shared with the decoder and the
 * sound, so that pictures queued before it can be told apart and thrown away. From a start or a
 * seek until its picture arrives the clock stands still.
 */
#include "platform/media/VideoPlayer.h"

#include "platform/core/Time.h"
#include "platform/media/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void VideoPlayer::Prepare() {
    if (decoder) return; // preparing or prepared already
    if (url.empty()) {
        Fail("no source file is set");
        return;
    }
    AudioOutput* output = AudioOutput::Current();
    sound = output ? output->OpenStream() : nullptr;
    VideoDecoderOptions options;
    options.hardware = hardwareDecoding;
    options.threads = decoderThreads;
    decoder = std::make_unique<VideoDecoder>(url, sound, isLooping, MakeNotify(), options);
    decoder->SetSpeed(playbackSpeed);
    prepared = false;
    ended = false;
    // Matches the generation a new decoder starts with, so its pictures pass the check in
    // PresentDuePictures before any seek.
    generation = 0;
    clock = 0;
    awaitingPicture = true;
    presentedFrames = droppedFrames = 0;
    firstFrameAt = -1;
}

void VideoPlayer::Play() {
    if (!decoder) {
        if (url.empty()) return;
        Prepare();
    }
    if (!prepared) {
        // TakeWorkerNews calls Play again once the decoder is open.
        playWhenPrepared = decoder != nullptr;
        return;
    }
    if (playing) return;
    if (ended) SeekTo(0); // a video that ended plays again from its beginning
    playing = true;
    lastWall = Time::UnscaledTime();
    UpdateSound();
}

void VideoPlayer::Pause() {
    playWhenPrepared = false;
    if (!playing) return;
    // Counts the time since the last update while playing is still true; afterwards AdvanceClock
    // would not add it.
    AdvanceClock();
    playing = false;
    UpdateSound();
}

// The last picture stays: currentFrame and picture are not cleared, so Picture still returns it
// after a stop.
void VideoPlayer::Stop() {
    decoder.reset(); // stops and joins the worker
    sound.reset();
    prepared = playing = playWhenPrepared = awaitingPicture = ended = false;
    clock = 0;
    startFrame = 0;
}

double VideoPlayer::GetTime() const { return std::max(0.0, clock); }

void VideoPlayer::SetTime(double seconds) {
    if (!prepared || !std::isfinite(seconds)) return;
    // With an unknown duration only the lower bound holds, and the target itself serves as the
    // end.
    double end = info.duration > 0 ? info.duration : seconds;
    SeekTo(std::clamp(seconds, 0.0, std::max(0.0, end)));
}

std::int64_t VideoPlayer::GetFrame() const {
    if (!prepared) return startFrame;
    if (currentFrame && !awaitingPicture) return currentFrame->index;
    // While a seek waits for its picture the number comes from the clock: a seek to 2.0 s at 25
    // frames per second reports 50 at once.
    return info.frameRate > 0 ? std::llround(clock * info.frameRate) : 0;
}

void VideoPlayer::SetFrame(std::int64_t frame) {
    frame = std::max<std::int64_t>(0, frame);
    if (!prepared) {
        startFrame = frame;
        return;
    }
    SetTime(info.frameRate > 0 ? double(frame) / info.frameRate : 0.0);
}

void VideoPlayer::SetPlaybackSpeed(float speed) {
    if (!std::isfinite(speed)) return;
    speed = std::clamp(speed, 0.0f, 10.0f);
    // The time already passed is counted at the old speed: 0.5 s at 1x, then a change to 2x, adds
    // 0.5 s and not 1.0 s.
    AdvanceClock();
    playbackSpeed = speed;
    if (decoder) decoder->SetSpeed(speed);
    UpdateSound();
}

void VideoPlayer::EnableAudioTrack(std::uint16_t track, bool enabled) {
    if (track == 0) audioTrackEnabled = enabled;
    UpdateSound();
}

void VideoPlayer::SetDirectAudioMute(std::uint16_t track, bool mute) {
    if (track == 0) directAudioMute = mute;
    UpdateSound();
}

void VideoPlayer::SetDirectAudioVolume(std::uint16_t track, float volume) {
    if (track == 0 && std::isfinite(volume)) directAudioVolume = std::clamp(volume, 0.0f, 1.0f);
    UpdateSound();
}

void VideoPlayer::SetTargetAudioSource(std::uint16_t track, AudioSource* source) {
    if (track == 0) targetAudioSource = source;
}

AudioSource* VideoPlayer::GetTargetAudioSource(std::uint16_t track) const {
    return track == 0 ? targetAudioSource.Get() : nullptr;
}

// Also decides whether AdvanceClock follows the sound; when this is false the clock runs on wall
// time alone.
bool VideoPlayer::IsSoundAudible() const {
    if (!sound || !playing || audioOutputMode != VideoAudioOutputMode::Direct) return false;
    if (controlledAudioTrackCount < 1 || !audioTrackEnabled || directAudioMute) return false;
    AudioSource* source = targetAudioSource.Get();
    if (source && (source->mute || source->volume <= 0)) return false;
    return playbackSpeed >= kMinAudibleSpeed && playbackSpeed <= kMaxAudibleSpeed;
}

void VideoPlayer::OnStart() {
    if (playOnAwake && !url.empty()) Play();
}

// The worker's news, posted to the completion queue; it runs on the main thread only
// while this player is alive (a player copied by a clone has a token of its own).
VideoDecoder::Notify VideoPlayer::MakeNotify() {
    std::shared_ptr<CompletionQueue> queue = CompletionQueue::Current();
    if (!queue) return {};
    self = std::make_shared<VideoPlayer*>(this);
    // The callback holds weak references only, so the worker keeps neither the player's token nor
    // the queue alive.
    std::weak_ptr<VideoPlayer*> token = self;
    std::weak_ptr<CompletionQueue> to = queue;
    auto post = std::make_shared<CoalescedPost>();
    return [token, to, post] {
        if (auto target = to.lock())
            post->Raise(target, [token] {
                if (auto alive = token.lock()) (*alive)->TakeWorkerNews();
            });
    };
}

void VideoPlayer::OnUpdate() {
    if (!CompletionQueue::Current())
        TakeWorkerNews(); // no engine queue: poll
    else if (decoder)
        decoder->SetLooping(isLooping);
    // The clock moves first, so that pictures due by now are shown in this update; the sound comes
    // last because reaching the end may stop playing.
    AdvanceClock();
    PresentDuePictures();
    UpdateSound();
}

void VideoPlayer::OnDestroy() {
    Stop();
    self.reset();
}

void VideoPlayer::TakeWorkerNews() {
    if (!decoder) return;
    decoder->SetLooping(isLooping);
    VideoDecoder::Status status = decoder->GetStatus();
    if (status == VideoDecoder::Status::Failed) {
        // TakeError hands the message over by value, so it outlives the decoder that Fail
        // destroys.
        Fail(decoder->TakeError());
        return;
    }
    if (status == VideoDecoder::Status::Open && !prepared) {
        prepared = true;
        info = decoder->Info();
        // A frame asked for before opening becomes a time only now that the rate is known; without
        // a rate the request is dropped.
        if (startFrame > 0 && info.frameRate > 0) SeekTo(double(startFrame) / info.frameRate);
        startFrame = 0;
        VideoDecoder* before = decoder.get();
        prepareCompleted.Run(*this);
        if (decoder.get() != before) return; // a handler stopped or changed the player
        if (playWhenPrepared) {
            playWhenPrepared = false;
            Play();
        }
    }
    // A decoder that opened can still fail later, so the error is asked for apart from the status.
    std::string failure = decoder ? decoder->TakeError() : std::string();
    if (!failure.empty()) Fail(failure);
}

// The frame clock moves the playback clock; while the sound is heard the clock is
// drawn towards the sample being heard (a jump when they are far apart).
void VideoPlayer::AdvanceClock() {
    double now = Time::UnscaledTime();
    if (playing && !awaitingPicture && seen) {
        clock += (now - lastWall) * playbackSpeed;
        if (IsSoundAudible())
            if (std::optional<double> heard = sound->PlayedTime()) {
                double drift = *heard - clock;
                // A small drift is closed by the fraction kAudioPull on each call, which avoids a
                // visible jump; the correction is negative when the clock is ahead of the sound.
                clock += std::abs(drift) > kAudioJump ? drift : drift * kAudioPull;
            }
    }
    // Set even while the clock stands, or a pause or a wait would be added in one step afterwards.
    lastWall = now;
}

double VideoPlayer::FrameDuration() const { return info.frameRate > 0 ? 1.0 / info.frameRate : 0.0; }

void VideoPlayer::PresentDuePictures() {
    if (!decoder || !prepared) return;
    // Peek returns a copy sharing the frame, so item stays usable after Pop. The loop repeats only
    // for stale and late pictures; one call presents at most one.
    while (auto item = decoder->Peek(0)) {
        if (item->generation != generation) { // left from before a seek
            decoder->Pop();
            continue;
        }
        if (item->IsEnd()) {
            // The last picture keeps its full duration: at 25 frames per second one at 9.96 s ends
            // the pass at 10.00 s. An end marker met while awaiting means the seek found no
            // picture, so nothing is left to wait for.
            if (awaitingPicture || (playing && clock >= passEnd)) {
                decoder->Pop();
                awaitingPicture = false;
                ReachEnd();
            }
            return;
        }
        if (awaitingPicture) { // a start or a seek: show its picture at once
            // This happens while paused too, so a seek then still changes the picture.
            Present(*item);
            decoder->Pop();
            awaitingPicture = false;
            lastWall = Time::UnscaledTime();
            return;
        }
        if (!playing || item->frame->time > clock) return;
        // With the clock at 0.09 s and pictures at 0.04, 0.08 and 0.12 s, the first is dropped and
        // the second shown.
        if (skipOnDrop && NextIsDue()) {
            decoder->Pop();
            ++droppedFrames;
            continue;
        }
        Present(*item);
        decoder->Pop();
        // Without skipping every picture is shown: the clock waits for them.
        if (!skipOnDrop && clock - item->frame->time > FrameDuration()) clock = item->frame->time;
        return;
    }
}

// Whether the picture after the front one is due too, so the front one is late.
bool VideoPlayer::NextIsDue() const {
    // A missing picture, an end marker or another generation counts as not due, so the front
    // picture is shown rather than dropped with nothing to follow it.
    auto next = decoder->Peek(1);
    return next && !next->IsEnd() && next->generation == generation && next->frame->time <= clock;
}

void VideoPlayer::Present(const VideoDecoder::Item& item) {
    currentFrame = item.frame;
    passEnd = item.frame->time + FrameDuration();
    ++presentedFrames;
    if (firstFrameAt < 0) firstFrameAt = Time::UnscaledTime();
}

// The end of one pass: looping goes on from the start with the clock moved back by
// the pass, otherwise playing stops at the last picture. The event runs last, so a
// handler may stop the player or give it another file.
void VideoPlayer::ReachEnd() {
    if (isLooping) {
        // Keeps the overshoot, so loops do not lose time: a clock of 10.02 s after a pass of 10.00
        // s goes on from 0.02 s.
        clock = std::max(0.0, clock - passEnd);
    } else {
        AdvanceClock();
        playing = false;
        ended = true;
        clock = std::max(clock, passEnd);
        if (info.duration > 0) clock = std::min(clock, info.duration);
    }
    passEnd = 0;
    loopPointReached.Run(*this);
}

void VideoPlayer::Fail(const std::string& message) {
    // Stopping first means the handler finds the player reset and may start it again.
    Stop();
    errorReceived.Run(*this, message.empty() ? std::string("the file cannot be played") : message);
}

// Needs a decoder. The decoder and the sound get the same new number, and the clock takes the
// target at once, before any picture has arrived.
void VideoPlayer::SeekTo(double seconds) {
    ++generation;
    decoder->Seek(seconds, generation);
    if (sound) sound->Clear(generation);
    clock = seconds;
    awaitingPicture = true;
    ended = false;
    passEnd = 0;
}

// Sends the whole state each time, so setters only change their fields. Running on every update
// also picks up changes made on the audio source itself.
void VideoPlayer::UpdateSound() {
    if (!sound) return;
    sound->SetPaused(!playing);
    sound->SetMuted(!IsSoundAudible());
    AudioSource* source = targetAudioSource.Get();
    sound->SetVolume(directAudioVolume * (source ? std::clamp(source->volume, 0.0f, 1.0f) : 1.0f));
}

std::shared_ptr<Texture> VideoPlayer::Picture() {
    if (!currentFrame) return picture;
    // Planes are copied only when a picture is asked for and has changed. pictureFrame keeps its
    // frame alive, so a new frame cannot have the same address and pass for the old one.
    if (currentFrame == pictureFrame && picture) return picture;
    if (!picture) {
        picture = std::make_shared<Texture>();
        picture->name = "Video picture";
    }
    CopyPlanes(*currentFrame, spare);
    picture->SwapPixels(spare);
    pictureFrame = currentFrame;
    return picture;
}

void VideoPlayer::CopyPlanes(const VideoFrame& frame, Image& into) {
    if (into.format != PixelFormat::Yuv420p || into.width != frame.width || into.height != frame.height)
        into = Image::Yuv420(frame.width, frame.height, frame.width, frame.PlaneWidth(1), frame.PlaneWidth(2));
    // Rows are copied one at a time because the decoder's rows may carry padding and the two
    // strides may differ. The image is allocated anew only when its format or size changes.
    for (int p = 0; p < 3; ++p) {
        ImagePlane& plane = into.planes[p];
        for (int y = 0; y < plane.height; ++y)
            std::memcpy(plane.Row(y), frame.planes[p] + std::ptrdiff_t(y) * frame.strides[p], std::size_t(plane.width));
    }
}
