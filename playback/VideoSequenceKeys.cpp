// The learner's keys of the foreground player beside those of the controls: volume
// (9 and 0, the wheel, the volume slider and the mute button), seeks with the arrows
// while the controls have faded and on the focused time slider, the last seconds
// (End), single frames while paused (, and .), and the event system's navigation held
// back while the controls are hidden, so an arrow that seeks does not also move the
// focus.
#include "playback/VideoSequence.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/media/AudioSource.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ModalOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr float kAxisRest = 0.01f;

bool ShiftHeld() { return Input::GetKey("left shift") || Input::GetKey("right shift"); }

bool ArrowsHeld() {
    return std::abs(Input::GetAxis("Horizontal")) >= kAxisRest || std::abs(Input::GetAxis("Vertical")) >= kAxisRest;
}

// "+5 s", "-30 s".
std::string SeekNote(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s%g s", seconds < 0 ? "-" : "+", std::abs(seconds));
    return text;
}
} // namespace

VideoHardwareDecoding VideoSequence::HardwareDecodingChoice() const {
    int choice = 0;
    if (const AppSettings* record = settings.Get()) record->GetOptionSetting(eSettingsType::HardwareDecoding, choice);
    return choice == 1 ? VideoHardwareDecoding::Off : VideoHardwareDecoding::Auto;
}

bool VideoSequence::InForeground() const { return isPlaying && videoCanvas && videoCanvas->ActiveSelf(); }

bool VideoSequence::ControlsHidden() const {
    const CanvasGroup* group = videoUIGroup.Get();
    return group && !group->Object().ActiveSelf();
}

void VideoSequence::BindVolumeControls() {
    volume.Load();
    if (Slider* slider = volumeSlider.Get()) {
        slider->minValue = 0;
        slider->maxValue = 1;
        slider->moveStep = static_cast<float>(PlayerVolume::kStep) / 100.0f;
        slider->onValueChanged += [this](float value) { SetVolumeFromSlider(value); };
    }
    if (Button* button = muteButton.Get()) button->onClick += [this] { ToggleMute(); };
    ApplyVolume();
}

// The foreground sound goes through the player's audio source, which the video
// player honours on its direct output; the slider and the icon show the same.
void VideoSequence::ApplyVolume() {
    if (AudioSource* source = GetComponent<AudioSource>()) {
        source->volume = volume.Gain();
        source->mute = volume.Muted();
    }
    if (Slider* slider = volumeSlider.Get()) slider->SetValueWithoutNotify(volume.Gain());
    if (UiImage* icon = muteIcon.Get())
        icon->SetSprite(volume.Muted() || volume.Percent() == 0 ? mutedSprite : soundSprite);
}

void VideoSequence::ChangeVolume(int direction) {
    volume.Step(direction);
    volume.Store();
    ApplyVolume();
    ShowNote(volume.NoteText());
}

void VideoSequence::ToggleMute() {
    volume.ToggleMute();
    volume.Store();
    ApplyVolume();
    ShowNote(volume.NoteText());
}

// A slider moved by the learner unmutes, as the volume it shows is what they want.
void VideoSequence::SetVolumeFromSlider(float value) {
    volume.SetGain(value);
    volume.SetMuted(false);
    volume.Store();
    ApplyVolume();
    ShowNote(volume.NoteText());
}

void VideoSequence::SetVolumeStep(float gain) {
    if (!std::isfinite(gain)) return;
    volume.SetStepped(gain);
    if (gain > 0) volume.SetMuted(false);
    volume.Store();
    ApplyVolume();
    ShowNote(volume.NoteText());
}

void VideoSequence::HandleVolumeInput() {
    if (Input::GetKeyDown("9")) ChangeVolume(-1);
    if (Input::GetKeyDown("0")) ChangeVolume(+1);
    const float wheel = Input::MouseScrollDelta().y;
    if (wheel > 0) ChangeVolume(+1);
    if (wheel < 0) ChangeVolume(-1);
}

void VideoSequence::HandleSeekKeys(VideoPlayer& player) {
    FollowShift();
    FollowTimeSliderStep();
    if (!player.IsPrepared()) return;
    const bool left = Input::GetKeyDown("left") || Input::GetControllerButtonDown(ControllerButton::DPadLeft);
    const bool right = Input::GetKeyDown("right") || Input::GetControllerButtonDown(ControllerButton::DPadRight);
    const double step = ShiftHeld() ? kLongArrowSeekSeconds : kArrowSeekSeconds;
    EventSystem* events = EventSystem::Current();
    Slider* slider = timeSlider.Get();
    const bool onSlider = events && slider && events->CurrentSelectedSceneObject() == &slider->Object();
    if ((left || right) && SeeksWhileHidden()) {
        SeekBy(player, right ? step : -step);
        // The next arrows, with the controls shown, go on seeking from the slider.
        if (events && slider) events->SetSelectedSceneObject(&slider->Object());
    } else if ((left || right) && onSlider) {
        SeekBy(player, right ? step : -step); // the slider's own move shows the same place
    }
    if (Input::GetKeyDown("home")) player.SetTime(0);
    if (Input::GetKeyDown("end")) {
        double total = static_cast<double>(duration.count()) / 1000.0;
        player.SetTime(std::max(0.0, total - kEndSeekSeconds));
    }
    if (Input::GetKeyDown(",")) StepFrame(player, -1);
    if (Input::GetKeyDown(".")) StepFrame(player, +1);
}

// Shift shows the controls as any key does; an arrow that comes with it still seeks
// when the controls were hidden as Shift went down.
bool VideoSequence::SeeksWhileHidden() const { return hiddenAtFrameStart || (ShiftHeld() && hiddenAsShiftWentDown); }

void VideoSequence::FollowShift() {
    if (!ShiftHeld())
        hiddenAsShiftWentDown = false;
    else if (Input::GetKeyDown("left shift") || Input::GetKeyDown("right shift"))
        hiddenAsShiftWentDown = hiddenAtFrameStart;
}

void VideoSequence::SeekBy(VideoPlayer& player, double seconds) {
    double total = static_cast<double>(duration.count()) / 1000.0;
    player.SetTime(std::clamp(player.GetTime() + seconds, 0.0, std::max(0.0, total)));
    ShowNote(SeekNote(seconds));
}

// One picture on or back, only while paused (playing, the clock moves on anyway).
void VideoSequence::StepFrame(VideoPlayer& player, int direction) {
    if (player.IsPlaying()) return;
    const std::int64_t last = player.FrameCount() > 0 ? static_cast<std::int64_t>(player.FrameCount()) - 1 : 0;
    player.SetFrame(std::clamp<std::int64_t>(player.GetFrame() + direction, 0, last));
}

// One move of the focused time slider is 5 s of the video (30 s with Shift).
void VideoSequence::FollowTimeSliderStep() {
    Slider* slider = timeSlider.Get();
    if (!slider) return;
    const double total = static_cast<double>(duration.count()) / 1000.0;
    const double step = ShiftHeld() ? kLongArrowSeekSeconds : kArrowSeekSeconds;
    slider->moveStep = total > 0 ? static_cast<float>(step / total) : 0.0f;
}

// While the foreground's controls are hidden the event system does not navigate, and
// after an arrow seeked it waits until the arrows are let go.
void VideoSequence::HoldNavigationWhileHidden() {
    if (ModalOverlay::IsOpen()) return; // the overlay has the navigation
    EventSystem* events = EventSystem::Current();
    if (!events) return;
    const bool hold = InForeground() && (ControlsHidden() || (navigationHeld && ArrowsHeld()));
    if (hold && !navigationHeld) {
        events->sendNavigationEvents = false;
        navigationHeld = true;
    } else if (!hold && navigationHeld) {
        ReleaseNavigation();
    }
}

void VideoSequence::ReleaseNavigation() {
    if (!navigationHeld) return;
    navigationHeld = false;
    if (EventSystem* events = EventSystem::Current()) events->sendNavigationEvents = true;
}
