/*
 * Carries a lesson from its stored file to the screen: an entry point sets the lesson and number,
 * checks the file and starts the preparation task, which renames the file, prepares the player and
 * begins playback. The flag isPlaying picks the player screen or the menus, so it has to be set
 * before UpdateMenus, which passes it on to cameras, render mode and sound. The player's end event
 * leads to the next number or to closing, and its error event to the failure text.
 */
#include "playback/VideoSequence.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/core/UndoGuard.h"
#include "platform/core/Waits.h"
#include "platform/media/AudioSource.h"
#include "platform/media/VideoPrepareWait.h"
#include "platform/store/Files.h"
#include "platform/ui/EventSystem.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

#include <utility>

namespace {
constexpr const char* kTag = "[VideoPlayer] ";

} // namespace

std::optional<std::string> VideoSequence::VideoPath(int number) const {
    if (!activeLesson) return std::nullopt;
    // The service layer's storage root (its baseURL): the program's persistent data folder.
    return OVRA::StorageLayout::VideoFile(Platform::PersistentDataPath(), activeLesson->safetitle, number);
}

std::string VideoSequence::VideoName(int number) const {
    return (activeLesson ? activeLesson->safetitle : std::string()) + "_" + std::to_string(number) +
           OVRA::StorageLayout::kVideoEnding;
}

// A ".mp4" left behind gets its ".ovra" name back before the file is looked for.
bool VideoSequence::VideoExists(int number) const {
    std::optional<std::string> path = VideoPath(number);
    return path && OVRA::VideoFileNames::Recover(*path);
}

void VideoSequence::RaisePlayMode(bool playing) {
    if (!onChangePlayMode.IsEmpty()) onChangePlayMode.Run(playing);
}

// The lesson and number are replaced even if the file turns out to be missing; in that case the
// menus stay as they are and no play mode event is raised.
void VideoSequence::PlayLesson(std::shared_ptr<OVRA::LessonData> data, int index, bool showPlayer) {
    if (VideoPlayer* player = videoPlayer.Get()) player->Stop();
    activeLesson = std::move(data);
    currentIndex = index;
    if (!VideoExists(index)) {
        isPlaying = false;
        return;
    }
    Log::Info(std::string(kTag) + "Playing: " + *VideoPath(index));
    isPlaying = showPlayer;
    UpdateMenus(false);
    // UpdateMenus may already have started a preparation through UpdateRenderMode; this start
    // stops that one, so only one remains.
    StartPlaybackAfterPrep();
    RaisePlayMode(isPlaying);
}

void VideoSequence::PlayAllFromStart() {
    currentIndex = 1;
    _Play();
}

void VideoSequence::PlayAtIndex(int i) {
    currentIndex = i;
    _Play();
}

// Plays currentIndex without touching menus or cameras, as a move within the list needs no switch
// of screen. Listeners are told only when the file is missing.
void VideoSequence::_Play() {
    isPlaying = false;
    if (!VideoExists(currentIndex)) {
        RaisePlayMode(false);
        return;
    }
    Log::Info(std::string(kTag) + "Playing: " + VideoName(currentIndex));
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->controlledAudioTrackCount = 1;
        player->EnableAudioTrack(0, true);
        player->SetFrame(0);
    }
    StartPlaybackAfterPrep();
    isPlaying = true;
}

void VideoSequence::StartPlaybackAfterPrep() {
    // Stopping comes first so that the old task's guard has put its file name back before the new
    // task looks for a file, which may be the same one.
    if (routine.IsRunning()) StopTask(routine);
    ClearFailure();
    routine = StartTask(PrepairAndPlayRoutine(), "PrepairAndPlayRoutine");
}

Task<> VideoSequence::PrepairAndPlayRoutine() {
    std::optional<std::string> stored = VideoPath(currentIndex);
    VideoPlayer* player = videoPlayer.Get();
    if (player) {
        player->Stop();
        player->SetFrame(0);
        player->controlledAudioTrackCount = 1;
    }
    Log::Info(std::string(kTag) + "Playing: " + VideoName(currentIndex));
    // Recover runs before the rename below, so a name left over from an earlier run is settled
    // first. Leaving here has nothing to undo.
    if (!stored || !OVRA::VideoFileNames::Recover(*stored) || !player) {
        Log::Info(std::string(kTag) + "Failed!");
        ShowFailure("its file is not on the device");
        co_return;
    }
    std::string preparing = OVRA::VideoFileNames::PreparingName(*stored);
    std::string source = preparing;
    if (!Files::MoveNoReplace(*stored, preparing)) source = *stored; // the stored name still plays
    // While the video is prepared its file carries the ".mp4" name; whatever ends the
    // task (the rename back, a stop from outside, a failed preparation) gives it its
    // ".ovra" name back, never over another file.
    UndoGuard name([stored = *stored, preparing] {
        // If the first rename failed, the stored name still exists and this does nothing.
        if (Files::FileExists(preparing) && !Files::Exists(stored)) Files::MoveNoReplace(preparing, stored);
    });
    // The player can go away while the task waits, so the plain pointer is fetched again from this
    // Ref afterwards.
    Ref<VideoPlayer> watched(player);
    // The decoding choice and the url are set before Prepare, which opens the video with them.
    player->hardwareDecoding = HardwareDecodingChoice();
    player->url = source;
    player->Prepare();
    co_await WaitForPrepared(*player);
    player = watched.Get();
    if (!player || !player->IsPrepared()) co_return; // the error event has said why
    player->Play();
    isPlaying = true;
    // Back to its own name at the end of the next frame: one frame after playing began.
    co_await NextFrame();
    co_await EndOfFrame();
    name.Undo();
}

// A missing next file marks the end of the list: with files 1 to 3, going on from 3 closes the
// player.
void VideoSequence::NextVideo() {
    if (VideoExists(currentIndex + 1)) {
        if (VideoPlayer* player = videoPlayer.Get()) player->Stop();
        ++currentIndex;
        _Play();
    } else {
        ClosePlayer();
    }
}

void VideoSequence::PreviousVideo() {
    // Video 1 has none before it, so going back from it closes the player.
    if (currentIndex < 2) {
        ClosePlayer();
        return;
    }
    if (VideoPlayer* player = videoPlayer.Get()) player->Stop();
    --currentIndex;
    _Play();
}

void VideoSequence::EndReached(VideoPlayer& vp) {
    (void)vp;
    // The background video reaches its loop point too; without this test it would move the lesson
    // on behind the menus.
    if (!isPlaying || !videoCanvas || !videoCanvas->ActiveSelf()) return;
    if (isScrubbing && EventSystem::Current()) isScrubbing = false;
    NextVideo();
}

// A player that is neither playing nor prepared is left alone, so pressing play during preparation
// has no effect.
void VideoSequence::TogglePause() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    if (player->IsPlaying())
        player->Pause();
    else if (player->IsPrepared())
        player->Play();
}

// The flag is cleared before UpdateMenus reads it. That call may start the muted background
// playback, so the Stop has to come before it, and listeners hear of the close once the menus are
// back.
void VideoSequence::ClosePlayer() {
    if (VideoPlayer* player = videoPlayer.Get()) player->Stop();
    isPlaying = false;
    UpdateMenus(true);
    RaisePlayMode(false);
}

void VideoSequence::LogPrep(VideoPlayer& vp) {
    (void)vp;
    Log::Info(std::string(kTag) + "Prep completed!");
}

void VideoSequence::LogError(VideoPlayer& vp, const std::string& msg) {
    Log::Info(std::string(kTag) + "Error: " + msg);
    // An error after preparation is only logged, because a picture is already there.
    if (!vp.IsPrepared()) ShowFailure(msg);
}

// A preparation that failed leaves no picture: the player screen says why instead of
// a black screen at 00:00/00:00, and Close is the control the keyboard is on.
void VideoSequence::ShowFailure(const std::string& reason) {
    failure = "This video cannot be played: " + reason;
    if (Text* label = failureLabel.Get()) {
        label->SetText(failure);
        label->Object().SetActive(true);
    }
    // Behind the menus the selection must stay where the learner has it, so Close is selected only
    // while the player screen shows.
    if (!videoCanvas || !videoCanvas->ActiveInHierarchy()) return;
    if (Button* close = closeButton.Get())
        if (EventSystem* events = EventSystem::Current()) events->SetSelectedSceneObject(&close->Object());
}

void VideoSequence::ClearFailure() {
    failure.clear();
    if (Text* label = failureLabel.Get()) label->Object().SetActive(false);
}

void VideoSequence::UpdateMenus(bool showDetailMenu) {
    if (SceneObject* menus = menuCanvas.Get()) {
        menus->SetActive(!isPlaying);
        // Only closing the player asks for this: it swaps the main menu for the lesson's own menu.
        if (showDetailMenu && !isPlaying && lessonMenu && mainMenu) {
            mainMenu->_DisableMenu();
            lessonMenu->_EnableMenu();
        }
    }
    if (SceneObject* screen = videoCanvas.Get()) screen->SetActive(isPlaying);
    // The render mode follows a "Video Camera" only when that camera changes state.
    for (const Ref<Camera>& reference : cameras) {
        Camera* camera = reference.Get();
        if (!camera) continue;
        if (camera->Object().tag == kVideoCameraTag) {
            // The comparison needs the camera's old state, so it has to come before SetEnabled; a
            // repeated call with the same flag then does not restart the background video.
            if (camera->IsEnabled() != isPlaying) UpdateRenderMode();
            camera->SetEnabled(isPlaying);
        } else {
            camera->SetEnabled(!isPlaying);
        }
    }
}

// In the foreground the picture goes to the camera with direct sound and no loop, so the end event
// can lead to the next video. In the background it goes to the render texture, muted and looping.
void VideoSequence::UpdateRenderMode() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    player->renderMode = isPlaying ? VideoRenderMode::CameraNearPlane : VideoRenderMode::RenderTexture;
    if (player->CanSetSkipOnDrop()) player->skipOnDrop = true;
    player->audioOutputMode = isPlaying ? VideoAudioOutputMode::Direct : VideoAudioOutputMode::None;
    if (isPlaying) {
        player->SetDirectAudioMute(0, false);
        player->isLooping = false;
    } else {
        player->SetDirectAudioMute(0, true);
        player->isLooping = true;
        // Only the background is started from here; for the foreground PlayLesson starts the
        // preparation itself.
        StartPlaybackAfterPrep();
    }
}

void VideoSequence::OnCreate() {
    // The bindings below read this Ref, so it is filled first.
    videoPlayer = GetComponent<VideoPlayer>();
    if (Slider* slider = timeSlider.Get()) {
        slider->minValue = 0;
        slider->maxValue = 1;
    }
    BindPlayer();
    BindButtons();
    BindVolumeControls();
}

void VideoSequence::BindPlayer() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) {
        Log::Warning(std::string(kTag) + "No video player on " + Object().name);
        return;
    }
    // Playback is begun by this component's tasks, not by the player waking up.
    player->playOnAwake = false;
    player->SetFrame(0);
    player->prepareCompleted += [this](VideoPlayer& vp) { LogPrep(vp); };
    player->loopPointReached += [this](VideoPlayer& vp) { EndReached(vp); };
    player->errorReceived += [this](VideoPlayer& vp, const std::string& msg) { LogError(vp, msg); };
    player->controlledAudioTrackCount = 1;
    AudioSource* source = GetComponent<AudioSource>();
    // An audio source already on the object is reused, and one is added only when there is none.
    if (!source) source = &Object().AddComponent<AudioSource>();
    player->SetTargetAudioSource(0, source);
}

void VideoSequence::BindButtons() {
    if (Button* button = closeButton.Get()) button->onClick += [this] { ClosePlayer(); };
    if (Button* button = playButton.Get()) button->onClick += [this] { TogglePause(); };
    if (Button* button = nextButton.Get()) button->onClick += [this] { NextVideo(); };
    if (Button* button = previousButton.Get()) button->onClick += [this] { PreviousVideo(); };
}

void VideoSequence::OnStart() { StartTask(FirstActivationRoutine(), "VideoSequence first activation"); }

Task<> VideoSequence::FirstActivationRoutine() {
    // The cameras are gathered once, at the start; UpdateMenus does not switch a camera created
    // later unless it is added to the list.
    cameras.clear();
    for (Camera* camera : GetScene().FindAll<Camera>()) cameras.emplace_back(camera);
    co_await EndOfFrame();
    rt = RenderTexture::Create(kRenderTextureSize, kRenderTextureSize, 0);
    rt->name = "Video render texture";
    if (renderMaterial) renderMaterial->SetMainTexture(rt);
    // The same texture is the player's target and the material's picture, which is how the
    // background video reaches the scene.
    if (VideoPlayer* player = videoPlayer.Get()) player->targetTexture = rt;
    co_await EndOfFrame();
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->skipOnDrop = true;
        player->Play();
    }
}

// Runs on both quit and destruction, so it has to bear a second call: the task is stopped only if
// it still runs, and the fallback texture is simply set again.
void VideoSequence::RestoreFallback() {
    if (routine.IsRunning()) StopTask(routine); // gives a file being prepared its name back
    if (VideoPlayer* player = videoPlayer.Get()) player->Stop();
    if (renderMaterial) renderMaterial->SetMainTexture(fallback);
}

// Navigation held off for hidden controls is given back here, since a disabled component no longer
// runs the step that would do it.
void VideoSequence::OnDisable() { ReleaseNavigation(); }

void VideoSequence::OnDestroy() {
    ReleaseNavigation();
    RestoreFallback();
}

void VideoSequence::OnQuit() { RestoreFallback(); }
