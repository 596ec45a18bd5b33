#include "app/PlayerScreen.h"

#include "app/LibraryScreens.h"
#include "app/ScreenKit.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "playback/LessonTitleLine.h"
#include "playback/WatchTracker.h"
#include "service/OVRA_ServiceLayer.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"

#include <cmath>

namespace {
// Side of the square icons in pixels. The shapes are described in fractions of it, so another size
// keeps their proportions.
constexpr int kIconSize = 48;

// The play and pause pictures, white on clear, drawn once.
std::shared_ptr<Sprite> Icon(bool pause) {
    Image image;
    image.width = image.height = kIconSize;
    // Starts fully transparent, 48 x 48 x 4 = 9216 bytes of zero, so the loop writes only the
    // pixels inside the shape.
    image.pixels.assign(std::size_t(kIconSize) * kIconSize * 4, 0);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            // Sampled at pixel centres: column 0 gives 0.5 / 48 = 0.0104 and column 47 gives
            // 0.9896, which keeps the shapes even about the middle.
            float u = (x + 0.5f) / kIconSize, v = (y + 0.5f) / kIconSize;
            // Pause is two upright bars, which fall on columns 12 to 19 and 28 to 35, rows 10 to
            // 37. Play is a triangle pointing right: its half height is 0.3 at u = 0.3, 0.15 at u
            // = 0.54 and runs out at u = 0.78.
            bool inside = pause ? (v > 0.2f && v < 0.8f && ((u > 0.25f && u < 0.42f) || (u > 0.58f && u < 0.75f)))
                                : (u > 0.3f && u < 0.78f && std::abs(v - 0.5f) < 0.3f * (0.78f - u) / 0.48f);
            if (!inside) continue;
            // Rows follow one another with four bytes a pixel, so column 12 of row 10 starts at
            // (10 x 48 + 12) x 4 = 1968.
            std::uint8_t* p = &image.pixels[(std::size_t(y) * kIconSize + std::size_t(x)) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    auto texture = Texture::FromImage(std::move(image));
    texture->name = pause ? "Pause icon" : "Play icon";
    return Sprite::FromTexture(texture, texture->name);
}

// The speaker of the mute button: a box and a cone, with two waves when the sound is
// on and a cross when it is off.
std::shared_ptr<Sprite> SpeakerIcon(bool muted) {
    Image image;
    image.width = image.height = kIconSize;
    image.pixels.assign(std::size_t(kIconSize) * kIconSize * 4, 0);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            float u = (x + 0.5f) / kIconSize, v = (y + 0.5f) / kIconSize, dv = std::abs(v - 0.5f);
            bool box = u > 0.14f && u < 0.3f && dv < 0.12f;
            bool cone = u >= 0.3f && u < 0.52f && dv < 0.12f + (u - 0.3f) * 1.2f;
            bool inside = box || cone;
            if (muted) {
                float a = u - 0.6f, b = v - 0.34f;
                inside = inside || (a > 0 && a < 0.3f && b > 0 && b < 0.32f &&
                                    (std::abs(a * 1.07f - b) < 0.045f || std::abs(0.32f - a * 1.07f - b) < 0.045f));
            } else {
                float r = std::hypot(u - 0.5f, v - 0.5f);
                bool right = u > 0.56f;
                inside = inside || (right && ((r > 0.14f && r < 0.19f) || (r > 0.26f && r < 0.31f)) && dv < 0.3f);
            }
            if (!inside) continue;
            std::uint8_t* p = &image.pixels[(std::size_t(y) * kIconSize + std::size_t(x)) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    auto texture = Texture::FromImage(std::move(image));
    texture->name = muted ? "Muted icon" : "Sound icon";
    return Sprite::FromTexture(texture, texture->name);
}

// Four equal opaque pixels make a plain dark picture, so it can be stretched over a surface of any
// shape without showing a pattern.
std::shared_ptr<Texture> FallbackPicture() {
    Image image;
    image.width = image.height = 2;
    for (int i = 0; i < 4; ++i) image.pixels.insert(image.pixels.end(), {0x14, 0x1C, 0x2E, 0xFF});
    auto texture = Texture::FromImage(std::move(image));
    texture->name = "Video fallback";
    return texture;
}
} // namespace

PlayerScreen PlayerScreen::Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer, LibraryScreens& screens,
                                 std::function<void()> toggleFullScreen) {
    PlayerScreen built;
    SceneObject& camera = BuildVideoCamera(scene);
    std::shared_ptr<Material> surface = BuildBackgroundSurface(scene);

    SceneObject& object = scene.CreateObject("Video Player");
    VideoPlayer& player = object.AddComponent<VideoPlayer>([&](VideoPlayer& p) {
        p.playOnAwake = false;
        p.targetCamera = camera.GetComponent<Camera>();
        // Until the first presentation change the video plays behind the menus.
        p.renderMode = VideoRenderMode::RenderTexture;
        p.audioOutputMode = VideoAudioOutputMode::None;
        p.isLooping = true;
    });
    VideoSequence& sequence = object.AddComponent<VideoSequence>([&](VideoSequence& s) {
        s.renderMaterial = surface;
        s.fallback = surface->mainTexture;
        s.defaultTexture = surface->mainTexture;
        s.menuCanvas = screens.canvas ? &screens.canvas->Object() : nullptr;
        s.mainMenu = screens.mainMenu;
        s.lessonMenu = screens.detailsMenu;
        s.playSprite = Icon(false);
        s.pauseSprite = Icon(true);
        s.soundSprite = SpeakerIcon(false);
        s.mutedSprite = SpeakerIcon(true);
        s.toggleFullScreen = std::move(toggleFullScreen);
        BuildCanvas(scene, s, built);
    });
    Wire(sequence, serviceLayer, screens);
    BuildWatching(scene, sequence, screens, built.notices.Get());
    if (Menu_LessonDetails* details = screens.details.Get()) details->videoPlayerCamera = &camera;
    built.sequence = &sequence;
    built.player = &player;
    return built;
}

// Drawn over everything while a video plays in the foreground; off in the background.
SceneObject& PlayerScreen::BuildVideoCamera(Scene& scene) {
    SceneObject& object = scene.CreateObject("Video Camera");
    object.tag = VideoSequence::kVideoCameraTag;
    object.AddComponent<Transform>(Vector3(0, 0, -10));
    Camera& camera = object.AddComponent<Camera>();
    camera.backgroundColor = Color::Black();
    camera.depth = 10;
    camera.SetEnabled(false);
    return object;
}

// The material of the background's video surfaces (each theme of the 3D background
// carries one), showing the fallback picture until the video plays.
std::shared_ptr<Material> PlayerScreen::BuildBackgroundSurface(Scene& scene) {
    (void)scene;
    // White leaves the picture's colours as they are. The material is shared by pointer, so a
    // texture set on it through the sequence appears on each surface that uses it.
    auto material = Material::Create(Color::White(), FallbackPicture());
    material->name = "Video surface";
    return material;
}

SceneObject& PlayerScreen::BuildCanvas(Scene& scene, VideoSequence& sequence, PlayerScreen& built) {
    SceneObject& root = scene.CreateObject("Player Canvas");
    root.AddComponent<RectTransform>();
    Canvas& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = 20;
    CanvasScaler& scaler = root.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    scaler.matchWidthOrHeight = 1;
    scaler.narrowestWidth = kNarrowestCanvas;
    root.SetActive(false);
    sequence.videoCanvas = &root;

    // The controls, one under the other: close at the top, the room of the picture,
    // then (as BuildWatching adds it) the lesson's line and the transport bar at the
    // bottom, so a taller bar moves the line above it with no arithmetic.
    ScreenKit kit(scene);
    SceneObject& controls = kit.Column(root, "Controls", Place::Fill(), 0).Object();
    sequence.videoUIGroup = &controls.AddComponent<CanvasGroup>();
    SceneObject& top = kit.Row(controls, "TopRow", Place::Size(0, Spacing::kMargin + 44), Spacing::kButtonGap,
                               TextAnchor::LowerLeft)
                           .Object();
    top.GetComponent<HorizontalLayoutGroup>()->padding.left = Spacing::kMargin;
    Button& close = kit.TextButton(top, "ClosePlayerButton", Place::Size(120, 44), "Close");
    sequence.closeButton = &close;
    kit.Spacer(controls);
    // The back input closes the player even while its controls have faded out (and
    // are off): its binding sits on a control of the canvas itself that runs close.
    SceneObject& backObject = kit.Object(root, "PlayerBackControl", Place::Size(0, 0));
    Button& back = backObject.AddComponent<Button>();
    back.navigation.mode = NavigationMode::None;
    Ref<Button> closeRef(close);
    back.onClick.Add([closeRef] {
        if (closeRef) closeRef->onClick.Run();
    });
    backObject.AddComponent<InputBinding>().button = &back;
    BuildTransportBar(scene, controls, sequence);
    // The canvas is switched on for each video: the keyboard starts on play/pause.
    if (sequence.playButton) root.AddComponent<EnableSelection>().defaultSelection = &sequence.playButton->Object();

    built.notices = &BuildNote(scene, root, sequence);

    Text& failed = kit.Label(root, "PlayerFailure", Place::Centre(900, 120), "", TypeSize::kSection, Palette::kText,
                             true, TextAnchor::MiddleCenter);
    failed.Object().SetActive(false);
    sequence.failureLabel = &failed;
    return root;
}

// A panel in the notice style: the surface colour at 94 % with an accent edge at its
// left and its text in the rest; returns the text.
Text& PlayerScreen::NoticePanel(ScreenKit& kit, UiImage& panel, int textSize) {
    panel.raycastTarget = false;
    auto& row = panel.Object().AddComponent<HorizontalLayoutGroup>();
    row.padding.right = Spacing::kControlPadding;
    row.spacing = Spacing::kUnit;
    kit.Panel(panel.Object(), "Edge", Place::Size(4, 0), Palette::kAccent).raycastTarget = false;
    Text& text = kit.Label(panel.Object(), "Text", Place::Size(0, 0), "", textSize, Palette::kText, true,
                           TextAnchor::MiddleCenter);
    text.Object().AddComponent<LayoutFill>();
    return text;
}

// The notes over the top of the video, one under the other: the player's own note
// ("Speed 1.5x", "Volume 65 %", "+5 s") in a place of its own that stays while it is
// hidden, then the resume note (BuildWatching). Returns their column.
SceneObject& PlayerScreen::BuildNote(Scene& scene, SceneObject& root, VideoSequence& sequence) {
    ScreenKit kit(scene);
    auto& notices = kit.Column(root, "Notices", Place::TopCentre(40, 560, 0), 2 * Spacing::kUnit,
                               TextAnchor::UpperCenter);
    notices.childForceExpandAcross = false;
    notices.Object().AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    SceneObject& slot = kit.Object(notices.Object(), "NoteSlot", Place::Size(240, 48));
    Color fill = Palette::kSurface;
    fill.a = 0.94f;
    UiImage& panel = kit.Panel(slot, "Note", Place::Fill(), fill);
    Text& text = NoticePanel(kit, panel, TypeSize::kSection);
    text.Object().name = "Speed";
    panel.Object().SetActive(false);
    sequence.speedLabel = &text;
    sequence.notePanel = &panel.Object();
    return notices.Object();
}

// The slider across the bar, then the row of buttons: play/pause, previous, next, the
// volume, and the time label at the right.
void PlayerScreen::BuildTransportBar(Scene& scene, SceneObject& controls, VideoSequence& sequence) {
    ScreenKit kit(scene);
    UiImage& bar = kit.Panel(controls, "Transport", Place::Size(0, 112), Color(0, 0, 0, 0.7f));
    auto& lines = bar.Object().AddComponent<VerticalLayoutGroup>();
    lines.padding = {Spacing::kMargin, Spacing::kMargin, Spacing::kControlPadding, Spacing::kGap};
    SceneObject& column = bar.Object();
    BuildTimeSlider(kit, column, sequence);

    SceneObject& row = kit.Row(column, "Buttons", Place::Size(0, 64), 2 * Spacing::kUnit).Object();
    Button& play = kit.TextButton(row, "PlayButton", Place::Size(64, 64), "");
    UiImage& icon = kit.Panel(play.Object(), "Icon", Place::Centre(40, 40), Palette::kText);
    icon.raycastTarget = false;
    icon.SetSprite(sequence.playSprite);
    sequence.playButton = &play;
    sequence.playButtonIcon = &icon;
    sequence.previousButton = &kit.TextButton(row, "PreviousButton", Place::Size(112, 64), "Previous");
    sequence.nextButton = &kit.TextButton(row, "NextButton", Place::Size(112, 64), "Next");
    BuildVolume(scene, row, sequence);
    kit.Spacer(row);
    sequence.timeLabel = &kit.Label(row, "Time", Place::Size(180, 64), "00:00/00:00", TypeSize::kBody, Palette::kText,
                                    true, TextAnchor::MiddleRight);
}

// The time slider (track, fill and handle); a press seeks once (the next frame), a
// drag seeks every frame until release.
void PlayerScreen::BuildTimeSlider(ScreenKit& kit, SceneObject& column, VideoSequence& sequence) {
    Slider& slider = SliderTrack(kit, column, "TimeSlider", Place::Size(0, 12));
    sequence.timeSlider = &slider;
    slider.onPointerDown += [&sequence] { sequence._SetPlayback(); };
    slider.onDrag += [&sequence] { sequence._BeginScrubbing(); };
    slider.onPointerUp += [&sequence] { sequence._EndScrubbing(); };
}

// A slider on a track of the surface colour: the accent fill and a round handle.
Slider& PlayerScreen::SliderTrack(ScreenKit& kit, SceneObject& parent, const std::string& name,
                                  const RectLayout& where) {
    UiImage& track = kit.Panel(parent, name, where, Palette::kSurface);
    Slider& slider = track.Object().AddComponent<Slider>();
    ScreenKit::StyleControl(slider);
    SceneObject& fillArea = kit.Object(track.Object(), "Fill Area", Place::Fill());
    UiImage& fill = kit.Panel(fillArea, "Fill", Place::Fill(), Palette::kAccent);
    fill.raycastTarget = false;
    SceneObject& handleArea = kit.Object(track.Object(), "Handle Slide Area", Place::Fill());
    UiImage& handle = kit.Panel(handleArea, "Handle", Place::Centre(20, 20), Palette::kText);
    slider.fillRect = fill.GetComponent<RectTransform>();
    slider.handleRect = handle.GetComponent<RectTransform>();
    slider.targetGraphic = &handle;
    return slider;
}

// The mute button with its speaker and the volume slider beside it, in a row of
// their own that takes the room they need in the bar's row.
void PlayerScreen::BuildVolume(Scene& scene, SceneObject& row, VideoSequence& sequence) {
    ScreenKit kit(scene);
    SceneObject& volume = kit.Row(row, "Volume", Place::Size(0, 64), Spacing::kButtonGap).Object();
    volume.AddComponent<ContentSizeFitter>().horizontalFit = FitMode::PreferredSize;
    Button& mute = kit.TextButton(volume, "MuteButton", Place::Size(64, 64), "");
    UiImage& speaker = kit.Panel(mute.Object(), "Icon", Place::Centre(40, 40), Palette::kText);
    speaker.raycastTarget = false;
    speaker.SetSprite(sequence.soundSprite);
    sequence.muteButton = &mute;
    sequence.muteIcon = &speaker;

    Slider& slider = SliderTrack(kit, volume, "VolumeSlider", Place::Size(120, 12));
    slider.SetValueWithoutNotify(1);
    sequence.volumeSlider = &slider;
}

void PlayerScreen::Wire(VideoSequence& sequence, OVRA::OVRA_ServiceLayer& serviceLayer, LibraryScreens& screens) {
    // Bound to the player by reference: once it is gone the hook plays nothing.
    OVRA::OVRA_ServiceLayer::PlayLessonHook play =
        [player = Ref<VideoSequence>(&sequence)](std::shared_ptr<OVRA::LessonData> data, int number, bool show) {
            if (VideoSequence* target = player.Get()) target->PlayLesson(std::move(data), number, show);
        };
    serviceLayer.playLesson = play;
    if (Menu_LessonDetails* details = screens.details.Get()) details->playLesson = play;
}

// Where the user left off: the tracker beside the sequence, the resume note under the
// player's note, and the lesson's title and place above the transport bar.
void PlayerScreen::BuildWatching(Scene& scene, VideoSequence& sequence, LibraryScreens& screens, SceneObject* notices) {
    SceneObject* controls = sequence.videoUIGroup ? &sequence.videoUIGroup->Object() : nullptr;
    if (!notices || !controls) return;
    ScreenKit kit(scene);
    Color fill = Palette::kSurface;
    fill.a = 0.94f;
    UiImage& noteBox = kit.Panel(*notices, "ResumeNote", Place::Size(560, 44), fill);
    Text& note = NoticePanel(kit, noteBox, TypeSize::kBody);
    noteBox.Object().SetActive(false);
    sequence.Object().AddComponent<WatchTracker>([&](WatchTracker& tracker) {
        tracker.sequence = &sequence;
        tracker.history = screens.watchHistory;
        tracker.resumeNote = &note;
        tracker.noteBox = &noteBox.Object();
    });

    // Made after the transport bar, it goes before it in the controls' column.
    UiImage& band = kit.Panel(*controls, "LessonLine", Place::Size(0, 0), Color(0, 0, 0, 0.45f));
    band.raycastTarget = false;
    band.Object().SetSiblingIndex(band.Object().SiblingIndex() - 1);
    auto& lines = band.Object().AddComponent<VerticalLayoutGroup>();
    lines.padding = {Spacing::kMargin, Spacing::kMargin, 6, 6};
    band.Object().AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    Text& title = kit.Label(band.Object(), "LessonTitle", Place::Size(0, 28), "", TypeSize::kSection, Palette::kText,
                            true, TextAnchor::MiddleLeft);
    Text& place = kit.Label(band.Object(), "LessonPosition", Place::Size(0, 20), "", TypeSize::kSmall, Palette::kQuiet,
                            false, TextAnchor::MiddleLeft);
    sequence.Object().AddComponent<LessonTitleLine>([&](LessonTitleLine& line) {
        line.sequence = &sequence;
        line.title = &title;
        line.position = &place;
    });
}
