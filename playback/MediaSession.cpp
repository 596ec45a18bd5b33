/*
 * Connects the player with the desktop's media controls over the session bus, and handles the
 * keyboard's media keys. Each frame polls the keys, holds the screen saver off while a video
 * plays, announces a changed state and follows the position. Bus commands and keys end in the same
 * methods, which act only while the player screen shows a lesson, so a video started in the
 * background is left alone. Without a bus only the keys are served.
 */
#include "playback/MediaSession.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/store/Files.h"
#include "service/StorageLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMicroseconds = 1e6;
// A position further than this from where playing would have taken it is a jump.
constexpr double kSeekedTolerance = 1.0;

// The file:// address of a local path: the characters a URI path cannot hold escaped.
std::string FileUri(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// The title of video `index` (counted from 1) in walk order, or "Video N".
std::string VideoTitle(const OVRA::LessonData& lesson, int index) {
    std::vector<OVRA::Videos> videos = lesson.GetVideoList();
    if (index >= 1 && index <= static_cast<int>(videos.size()) && !videos[index - 1].title.empty())
        return videos[index - 1].title;
    return "Video " + std::to_string(index);
}

} // namespace

namespace {

// The player screen shows the lesson (isPlaying alone is also set by a background start).
bool InPlayerScreen(const VideoSequence& s) {
    const SceneObject* screen = s.videoCanvas.Get();
    return s.isPlaying && s.activeLesson && screen && screen->ActiveSelf();
}

} // namespace

// The gate for the commands: null unless the player screen is up, so a non-null result also means
// that sequence is set and has an active lesson.
VideoPlayer* MediaSession::ForegroundPlayer() const {
    const VideoSequence* s = sequence.Get();
    if (!s || !InPlayerScreen(*s)) return nullptr;
    return s->videoPlayer.Get();
}

MprisState MediaSession::StateOf(const VideoSequence& s, const std::string& storageRoot) {
    MprisState state;
    const VideoPlayer* player = s.videoPlayer.Get();
    // The default state stands for nothing to control; Announce sends the same when there is no
    // sequence.
    if (!InPlayerScreen(s) || !player) return state;
    const OVRA::LessonData& lesson = *s.activeLesson;
    state.status = player->IsPlaying() ? MprisState::Status::Playing : MprisState::Status::Paused;
    state.trackId = MprisService::TrackId(lesson.safetitle, s.currentIndex);
    state.title = VideoTitle(lesson, s.currentIndex);
    state.album = lesson.title;
    // The duration is in milliseconds: 90 seconds are 90000 here and 90000000 on the bus.
    state.lengthMicroseconds = static_cast<std::int64_t>(s.duration.count()) * 1000;
    if (auto cover = OVRA::StorageLayout::CoverFile(storageRoot, lesson.safetitle); cover && Files::FileExists(*cover))
        state.artUrl = FileUri(*cover);
    state.canGoPrevious = true; // before the first video it closes the player, as its button does
    // The next button is offered only when the following video's file is present in storage;
    // otherwise canGoNext keeps its default.
    if (auto next = OVRA::StorageLayout::VideoFile(storageRoot, lesson.safetitle, s.currentIndex + 1))
        state.canGoNext = OVRA::StorageLayout::IsPresentVideo(*next);
    state.rate = player->PlaybackSpeed();
    state.volume = s.volume.Muted() ? 0.0 : s.volume.Gain();
    return state;
}

void MediaSession::OnStart() { Connect(); }

void MediaSession::Connect() {
    std::string error;
    bus = SessionBus::Connect(error);
    if (!bus) {
        Log::Info("Media controls: no session bus (" + error + "); the media keys still work");
        return;
    }
    MprisCommands commands;
    // The commands hold a reference that they check at each call, not a bare this, so one that
    // arrives after the component is gone does nothing.
    Ref<MediaSession> self(*this);
    // Wraps a method without arguments as a command with that check; the commands that take a
    // value or call a callback spell it out themselves.
    auto act = [self](void (MediaSession::*command)()) {
        return [self, command] {
            if (MediaSession* session = self.Get()) (session->*command)();
        };
    };
    commands.playPause = act(&MediaSession::PlayPause);
    commands.play = act(&MediaSession::Play);
    commands.pause = act(&MediaSession::Pause);
    commands.stop = act(&MediaSession::Stop);
    commands.next = act(&MediaSession::Next);
    commands.previous = act(&MediaSession::Previous);
    commands.raise = [self] {
        if (MediaSession* session = self.Get(); session && session->raiseWindow) session->raiseWindow();
    };
    commands.quit = [self] {
        if (MediaSession* session = self.Get(); session && session->quit) session->quit();
    };
    commands.seek = [self](std::int64_t offset) {
        // The bus counts in microseconds and the player in seconds: an offset of -5000000 seeks 5
        // seconds back.
        if (MediaSession* session = self.Get()) session->SeekBy(static_cast<double>(offset) / kMicroseconds);
    };
    commands.setPosition = [self](std::int64_t at) {
        if (MediaSession* session = self.Get()) session->SeekTo(static_cast<double>(at) / kMicroseconds);
    };
    commands.setVolume = [self](double volume) {
        if (MediaSession* session = self.Get()) session->SetVolume(volume);
    };
    commands.setRate = [self](double rate) {
        if (MediaSession* session = self.Get()) session->SetRate(rate);
    };
    mpris = std::make_unique<MprisService>(*bus, std::move(commands), CompletionQueue::Current());
    inhibitor = std::make_unique<ScreenSaverInhibitor>(*bus);
    Log::Info("Media controls: on the session bus");
}

void MediaSession::OnUpdate() {
    // Comes before the check for mpris so that the keys work without a bus. The player is looked
    // up afterwards, because a key may just have closed it.
    FollowMediaKeys();
    if (!mpris) return;
    VideoPlayer* player = ForegroundPlayer();
    // Connect makes the inhibitor together with mpris, so the check above covers both.
    inhibitor->SetInhibited(player && player->IsPlaying());
    Announce();
    FollowPosition(player);
}

void MediaSession::FollowMediaKeys() {
    if (Input::GetKeyDown("audio play")) PlayPause();
    if (Input::GetKeyDown("audio stop")) Stop();
    if (Input::GetKeyDown("audio next")) Next();
    if (Input::GetKeyDown("audio prev")) Previous();
}

// Tells the bus what plays when anything it shows changed.
void MediaSession::Announce() {
    const VideoSequence* s = sequence.Get();
    const VideoPlayer* player = s ? s->videoPlayer.Get() : nullptr;
    Seen now;
    now.foreground = ForegroundPlayer() != nullptr;
    // A foreground player exists only when sequence and its video player are set, so player is not
    // null when it is used here.
    now.playing = now.foreground && player->IsPlaying();
    now.index = s ? s->currentIndex : 0;
    now.lesson = s ? s->activeLesson.get() : nullptr;
    now.durationMs = s ? s->duration.count() : 0;
    now.speed = player ? player->PlaybackSpeed() : 1;
    now.volume = s ? s->volume.Percent() : 0;
    now.muted = s && s->volume.Muted();
    // Building the state looks at files on disk, so it is done only after a change and not every
    // frame. The announced flag lets the first state out even if it equals a default Seen.
    if (announced && now == seen) return;
    seen = now;
    announced = true;
    mpris->Update(s ? StateOf(*s, Platform::PersistentDataPath()) : MprisState{});
}

// The position is read by the bus when asked; a jump is signalled as one.
void MediaSession::FollowPosition(VideoPlayer* player) {
    if (!player || !player->IsPrepared()) {
        // A negative value means there is no earlier position to compare with, so the first frame
        // of a newly prepared video is not signalled as a jump.
        lastPosition = -1;
        return;
    }
    const double position = player->GetTime();
    const double now = Time::UnscaledTime();
    mpris->SetPosition(static_cast<std::int64_t>(position * kMicroseconds));
    if (lastPosition >= 0) {
        // Where playing alone would have led: from 10 s, half a second later at double speed, 11 s
        // are expected. A reading of 11.3 is within the tolerance, one of 40 is signalled as a
        // seek. While paused the position should not move, so a seek made then is noticed too.
        const double expected = lastPosition +
                                (player->IsPlaying() ? (now - lastPositionAt) * player->PlaybackSpeed() : 0.0);
        if (std::abs(position - expected) > kSeekedTolerance)
            mpris->Seeked(static_cast<std::int64_t>(position * kMicroseconds));
    }
    lastPosition = position;
    lastPositionAt = now;
}

void MediaSession::PlayPause() {
    if (ForegroundPlayer()) sequence->TogglePause();
}

void MediaSession::Play() {
    // The sequence offers only a toggle, so Play and Pause look at the player first; a repeated
    // Play would otherwise pause the video.
    if (VideoPlayer* player = ForegroundPlayer(); player && !player->IsPlaying()) sequence->TogglePause();
}

void MediaSession::Pause() {
    if (VideoPlayer* player = ForegroundPlayer(); player && player->IsPlaying()) sequence->TogglePause();
}

void MediaSession::Stop() {
    if (ForegroundPlayer()) sequence->ClosePlayer();
}

void MediaSession::Next() {
    if (ForegroundPlayer()) sequence->NextVideo();
}

void MediaSession::Previous() {
    if (ForegroundPlayer()) sequence->PreviousVideo();
}

void MediaSession::SeekBy(double seconds) {
    // The target is kept within the video by SeekTo: 10 seconds back from 3 s lands at 0.
    if (VideoPlayer* player = ForegroundPlayer(); player && player->CanSetTime()) SeekTo(player->GetTime() + seconds);
}

void MediaSession::SeekTo(double seconds) {
    VideoPlayer* player = ForegroundPlayer();
    if (!player || !player->CanSetTime()) return;
    const double length = player->Length();
    player->SetTime(std::clamp(seconds, 0.0, length > 0 ? length : seconds));
}

void MediaSession::SetVolume(double volume) {
    // The bus may ask for more than full volume; 1.5 becomes 1.
    if (ForegroundPlayer()) sequence->SetVolumeStep(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

void MediaSession::SetRate(double rate) {
    if (!ForegroundPlayer()) return;
    // A rate of zero means pause on the bus and is no speed to play at, so the speed set before
    // stays for when playing goes on.
    if (rate <= 0)
        Pause();
    else
        sequence->SetSpeedStep(static_cast<float>(rate));
}

// The inhibitor and the service were built on the bus and must go before it. The inhibition is
// lifted first, while the connection still exists. A second call finds empty pointers and does
// nothing, so OnQuit and OnDestroy can both run.
void MediaSession::Disconnect() {
    if (inhibitor) inhibitor->SetInhibited(false);
    inhibitor.reset();
    mpris.reset();
    bus.reset();
}

void MediaSession::OnQuit() { Disconnect(); }

void MediaSession::OnDestroy() { Disconnect(); }
