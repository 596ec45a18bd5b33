// A scene of 600 widgets (buttons with labels, dropdowns among them, 5 with their lists
// open) run headless. Each frame an event system hits the pointer against the draw
// list and a painter stand-in takes the frame's list, as the window's painter does.
// Measured: the frame with the event system on (one hit test for the pointer) against
// the same frame with it off (no hit test); both warmed, their rounds alternated. For comparison
// it also times what the hit test cost when it collected a list of its own.
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 30; // 600 widgets
constexpr int kOpenLists = 5;
constexpr int kFramesPerRound = 50;
constexpr int kRounds = 20;

volatile std::size_t sink = 0;

// Takes the frame's list after the steps, where the window backend paints it.
class PainterStandIn : public Component {
public:
    void OnLateUpdate() override { sink = sink + UiDrawList::ForFrame(GetScene()).size(); }
};

RectTransform& MakeRect(Scene& scene, const std::string& name, SceneObject& parent, float x, float y, float w,
                        float h) {
    SceneObject& object = scene.CreateObject(name, &parent);
    return object.AddComponent<RectTransform>(RectLayout{{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
}

// Every 24th widget is a dropdown; the first five of them are opened.
std::vector<Dropdown*> BuildScene(Scene& scene) {
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    scene.CreateObject("Painter").AddComponent<PainterStandIn>();
    std::vector<Dropdown*> dropdowns;
    for (int i = 0; i < kColumns * kRows; ++i) {
        float x = static_cast<float>(i % kColumns) * 64, y = static_cast<float>(i / kColumns) * 24;
        RectTransform& rect = MakeRect(scene, "Widget " + std::to_string(i), canvas, x, y, 60, 20);
        rect.Object().AddComponent<UiImage>();
        Text& label = MakeRect(scene, "Label", rect.Object(), 4, 0, 52, 20).Object().AddComponent<Text>();
        label.text = "Item " + std::to_string(i);
        if (i % 24 == 12) {
            Dropdown& dropdown = rect.Object().AddComponent<Dropdown>();
            dropdown.captionText = &label;
            dropdown.AddOptions({"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"});
            dropdowns.push_back(&dropdown);
        } else {
            rect.Object().AddComponent<Button>();
        }
    }
    return dropdowns;
}

using Clock = std::chrono::steady_clock;

double RoundMicroseconds(Engine& engine, EventSystem& events, bool hitTest, bool ownCollection) {
    events.SetEnabled(hitTest);
    engine.RunFrame(); // the pointer enters or leaves once: not part of the steady frame
    auto start = Clock::now();
    for (int frame = 0; frame < kFramesPerRound; ++frame) {
        engine.RunFrame();
        // What the hit test did when it collected a list of its own each time.
        if (ownCollection) sink = sink + UiDrawList::Collect(engine.GetScene()).size();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFramesPerRound;
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main() {
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    HeadlessBackend backend(engine, 1280, 720);
    EventSystem& events = engine.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    std::vector<Dropdown*> dropdowns = BuildScene(engine.GetScene());
    Input::Feed().MouseMove({650, 370}); // over a button, below every open list
    engine.RunFrame();
    for (int i = 0; i < kOpenLists && i < static_cast<int>(dropdowns.size()); ++i)
        dropdowns[static_cast<std::size_t>(i)]->Show();
    std::size_t items = UiDrawList::Collect(engine.GetScene()).size();

    std::vector<double> without, with, before;
    for (int round = 0; round < 2; ++round) {
        RoundMicroseconds(engine, events, false, false);
        RoundMicroseconds(engine, events, true, false);
    }
    for (int round = 0; round < kRounds; ++round) {
        without.push_back(RoundMicroseconds(engine, events, false, false));
        with.push_back(RoundMicroseconds(engine, events, true, false));
        before.push_back(RoundMicroseconds(engine, events, true, true));
    }
    int open = 0;
    for (Dropdown* dropdown : dropdowns) open += dropdown->IsExpanded() ? 1 : 0;

    double plain = Median(without), hit = Median(with), old = Median(before);
    std::printf("scene: %d widgets, %d open dropdowns, %zu draw items\n", kColumns * kRows, open, items);
    std::printf("frame without hit testing: %.1f us\n", plain);
    std::printf("frame with one hit test:   %.1f us\n", hit);
    std::printf("ratio: %.2f (goal: at most 1.2)\n", hit / plain);
    std::printf("with the hit test collecting its own list (the former way): %.1f us, ratio %.2f\n", old, old / plain);
    return open == kOpenLists ? 0 : 1;
}
