// Frames per second of the window backend at 1280 x 720 with vertical sync off:
// a screen of 600 widgets (a grid of 24 course tiles of 20 widgets each inside a
// scroll view, plus 120 widgets of frame around them: bars, tabs, filters, a side
// menu, paging) over a 3D camera, against an empty frame in the same run and the
// same window. Prints both rates, their ratio and what drew them.
// The empty frame is the same scene with every object deactivated; rounds of each
// alternate and the medians are printed.
// Usage: bench_window [--display] [--frames N] [--rounds N] [--screenshot FILE]
// (--display: use $DISPLAY instead of a private Xvfb)
#include "bench/platform/window/BenchWindow.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/render/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/window/WindowBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Fills an opaque RGBA square with a gradient: red grows by 2 per column and green by 2 per row.
// The casts wrap past 255, so shade + 2 * (size - 1) has to stay within a byte for a smooth ramp;
// the largest sum here is 120 + 62 = 182, for the 32-pixel picture.
Image Picture(int size, std::uint8_t shade) {
    Image image;
    image.width = image.height = size;
    image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int i = 0; i < size * size; ++i) {
        std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(i) * 4;
        p[0] = static_cast<std::uint8_t>(shade + (i % size) * 2);
        p[1] = static_cast<std::uint8_t>(shade + (i / size) * 2);
        p[2] = 160;
        p[3] = 255;
    }
    return image;
}

// Moves every tile's progress bar and rewrites its status text each frame, as a
// screen of downloads does.
class Progress : public Component {
public:
    // Paired by index with statuses: OnUpdate walks the length of fills and indexes both, so
    // statuses must be at least as long. The components belong to the scene, and these pointers
    // are good only as long as those objects exist.
    std::vector<UiImage*> fills;
    std::vector<Text*> statuses;
    void OnUpdate() override {
        ++step;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            // Neighbouring tiles run 7 percent apart and wrap at 100, so the bars differ within a
            // frame and each text changes from one frame to the next. On the first update step is
            // 1: tile 0 shows 1 %, and tile 15 gives 1 + 105 = 106, shown as 6 %.
            int percent = static_cast<int>((step + i * 7) % 100);
            fills[i]->fillAmount = static_cast<float>(percent) / 100.0f;
            statuses[i]->SetText("Loading " + std::to_string(percent) + "%");
        }
    }

private:
    // Keeps counting across disabling and enabling, so a later round goes on from where the last
    // one stopped. Bars and texts likewise keep their last written values while the component is
    // disabled.
    std::size_t step = 0;
};

// Builds the whole test scene through a few helpers that place a rectangle, add the component and
// count it. It holds a reference to the scene, which must outlive it, and collects each tile's bar
// and status text for Progress.
class SceneBuilder {
public:
    explicit SceneBuilder(Scene& scene) : scene(scene) {
        // The cover texture and both sprites are made once and shared by the widgets that use
        // them, so 24 tiles do not bring 24 copies of the pixels.
        cover = Texture::FromImage(Picture(64, 40));
        icon = Sprite::FromTexture(Texture::FromImage(Picture(16, 90)), "icon");
        frame = Sprite::FromTexture(Texture::FromImage(Picture(32, 120)), "frame");
        // Needed by the Selection image in Tile, which draws this sprite as Sliced: the 6-pixel
        // edges are the part set apart from the stretched middle.
        frame->border = {6, 6, 6, 6};
    }

    // Places a child by position and size, with y counted upwards: the top bar at y 670 and height
    // 50 ends at 720, the screen's upper edge. It does not touch the widget count, so a caller
    // that adds something drawn must count it.
    RectTransform& Rect(const std::string& name, SceneObject& parent, float x, float y, float w, float h) {
        return scene.CreateObject(name, &parent)
            .AddComponent<RectTransform>(RectLayout{{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
    }
    UiImage& Image(const std::string& name, SceneObject& parent, float x, float y, float w, float h, Color color,
                   std::shared_ptr<Sprite> sprite = nullptr) {
        ++widgets;
        UiImage& image = Rect(name, parent, x, y, w, h).Object().AddComponent<UiImage>(std::move(sprite), color);
        return image;
    }
    // Counts the widget and gives it a dark default colour; callers on dark backgrounds overwrite
    // the colour through the returned reference.
    Text& Label(const std::string& name, SceneObject& parent, float x, float y, float w, float h,
                const std::string& text, int size) {
        ++widgets;
        Text& label = Rect(name, parent, x, y, w, h).Object().AddComponent<Text>(text, size);
        label.color = Color(0.1f, 0.1f, 0.12f);
        return label;
    }
    // The label is a child of the image, so its position is 0, 0 and its size that of the button.
    // One call adds two to the widget count, and the Button itself sits on the image's object.
    Button& ButtonWithLabel(const std::string& name, SceneObject& parent, float x, float y, float w, float h,
                            const std::string& caption) {
        UiImage& image = Image(name, parent, x, y, w, h, Color(0.85f, 0.88f, 0.95f));
        Text& label = Label(name + " label", image.Object(), 0, 0, w, h, caption, 14);
        label.alignment = TextAnchor::MiddleCenter;
        return image.Object().AddComponent<Button>();
    }

    // Twenty widgets: background, cover, texts, progress bar, buttons, icons, badge.
    void Tile(SceneObject& grid, int index) {
        // Position 0, 0 is a placeholder, since the grid layout on the parent places the tiles.
        // The size repeats the grid's cellSize in Build, and the offsets below are written for 160
        // x 135, so these change together.
        UiImage& background = Image("Tile " + std::to_string(index), grid, 0, 0, 160, 135, Color(0.96f, 0.96f, 0.97f));
        SceneObject& tile = background.Object();
        // RawImage does not go through Image or Label, so it is counted by hand; without this the
        // total would be 24 short of 600.
        ++widgets;
        Rect("Cover", tile, 6, 70, 148, 60).Object().AddComponent<RawImage>(cover);
        Label("Title", tile, 6, 50, 148, 18, "<b>Course " + std::to_string(index + 1) + "</b>", 14);
        Label("Subtitle", tile, 6, 36, 110, 14, "Lesson series", 10);
        Label("Description", tile, 6, 22, 110, 13, "Short lines that wrap in the tile", 8);
        Image("Bar", tile, 6, 19, 148, 3, Color(0.8f, 0.8f, 0.8f));
        UiImage& fill = Image("Fill", tile, 6, 19, 148, 3, Color(0.2f, 0.7f, 0.3f));
        fill.type = ImageType::Filled;
        // A different start value for each tile, below 1 for the 24 built here: tile 23 gets 0.1 +
        // 0.805 = 0.905.
        fill.fillAmount = 0.1f + 0.035f * static_cast<float>(index);
        // One fill and one status are pushed per tile, which keeps both lists the same length and
        // in tile order, as Progress needs.
        fills.push_back(&fill);
        ButtonWithLabel("Open", tile, 6, 2, 70, 15, "Open");
        ButtonWithLabel("Get", tile, 84, 2, 70, 15, "Download");
        // A 2 x 2 block: i % 2 picks the column and the integer division i / 2 the row, so icon 3
        // lands at x 134, y 35.
        for (int i = 0; i < 4; ++i)
            Image("Icon " + std::to_string(i), tile, 122 + 12 * static_cast<float>(i % 2),
                  23 + 12 * static_cast<float>(i / 2), 10, 10, Color::White(), icon);
        UiImage& badge = Image("Badge", tile, 120, 112, 34, 15, Color(0.9f, 0.3f, 0.2f));
        Label("Badge text", badge.Object(), 0, 0, 34, 15, "NEW", 9).alignment = TextAnchor::MiddleCenter;
        Text& status = Label("Status", tile, 8, 114, 100, 14, "Purchased", 10);
        status.color = Color::White();
        statuses.push_back(&status);
        Image("Divider", tile, 6, 35, 148, 1, Color(0.7f, 0.7f, 0.7f));
        Image("Selection", tile, 0, 0, 160, 135, Color(1, 1, 1, 0.4f), frame).type = ImageType::Sliced;
    }

    // 120 widgets around the grid.
    void Frame(SceneObject& canvas) {
        // Slightly transparent, so the 3D camera's picture still shows through behind the
        // interface.
        Image("Backdrop", canvas, 0, 0, 1280, 720, Color(0.2f, 0.22f, 0.26f, 0.9f));
        UiImage& top = Image("Top bar", canvas, 0, 670, 1280, 50, Color(0.12f, 0.13f, 0.16f));
        Label("Heading", top.Object(), 20, 10, 300, 30, "<b>Library</b>", 24).color = Color::White();
        for (int i = 0; i < 10; ++i)
            ButtonWithLabel("Tab " + std::to_string(i), top.Object(), 340 + 90 * static_cast<float>(i), 10, 84, 30,
                            "Tab " + std::to_string(i + 1));
        for (int i = 0; i < 4; ++i) {
            UiImage& box = Image("Filter " + std::to_string(i), canvas, 240 + 160 * static_cast<float>(i), 630, 150, 30,
                                 Color::White());
            Dropdown& dropdown = box.Object().AddComponent<Dropdown>();
            Text& caption = Label("Caption", box.Object(), 8, 0, 130, 30, "", 14);
            caption.alignment = TextAnchor::MiddleLeft;
            dropdown.captionText = Ref<Text>(&caption);
            dropdown.AddOptions({"All", "Local", "Purchased"});
        }
        // Rows go down from y 600 in steps of 19, the last at 600 - 551 = 49. The label starts 2
        // lower than the icon because it is 18 high against 14, which centres the two on each
        // other.
        for (int i = 0; i < 30; ++i) {
            float y = 600 - 19 * static_cast<float>(i);
            Image("Menu icon " + std::to_string(i), canvas, 12, y, 14, 14, Color::White(), icon);
            Label("Menu " + std::to_string(i), canvas, 32, y - 2, 180, 18, "Menu entry " + std::to_string(i + 1), 13)
                .color = Color(0.9f, 0.9f, 0.9f);
        }
        for (int i = 0; i < 16; ++i)
            Label("Footer " + std::to_string(i), canvas, 240 + 64 * static_cast<float>(i), 8, 60, 16, "Link", 11)
                .color = Color(0.8f, 0.8f, 0.85f);
        for (int i = 0; i < 4; ++i)
            ButtonWithLabel("Page " + std::to_string(i), canvas, 1000 + 64 * static_cast<float>(i), 30, 56, 24,
                            i == 0   ? "Prev"
                            : i == 3 ? "Next"
                                     : std::to_string(i));
        // The track repeats the viewport's y and height from Build. Track and thumb are plain
        // images that the ScrollRect is not connected to, so the thumb stays put.
        Image("Scroll track", canvas, 1250, 60, 10, 560, Color(0.3f, 0.3f, 0.3f));
        Image("Scroll thumb", canvas, 1250, 400, 10, 200, Color(0.6f, 0.6f, 0.6f));
        UiImage& search = Image("Search", canvas, 900, 630, 200, 30, Color::White());
        Label("Search hint", search.Object(), 8, 0, 180, 30, "Search courses", 14).color = Color(0.5f, 0.5f, 0.5f);
    }

    void Build() {
        SceneObject& eye = scene.CreateObject("Camera");
        eye.tag = "MainCamera";
        eye.AddComponent<Transform>(Vector3(0, 0, -6));
        eye.AddComponent<Camera>();
        MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, "Background cube")
            .GetComponent<Transform>()
            ->SetLocalEulerAngles({20, 30, 0});
        scene.CreateObject("EventSystem").AddComponent<EventSystem>();

        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        Frame(canvas);
        // The 120th widget of the frame: Frame itself creates 119.
        UiImage& viewport = Image("Viewport", canvas, 236, 60, 1000, 560, Color(0.9f, 0.9f, 0.92f));
        viewport.Object().AddComponent<RectMask>();
        // Made with Rect because it draws nothing and must not be counted.
        RectTransform& content = Rect("Content", viewport.Object(), 0, 0, 1000, 560);
        GridLayoutGroup& grid = content.Object().AddComponent<GridLayoutGroup>();
        // Six columns take 4 + 6 * 160 + 5 * 6 + 4 = 998 of the 1000 width, and the four rows 4 +
        // 4 * 135 + 3 * 4 + 4 = 560, exactly the viewport's height. All 24 tiles are therefore in
        // view; larger cells or more tiles would push some out and lower the drawn count.
        grid.cellSize = {160, 135};
        grid.spacing = {6, 4};
        grid.constraint = GridConstraint::FixedColumnCount;
        grid.constraintCount = 6;
        grid.padding = {4, 4, 4, 4};
        ScrollRect& scroll = viewport.Object().AddComponent<ScrollRect>();
        scroll.content = Ref<RectTransform>(&content);
        scroll.horizontal = false;
        for (int i = 0; i < 24; ++i) Tile(content.Object(), i);
        progress = &scene.CreateObject("Progress").AddComponent<Progress>();
        // The lists are copied, so this has to come after the tile loop; tiles added later would
        // not be animated.
        progress->fills = fills;
        progress->statuses = statuses;
        // Starts disabled so the warm-up and the plain full-screen measurement run on unchanging
        // widgets; main enables it just for the changing measurement.
        progress->SetEnabled(false);
    }

    int widgets = 0;
    Progress* progress = nullptr;
    std::vector<UiImage*> fills;
    std::vector<Text*> statuses;

private:
    Scene& scene;
    std::shared_ptr<Texture> cover;
    std::shared_ptr<Sprite> icon, frame;
};

// Wall-clock rate over a run of frames, by a clock that does not jump: 200 frames in 0.5 s give
// 400. The caller keeps frames at 10 or more.
double FramesPerSecond(Engine& engine, int frames) {
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) engine.RunFrame();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return frames / seconds;
}

// Switches the root objects, which include the camera, the cube and the event system besides the
// canvas, so the empty frame has no 3D picture either.
void SetSceneActive(Scene& scene, bool active) {
    for (const auto& root : scene.Roots()) root->SetActive(active);
}

// Takes a copy, so the caller's values keep their round order. With an even count it returns the
// upper of the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty, which the
// minimum of one round ensures.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    bool ownDisplay = true;
    int frames = 200;
    int rounds = 7;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // An option whose value is missing fails its i + 1 < argc test and ends in the usage
        // message with exit code 2. A value that is not a number reads as 0 and is raised to the
        // minimum, 10 frames or 1 round.
        if (std::strcmp(argv[i], "--display") == 0)
            ownDisplay = false;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--display] [--frames N] [--rounds N] [--screenshot FILE]\n", argv[0]);
            return 2;
        }
    }
    BenchWindow window;
    if (!window.Open("bench_window", ownDisplay)) return 1;
    Engine& engine = window.engine;
    WindowBackend& backend = window.backend;

    SceneBuilder builder(engine.GetScene());
    builder.Build();
    for (int i = 0; i < 30; ++i) engine.RunFrame(); // uploads, font atlas, first layout
    // Read while the full scene is still active; after the rounds begin the figure would depend on
    // which screen was drawn last.
    std::size_t drawn = backend.WidgetsDrawn();
    if (!screenshot.empty()) {
        auto request = ScreenCapture::CaptureScreenshot(screenshot);
        // The request is filled in by a frame, so one has to run before its result is read.
        engine.RunFrame();
        std::printf("screenshot      %s: %s\n", screenshot.c_str(),
                    request->succeeded ? "written" : request->error.c_str());
    }
    // Rounds alternate the empty and the full screen, so a change in the machine's
    // load between them shows in both.
    std::vector<double> empties, fulls, changing, ratios;
    for (int round = 0; round < rounds; ++round) {
        SetSceneActive(engine.GetScene(), false);
        // Ten unmeasured frames after each switch keep the cost of activating or deactivating the
        // scene out of the rate.
        for (int i = 0; i < 10; ++i) engine.RunFrame();
        double empty = FramesPerSecond(engine, frames);
        SetSceneActive(engine.GetScene(), true);
        for (int i = 0; i < 10; ++i) engine.RunFrame();
        double full = FramesPerSecond(engine, frames);
        // Follows the full measurement directly, with the scene still active, and is switched off
        // again so the next round's full screen is static.
        builder.progress->SetEnabled(true);
        changing.push_back(FramesPerSecond(engine, frames));
        builder.progress->SetEnabled(false);
        empties.push_back(empty);
        fulls.push_back(full);
        // Each round is compared with its own empty frame, so the median of these can differ from
        // the ratio of the medians. Rounds of 100/200, 300/400 and 200/250 give 0.75 here, while
        // the medians 200 and 250 would give 0.8.
        ratios.push_back(full / empty);
    }
    double empty = Median(empties), full = Median(fulls), moving = Median(changing);

    std::printf("renderer        %s\n", backend.RendererName().c_str());
    // The screen size here, and the 600 and 24 in the lines below, are fixed text. Only the built
    // and drawn counts follow the scene, so a change to SceneBuilder needs these lines changed
    // too.
    std::printf("screen          %dx%d, vertical sync off, %d rounds of %d frames each, medians\n", 1280, 720, rounds,
                frames);
    std::printf("empty frame     %8.1f frames/s  (%.3f ms)\n", empty, 1000.0 / empty);
    std::printf("600 widgets     %8.1f frames/s  (%.3f ms)  widgets built %d, drawn %zu\n", full, 1000.0 / full,
                builder.widgets, drawn);
    std::printf("  changing      %8.1f frames/s  (%.3f ms)  24 bars and 24 labels rewritten every frame\n", moving,
                1000.0 / moving);
    std::printf("ratio           %8.3f  (600 widgets / empty, median of the rounds' ratios)\n", Median(ratios));
    std::printf("range           600 widgets %.1f .. %.1f frames/s over the rounds\n",
                *std::min_element(fulls.begin(), fulls.end()), *std::max_element(fulls.begin(), fulls.end()));
    // The goal is only reported: a missed goal still ends with exit code 0, so a script has to
    // read this line.
    std::printf("goal            at least 120 frames/s with 600 widgets: %s (changing: %s)\n",
                full >= 120 ? "met" : "NOT met", moving >= 120 ? "met" : "NOT met");
    engine.Shutdown();
    return 0;
}
