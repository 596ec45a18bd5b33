// The video player of the main scene: the VideoSequence with its VideoPlayer, the
// player screen (a canvas of its own over the video: close at top-left, the
// transport bar along the bottom with play/pause, previous, next, the time label and
// the slider, the mute button and the volume slider, and the note), the camera tagged "Video Camera" that the video
// fills in the foreground, and the material of the 3D background's video surfaces that shows the
// video's render texture behind the menus. The service layer's start-up pick and the
// details menu play through it. Script names: "ClosePlayerButton", "PlayButton",
// "PreviousButton", "NextButton", "TimeSlider", "MuteButton", "VolumeSlider".
#pragma once

#include "platform/core/Ref.h"
#include "playback/VideoSequence.h"

#include <functional>

class Scene;
class ScreenKit;
class Slider;
class Text;
class UiImage;
struct LibraryScreens;
struct RectLayout;
namespace OVRA {
class OVRA_ServiceLayer;
}

struct PlayerScreen {
    Ref<VideoSequence> sequence;
    Ref<VideoPlayer> player;
    // The column of notes over the top of the video: the player's note, then the
    // resume note.
    Ref<SceneObject> notices;

    // `menus` is the menu canvas's object; `toggleFullScreen` is the window's switch
    // (empty headless).
    static PlayerScreen Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer, LibraryScreens& screens,
                              std::function<void()> toggleFullScreen);

private:
    static SceneObject& BuildVideoCamera(Scene& scene);
    static std::shared_ptr<Material> BuildBackgroundSurface(Scene& scene);
    static SceneObject& BuildCanvas(Scene& scene, VideoSequence& sequence, PlayerScreen& built);
    static void BuildTransportBar(Scene& scene, SceneObject& controls, VideoSequence& sequence);
    static void BuildTimeSlider(ScreenKit& kit, SceneObject& column, VideoSequence& sequence);
    static Slider& SliderTrack(ScreenKit& kit, SceneObject& parent, const std::string& name, const RectLayout& where);
    static void BuildVolume(Scene& scene, SceneObject& row, VideoSequence& sequence);
    static SceneObject& BuildNote(Scene& scene, SceneObject& root, VideoSequence& sequence);
    static Text& NoticePanel(ScreenKit& kit, UiImage& panel, int textSize);
    static void Wire(VideoSequence& sequence, OVRA::OVRA_ServiceLayer& serviceLayer, LibraryScreens& screens);
    static void BuildWatching(Scene& scene, VideoSequence& sequence, LibraryScreens& screens, SceneObject* notices);
};
