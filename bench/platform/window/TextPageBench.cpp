// What the labels of a page of course tiles cost the window: 24 tile titles in mixed
// scripts (Latin, Cyrillic, Greek, Arabic, Hebrew, Devanagari, CJK, emoji, mixed
// directions, a 230-character one) at the tile's size, drawn
// - cold: every title's text is new each frame, so it is laid out and rastered again;
// - cached: the same titles each frame, drawn from the label cache;
// - empty: the titles hidden (what the rest of the frame costs);
// and, as the reference in the same run, the same titles drawn each frame as glyphs
// of Dear ImGui's font atlas (ImDrawList::AddText with its word wrap).
// Figures are the main thread's CPU time per frame (medians of rounds), and the cost
// of the titles alone (a mode less the empty frame). A small square moves every frame
// so that every frame is drawn.
// --only MODE runs that mode alone (empty, atlas, cached or cold), for a profiler.
// Usage: bench_text_page [--display] [--frames N] [--rounds N] [--screenshot FILE] [--only MODE]
#include "bench/platform/window/BenchWindow.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/render/ScreenCapture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/window/WindowBackend.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {
const char* const kTitles[] = {
    "Основы света и тени",
    "日本語で学ぶモデリング",
    "תאורה למתחילים",
    "Blender 4 – תאורה",
    "Φωτισμός και σκιές για αρχάριους",
    "أساسيات الإضاءة والظلال",
    "प्रकाश और छाया की मूल बातें",
    "中文建模入门课程",
    "한국어로 배우는 애니메이션",
    "Café crème: color grading 🎨",
    "Framewise camera moves",
    "Rigging a character 👨‍👩‍👧 step by step",
    "Введение в композитинг: узлы, маски и цветокоррекция",
    "Texturas y materiales: del boceto al render final",
    "Sculpting hands and faces",
    "モーショングラフィックス入門 第2版",
    "Ελληνικά: γραφικά κίνησης",
    "עריכת וידאו מתקדמת 2024",
    "Kompositing für Fortgeschrittene – Teil 3",
    "Low-poly landscapes in a weekend",
    "ライティング 🎬 and shading",
    "Çizim ve animasyon temelleri",
    "Tiếng Việt: dựng hình 3D cơ bản",
    "A very long course title that goes on about lighting, shading, texturing, rigging, animation, "
    "compositing, colour grading, sound design, editing and delivery, so that it cannot possibly fit "
    "on the two lines a tile gives it",
};
constexpr int kTiles = 24;
constexpr float kTitleWidth = 252, kTitleHeight = 42;
constexpr int kTitleSize = 16;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Moves a square every frame so that no frame is skipped as unchanged.
class Mover : public Component {
public:
    RectTransform* square = nullptr;
    void OnUpdate() override {
        step = (step + 1) % 200;
        square->anchoredPosition = {static_cast<float>(step), 4};
    }

private:
    int step = 0;
};

// Rewrites every title each frame with a text it never had (cold).
class Rewriter : public Component {
public:
    std::vector<Text*> titles;
    void OnUpdate() override {
        ++round;
        for (std::size_t i = 0; i < titles.size(); ++i)
            titles[i]->SetText(std::string(kTitles[i % std::size(kTitles)]) + " " + std::to_string(round));
    }

private:
    unsigned round = 0;
};

// The reference: the same titles as glyph quads of ImGui's font atlas, every frame.
class AtlasTitles : public Component {
public:
    std::vector<ImVec2> places;
    void OnUpdate() override {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        if (!list) return;
        for (std::size_t i = 0; i < places.size(); ++i) {
            ImVec2 min = places[i];
            list->PushClipRect(min, ImVec2(min.x + kTitleWidth, min.y + kTitleHeight), true);
            list->AddText(ImGui::GetFont(), static_cast<float>(kTitleSize), min, IM_COL32_WHITE,
                          kTitles[i % std::size(kTitles)], nullptr, kTitleWidth);
            list->PopClipRect();
        }
    }
};

struct Page {
    std::vector<Text*> titles;
    Rewriter* rewriter = nullptr;
    AtlasTitles* atlas = nullptr;
};

Page Build(Scene& scene) {
    Page page;
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    auto place = [&](const std::string& name, SceneObject& parent, float x, float y, float w, float h) -> SceneObject& {
        SceneObject& object = scene.CreateObject(name, &parent);
        object.AddComponent<RectTransform>(RectLayout{{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
        return object;
    };
    SceneObject& backdrop = place("Backdrop", canvas, 0, 0, 1280, 720);
    backdrop.AddComponent<UiImage>().color = Color(0.08f, 0.09f, 0.12f, 1);
    SceneObject& square = place("Square", canvas, 0, 4, 8, 8);
    square.AddComponent<UiImage>().color = Color(0.9f, 0.4f, 0.2f, 1);
    scene.CreateObject("Mover").AddComponent<Mover>().square = square.GetComponent<RectTransform>();
    for (int i = 0; i < kTiles; ++i) {
        float x = 20 + static_cast<float>(i % 4) * 310, y = 660 - static_cast<float>(i / 4) * 100;
        Text& title = place("Title " + std::to_string(i), canvas, x, y - kTitleHeight, kTitleWidth, kTitleHeight)
                          .AddComponent<Text>(kTitles[i % std::size(kTitles)], kTitleSize);
        title.color = Color(0.95f, 0.95f, 0.97f, 1);
        title.fontStyle = FontStyle::Bold;
        title.maxLines = 2; // as a tile's title
        title.raycastTarget = false;
        page.titles.push_back(&title);
    }
    SceneObject& rewriter = scene.CreateObject("Rewriter");
    page.rewriter = &rewriter.AddComponent<Rewriter>();
    page.rewriter->titles = page.titles;
    page.rewriter->SetEnabled(false);
    page.atlas = &scene.CreateObject("Atlas").AddComponent<AtlasTitles>();
    for (int i = 0; i < kTiles; ++i)
        page.atlas->places.push_back(
            ImVec2(20 + static_cast<float>(i % 4) * 310, 720 - 660 + static_cast<float>(i / 4) * 100));
    page.atlas->SetEnabled(false);
    return page;
}

void ShowTitles(Page& page, bool shown) {
    for (Text* title : page.titles) title->Object().SetActive(shown);
}

// Milliseconds of the main thread's CPU per frame.
double FrameMilliseconds(Engine& engine, int frames) {
    double start = ThreadSeconds();
    for (int i = 0; i < frames; ++i) engine.RunFrame();
    return (ThreadSeconds() - start) * 1000.0 / frames;
}
} // namespace

int main(int argc, char** argv) {
    bool ownDisplay = true;
    int frames = 120;
    int rounds = 7;
    std::string screenshot, only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0)
            ownDisplay = false;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--display] [--frames N] [--rounds N] [--screenshot FILE] [--only MODE]\n",
                         argv[0]);
            return 2;
        }
    }
    BenchWindow window;
    if (!window.Open("bench_text_page", ownDisplay)) return 1;
    Engine& engine = window.engine;
    WindowBackend& backend = window.backend;
    Page page = Build(engine.GetScene());
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    if (!screenshot.empty()) {
        auto request = ScreenCapture::CaptureScreenshot(screenshot);
        engine.RunFrame();
        std::printf("screenshot   %s: %s\n", screenshot.c_str(),
                    request->succeeded ? "written" : request->error.c_str());
    }

    // Each mode shows or hides what it draws, settles for a few frames, and is timed.
    auto mode = [&](bool titles, bool atlasShown, bool rewrite) {
        ShowTitles(page, titles);
        page.atlas->SetEnabled(atlasShown);
        if (!rewrite)
            for (int i = 0; i < 5; ++i) engine.RunFrame();
        page.rewriter->SetEnabled(rewrite);
        double ms = FrameMilliseconds(engine, frames);
        page.rewriter->SetEnabled(false);
        page.atlas->SetEnabled(false);
        return ms;
    };
    if (!only.empty()) {
        bool known = only == "empty" || only == "atlas" || only == "cached" || only == "cold";
        if (!known) {
            std::fprintf(stderr, "bench_text_page: --only takes empty, atlas, cached or cold\n");
            return 2;
        }
        double ms = 0;
        for (int round = 0; round < rounds; ++round)
            ms = mode(only != "empty" && only != "atlas", only == "atlas", only == "cold");
        std::printf("%-12s %7.3f ms (last round)\n", only.c_str(), ms);
        engine.Shutdown();
        return 0;
    }
    std::vector<double> empty, cached, cold, atlas;
    for (int round = 0; round < rounds; ++round) {
        empty.push_back(mode(false, false, false));
        atlas.push_back(mode(false, true, false));
        cached.push_back(mode(true, false, false));
        cold.push_back(mode(true, false, true));
    }
    double e = Median(empty), a = Median(atlas), c = Median(cached), k = Median(cold);
    std::printf("renderer     %s\n", backend.RendererName().c_str());
    std::printf("page         %d titles %gx%g at %d px, bold; %d rounds of %d frames, medians, CPU ms of the main "
                "thread per frame\n",
                kTiles, kTitleWidth, kTitleHeight, kTitleSize, rounds, frames);
    std::printf("empty        %7.3f ms\n", e);
    std::printf("atlas glyphs %7.3f ms   titles alone %7.3f ms   (reference: ImGui atlas, every frame)\n", a, a - e);
    std::printf("cached       %7.3f ms   titles alone %7.3f ms   frame ratio to the reference %.3f\n", c, c - e, c / a);
    std::printf("cold         %7.3f ms   titles alone %7.3f ms   frame ratio to the reference %.3f\n", k, k - e, k / a);
    engine.Shutdown();
    return 0;
}
