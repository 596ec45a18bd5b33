// Plays the lesson videos of one downloaded course one after another, in the
// foreground (the player screen, sound, no loop; the next number follows at the
// end, the player closes after the last) or the background (the menus shown, the
// video muted and looping into `rt`, which `renderMaterial` shows). Its per-frame
// step drives the transport controls: auto-hide, icon, time label and slider,
// keyboard and game-pad seeking.
// Rules:
// - The play list is implicit: video n is the course's video file n; the next one
//   is n + 1 while that file exists. Paths come only from StorageLayout.
// - The decoder opens a video under its ".mp4" name: the preparation task renames
//   the file there and back one frame after playback begins. Both renames never
//   replace a file, and a ".mp4" left by a stop or a crash gets its ".ovra" name back
//   before the player looks for the file again (VideoFileNames).
// - At most one preparation task runs (`routine`); starting one stops the last.
// - A video whose frame rate or frame count is 0 takes its length from the
//   container; without one the label shows 00:00/00:00 and the slider stays at 0.
// - In the foreground `[` and `]` step the speed between 0.5x and 3x, M mutes and
//   unmutes, F toggles full screen (through `toggleFullScreen`), 9 and 0 and the
//   wheel set the volume in 5 % steps (kept in the preference store), the arrows
//   seek while the controls have faded (the focus moves only while they show),
//   End goes to the last 5 s, `,` and `.` step a frame while paused; each change
//   says itself in the note for a moment. An open overlay (the key help) takes them.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TaskHandle.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "playback/PlayerVolume.h"
#include "service/LessonData.h"
#include "settings/AppSettings.h"
#include "support/MenuEventHandler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VideoSequence : public Component {
public:
    using OnChangePlayMode = CallbackList<bool>;
    using TimeSpan = std::chrono::milliseconds;

    static constexpr const char* kVideoCameraTag = "Video Camera";
    static constexpr int kRenderTextureSize = 512;

    Ref<VideoPlayer> videoPlayer;
    std::int32_t currentIndex = 1;
    std::shared_ptr<OVRA::LessonData> activeLesson;
    std::shared_ptr<RenderTexture> rt;
    std::shared_ptr<Material> renderMaterial;
    std::shared_ptr<Texture> fallback;
    Ref<SceneObject> videoCanvas;
    Ref<CanvasGroup> videoUIGroup;
    Ref<SceneObject> menuCanvas;
    Ref<MenuEventHandler> mainMenu;
    Ref<MenuEventHandler> lessonMenu;
    Ref<Button> closeButton;
    Ref<Button> playButton;
    Ref<UiImage> playButtonIcon;
    Ref<Button> previousButton;
    Ref<Button> nextButton;
    Ref<Text> timeLabel;
    Ref<Slider> timeSlider;
    std::shared_ptr<Sprite> playSprite;
    std::shared_ptr<Sprite> pauseSprite;
    std::vector<Ref<Camera>> cameras;
    TimeSpan current{0};
    TimeSpan duration{0};
    bool hideFlag = false;
    bool isClicked = false;
    bool isScrubbing = false;
    bool isPlaying = false;
    float lastInputTime = 0;
    std::shared_ptr<Texture> defaultTexture;
    OnChangePlayMode onChangePlayMode;
    TaskHandle routine;
    bool lastResumeState = false;

    // Beyond the controls of the player screen: the speed steps of `[` and `]` (the
    // auxiliary axis at rest returns to the chosen step, 1x unless one was chosen),
    // the on-screen note that shows the speed for a moment, and the full-screen
    // switch the app hands in (none headless).
    static constexpr float kSpeedSteps[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f};
    static constexpr double kSpeedNoteSeconds = 1.5;
    static constexpr double kArrowSeekSeconds = 5;
    static constexpr double kLongArrowSeekSeconds = 30;
    static constexpr double kEndSeekSeconds = 5;
    // The note ("Speed 1.5x", "Volume 65 %", "Muted", "+5 s"): its text, and the panel
    // shown with it (the label's own object when none is set).
    Ref<Text> speedLabel;
    Ref<SceneObject> notePanel;
    // Says why the video could not be prepared ("This video cannot be played: ...");
    // shown on the player screen with its controls kept up and Close selected.
    Ref<Text> failureLabel;
    std::string failure; // empty while nothing failed
    std::function<void()> toggleFullScreen;
    // The volume control of the transport bar, the mute button and its icon.
    Ref<Slider> volumeSlider;
    Ref<Button> muteButton;
    Ref<UiImage> muteIcon;
    std::shared_ptr<Sprite> soundSprite;
    std::shared_ptr<Sprite> mutedSprite;
    PlayerVolume volume;
    // The settings record whose "Hardware decoding" each video starts with (Auto
    // when there is none).
    Ref<AppSettings> settings;

    // Offered to other components.
    void PlayLesson(std::shared_ptr<OVRA::LessonData> data, int index, bool showPlayer);
    // The volume and the speed as the desktop's media controls set them: the volume
    // to the nearest 5 % step (above 0 it unmutes), the speed to the nearest of
    // kSpeedSteps; kept and noted on screen as the keys do.
    void SetVolumeStep(float gain);
    void SetSpeedStep(float speed);
    float ChosenSpeed() const { return chosenSpeed; }
    void PlayAllFromStart();
    void PlayAtIndex(int i);

    // Bound to the controls.
    void NextVideo();
    void PreviousVideo();
    void TogglePause();
    void ClosePlayer();
    void _Hide();
    void _SetPlayback();
    void _BeginScrubbing();
    void _UpdateScrubbing() {}
    void _EndScrubbing();
    void _SetUpdateSelected() {}

    // Player events.
    void EndReached(VideoPlayer& vp);
    void LogPrep(VideoPlayer& vp);
    void LogError(VideoPlayer& vp, const std::string& msg);

    void UpdateMenus(bool showDetailMenu);
    void UpdateRenderMode();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnQuit() override;

    // The video file n of the active course, or nothing for a name that cannot be a path.
    std::optional<std::string> VideoPath(int number) const;

    // Pure parts of the per-frame step, for tests.
    // The length of a prepared video: frame count / frame rate in single precision,
    // else the container's length, else 0; to the nearest millisecond.
    static TimeSpan VideoDuration(std::uint64_t frameCount, float frameRate, double containerSeconds);
    // "03:07/12:40" under an hour; "0:03:07/1:02:05" when the length is an hour or more.
    static std::string TimeLabelText(TimeSpan elapsed, TimeSpan total);
    // The alpha of the controls e seconds after the last input.
    static float ControlsAlpha(float secondsSinceInput);

private:
    void _Play();
    void StartPlaybackAfterPrep();
    Task<> PrepairAndPlayRoutine();
    Task<> FirstActivationRoutine();
    bool VideoExists(int number) const;
    std::string VideoName(int number) const;
    void RaisePlayMode(bool playing);
    void ShowFailure(const std::string& reason);
    void ClearFailure();
    void BindPlayer();
    void BindButtons();
    void RestoreFallback();

    // Per-frame step, by its steps.
    void TrackActivity();
    void ShowIcon();
    void FadeControls();
    void FollowPosition();
    void SeekByInput(VideoPlayer& player);
    void ShowPosition(VideoPlayer& player);
    void ShowBackgroundPicture();
    void HandleExtraKeys();
    void StepSpeed(int direction);
    void ShowNote(const std::string& text);
    void ShowNotes();

    // The learner's keys, volume and seeks (VideoSequenceKeys.cpp).
    void BindVolumeControls();
    void ApplyVolume();
    void ChangeVolume(int direction);
    void ToggleMute();
    void SetVolumeFromSlider(float value);
    void HandleVolumeInput();
    void HandleSeekKeys(VideoPlayer& player);
    void SeekBy(VideoPlayer& player, double seconds);
    void StepFrame(VideoPlayer& player, int direction);
    void FollowTimeSliderStep();
    void FollowShift();
    VideoHardwareDecoding HardwareDecodingChoice() const;
    bool SeeksWhileHidden() const;
    void HoldNavigationWhileHidden();
    void ReleaseNavigation();
    bool ControlsHidden() const;
    bool InForeground() const;

    float chosenSpeed = 1; // the speed of [ and ], the axis's rest
    double speedNoteUntil = -1;
    bool hiddenAtFrameStart = false;    // the controls had faded out before this frame's input
    bool hiddenAsShiftWentDown = false; // ... before the Shift held now went down
    bool navigationHeld = false;        // this component turned the event system's navigation off
};
