// The per-frame step of VideoSequence and the callbacks of its controls.
#include "playback/VideoSequence.h"

#include "platform/core/Numeric.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/ModalOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {
// Readings strictly between -0.01 and 0.01 count as no movement, so the small drift of an
// untouched stick does not keep the controls on screen.
constexpr float kAxisRest = 0.01f;

bool AxisMoved(const char* name) {
    float value = Input::GetAxis(name);
    return value >= kAxisRest || value <= -kAxisRest;
}

double Seconds(VideoSequence::TimeSpan span) { return static_cast<double>(span.count()) / 1000.0; }
} // namespace

// The frame count over the rate wins when both are usable, then the container's length, else the
// result is zero: 300 frames at 25 per second give 12000 ms. WatchTracker calls this too, so both
// work with the same length.
VideoSequence::TimeSpan VideoSequence::VideoDuration(std::uint64_t frameCount, float frameRate,
                                                     double containerSeconds) {
    double seconds = 0;
    if (frameCount > 0 && frameRate > 0 && std::isfinite(frameRate))
        seconds = static_cast<float>(frameCount) / frameRate; // single precision, as the count and rate come
    else if (containerSeconds > 0 && std::isfinite(containerSeconds))
        seconds = containerSeconds;
    return TimeSpan(std::llround(seconds * 1000.0));
}

// The total alone picks the format of both halves, so the label does not change shape as playback
// passes an hour. 65 s reads "01:05/10:00" in a ten-minute video and "0:01:05/1:00:00" in an
// hour-long one. Negative spans show as zero.
std::string VideoSequence::TimeLabelText(TimeSpan elapsed, TimeSpan total) {
    auto parts = [](TimeSpan span, bool hours) {
        long long seconds = std::max<long long>(0, span.count()) / 1000;
        char text[32];
        if (hours)
            std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        else
            std::snprintf(text, sizeof(text), "%02lld:%02lld", seconds / 60 % 60, seconds % 60);
        return std::string(text);
    };
    bool hours = total >= std::chrono::hours(1);
    return parts(elapsed, hours) + "/" + parts(total, hours);
}

// Fully opaque for the first second without input, then a linear fade that ends at two seconds: at
// 1.5 s the inner clamp gives 0.75 and the alpha is 2 - 1.5 = 0.5.
float VideoSequence::ControlsAlpha(float secondsSinceInput) {
    return std::clamp(2.0f - 2.0f * std::clamp(secondsSinceInput * 0.5f, 0.0f, 1.0f), 0.0f, 1.0f);
}

void VideoSequence::OnUpdate() {
    // Must be read before TrackActivity and FadeControls: a key pressed in this frame brings the
    // controls back, and HandleSeekKeys still has to know that they were hidden when it arrived.
    hiddenAtFrameStart = ControlsHidden();
    TrackActivity();
    ShowIcon();
    FadeControls();
    FollowPosition();
    if (Input::GetKeyDown("space")) TogglePause();
    HandleExtraKeys();
    ShowBackgroundPicture();
    // Runs after FadeControls so that it judges by the visibility set in this frame.
    HoldNavigationWhileHidden();
}

void VideoSequence::TrackActivity() {
    // A request from _Hide skips the activity check for one update, so the input that came with it
    // does not restart the fade. The time of the last input stays as it was.
    if (hideFlag) {
        hideFlag = false;
        return;
    }
    bool active = Input::AnyKey() || Input::TouchCount() > 0 || Input::GetMouseButtonDown(0) ||
                  !ApproximatelyEqual(Input::GetAxis("Mouse X"), 0.0f) || AxisMoved("Horizontal") ||
                  AxisMoved("AuxHorizontal");
    if (active) lastInputTime = static_cast<float>(Time::FrameTime());
}

void VideoSequence::ShowIcon() {
    UiImage* icon = playButtonIcon.Get();
    if (!icon) return;
    VideoPlayer* player = videoPlayer.Get();
    icon->SetSprite(player && player->IsPlaying() ? pauseSprite : playSprite);
}

void VideoSequence::FadeControls() {
    CanvasGroup* group = videoUIGroup.Get();
    if (!group) return;
    // After a failed preparation the controls stay: Close is the way out.
    float alpha = failure.empty() ? ControlsAlpha(static_cast<float>(Time::FrameTime()) - lastInputTime) : 1.0f;
    group->alpha = alpha;
    // ControlsHidden reads this active state, not the alpha, so the arrow seeks and the navigation
    // hold depend on it.
    group->Object().SetActive(!ApproximatelyEqual(alpha, 0.0f));
}

void VideoSequence::FollowPosition() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player || !player->CanSetTime() || !player->IsPrepared()) return;
    // Refreshed before any seek, because the slider's value is a fraction of it: 0.25 of a 120 s
    // video is 30 s.
    duration = VideoDuration(player->FrameCount(), player->FrameRate(), player->Length());
    Slider* slider = timeSlider.Get();
    // A click seeks once and clears its flag, while scrubbing seeks on every update until
    // _EndScrubbing. Both return before ShowPosition, which would otherwise pull the slider back
    // to the playback position under the learner's hand.
    if (isClicked) {
        if (slider) player->SetTime(Seconds(duration) * slider->Value());
        isClicked = false;
        return;
    }
    if (isScrubbing) {
        if (slider) player->SetTime(Seconds(duration) * slider->Value());
        return;
    }
    SeekByInput(*player);
    ShowPosition(*player);
}

// Triggers jump ten seconds; the auxiliary axis plays faster to the right and, to
// the left, pauses and steps back, resuming when it comes to rest.
void VideoSequence::SeekByInput(VideoPlayer& player) {
    float time = static_cast<float>(player.GetTime());
    float total = static_cast<float>(Seconds(duration));
    float aux = Input::GetAxis("AuxHorizontal");
    // One branch runs per update, so a trigger press takes precedence over the axis. Both jumps
    // stay within the video: back from 4 s lands on 0.
    if (Input::GetButtonDown("LeftTrigger")) {
        player.SetTime(std::max(0.0f, time - 10.0f));
        ShowNote("-10 s");
    } else if (Input::GetButtonDown("RightTrigger")) {
        player.SetTime(std::min(total, time + 10.0f));
        ShowNote("+10 s");
    } else if (aux > kAxisRest) {
        // The axis overrides the chosen speed while it is held: 0.75 plays at 1.5x, full
        // deflection at 2x.
        player.SetPlaybackSpeed(2.0f * aux);
    } else if (aux >= -kAxisRest) {
        // At rest the speed is the one chosen with [ and ] (1 unless changed).
        player.SetPlaybackSpeed(chosenSpeed);
        // The branch for the left sets lastResumeState only when it stops a playing video, so one
        // that was already paused is not started by the axis coming to rest.
        if (lastResumeState && !player.IsPlaying()) {
            player.Play();
            lastResumeState = false;
        }
    } else if (player.IsPlaying()) {
        player.Pause();
        lastResumeState = true;
    } else if (player.CanSetTime()) {
        // Reached from the update after the pause on. Each update steps back by twice the
        // deflection in seconds: -0.5 at 60 s goes to 59 s.
        player.SetTime(std::clamp(time + 2.0f * aux, 0.0f, total));
    }
}

void VideoSequence::ShowPosition(VideoPlayer& player) {
    current = TimeSpan(std::llround(player.GetTime() * 1000.0));
    // Set without notifying, so following the playback does not run the slider's change callbacks.
    // An unknown duration puts it at 0 instead of dividing by zero.
    if (Slider* slider = timeSlider.Get())
        slider->SetValueWithoutNotify(
            duration.count() > 0 ? static_cast<float>(double(current.count()) / double(duration.count())) : 0.0f);
    if (Text* label = timeLabel.Get()) label->SetText(TimeLabelText(current, duration));
}

void VideoSequence::ShowBackgroundPicture() {
    if (!renderMaterial) return;
    VideoPlayer* player = videoPlayer.Get();
    bool idle = player && player->renderMode == VideoRenderMode::RenderTexture && !player->IsPlaying();
    renderMaterial->SetMainTexture(idle ? fallback : std::static_pointer_cast<Texture>(rt));
}

// Only in the foreground presentation, and not while an overlay has the keys.
void VideoSequence::HandleExtraKeys() {
    // Comes before the early return, so a note still expires when an overlay opens or the player
    // leaves the foreground.
    ShowNotes();
    VideoPlayer* player = videoPlayer.Get();
    if (!player || !InForeground() || ModalOverlay::IsOpen()) return;
    if (Input::GetKeyDown("[")) StepSpeed(-1);
    if (Input::GetKeyDown("]")) StepSpeed(+1);
    if (Input::GetKeyDown("m")) ToggleMute();
    if (Input::GetKeyDown("f") && toggleFullScreen) toggleFullScreen();
    HandleVolumeInput();
    HandleSeekKeys(*player);
}

// Finds the first step not below the chosen speed, then moves at most one place; this relies on
// kSpeedSteps ascending. The 0.001 margin absorbs float rounding. At either end the speed stays
// and the note still shows, and direction 0 just applies the current step again.
void VideoSequence::StepSpeed(int direction) {
    const float* steps = std::begin(kSpeedSteps);
    const std::size_t count = std::size(kSpeedSteps);
    std::size_t at = 0;
    while (at + 1 < count && steps[at] < chosenSpeed - 0.001f) ++at;
    if (direction < 0 && at > 0) --at;
    // If the chosen speed lies between two steps, the search has already stopped at the higher
    // one, so moving on again would skip a step.
    if (direction > 0 && at + 1 < count && steps[at] <= chosenSpeed + 0.001f) ++at;
    chosenSpeed = steps[at];
    if (VideoPlayer* player = videoPlayer.Get()) player->SetPlaybackSpeed(chosenSpeed);
    char text[32];
    std::snprintf(text, sizeof(text), "Speed %gx", static_cast<double>(chosenSpeed));
    ShowNote(text);
}

// Takes the nearest step, the earlier one on a tie. NaN is turned away first because its
// comparisons are all false and would make the choice meaningless.
void VideoSequence::SetSpeedStep(float speed) {
    if (!std::isfinite(speed)) return;
    const float* nearest = std::min_element(std::begin(kSpeedSteps), std::end(kSpeedSteps), [speed](float a, float b) {
        return std::abs(a - speed) < std::abs(b - speed);
    });
    chosenSpeed = *nearest;
    StepSpeed(0);
}

// The note shows for kSpeedNoteSeconds after its last change.
void VideoSequence::ShowNote(const std::string& text) {
    if (Text* note = speedLabel.Get()) note->SetText(text);
    speedNoteUntil = Time::UnscaledTime() + kSpeedNoteSeconds;
    ShowNotes();
}

void VideoSequence::ShowNotes() {
    SceneObject* panel = notePanel.Get();
    if (!panel && speedLabel) panel = &speedLabel->Object();
    // A negative deadline means that no note is due.
    if (panel) panel->SetActive(speedNoteUntil >= 0 && Time::UnscaledTime() < speedNoteUntil);
}

// Works only while the controls are fully opaque; during the fade the call changes nothing.
void VideoSequence::_Hide() {
    if (CanvasGroup* group = videoUIGroup.Get(); group && ApproximatelyEqual(group->alpha, 1.0f)) hideFlag = true;
}

// Leaves the seek to FollowPosition. Called before _EndScrubbing it does nothing, as scrubbing
// already seeks; called after it, it seeks once more to the slider's value.
void VideoSequence::_SetPlayback() {
    if (!isScrubbing) isClicked = true;
}

void VideoSequence::_BeginScrubbing() { isScrubbing = true; }

void VideoSequence::_EndScrubbing() { isScrubbing = false; }
