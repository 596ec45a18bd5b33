// The downloads panel against the reference service: its rows follow the queue's
// order, and remove, move up, pause all and resume all change the queue as a table
// of presses says, the first waiting course and the running one not moving up.
#include "app/DownloadsPanel.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "tests/service/ServiceFixture.h"

using namespace OVRA;

namespace {

class DownloadsPanelTest : public ServiceFixture {
protected:
    // The rows' courses as the panel shows them, top to bottom.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        if (SceneObject* list = panel->Object().FindDescendant("Box/QueueList/Rows"))
            for (const auto& row : list->Children())
                if (row->ActiveSelf()) names.push_back(row->name.substr(4));
        return names;
    }
    // A press as a pointer would make it: nothing on a control that is not usable.
    bool Press(const std::string& path) {
        SceneObject* object = panel->Object().FindDescendant(path);
        Button* button = object ? object->GetComponent<Button>() : nullptr;
        if (!button || !button->IsInteractable()) return false;
        button->onClick.Run();
        Frames(2);
        return true;
    }
    // The selected control as "Row <course>/<control>", or its own name outside a row.
    std::string SelectedPath() {
        const SceneObject* selected = events ? events->CurrentSelectedSceneObject() : nullptr;
        if (!selected) return "";
        for (const SceneObject* up = selected->Parent(); up; up = up->Parent())
            if (up->name.rfind("Row ", 0) == 0) return up->name + "/" + selected->name;
        return selected->name;
    }
    std::string PauseText() {
        SceneObject* object = panel->Object().FindDescendant("Box/PauseAllButton");
        Text* label = object ? object->GetComponentInChildren<Text>() : nullptr;
        return label ? label->GetText() : "";
    }
    DownloadsPanel* panel = nullptr;
    EventSystem* events = nullptr;
};

} // namespace

TEST_F(DownloadsPanelTest, RemoveMoveUpPauseAndResumeChangeTheQueueAsPressed) {
    StartService({{"a", "", 1, 1, 1000, true},
                  {"b", "", 2, 1, 1000, true},
                  {"c", "", 3, 1, 1000, true},
                  {"d", "", 4, 1, 1000, true}},
                 true);
    FaultRule hold;
    hold.path = "*.mp4";
    hold.delayMs = 600000; // "a" stays running while the panel is pressed
    ASSERT_TRUE(service.SetFaults({hold}));
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    SignInToService(layer);
    events = &engine->GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    SceneObject& root = engine->GetScene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    SceneObject& menu = engine->GetScene().CreateObject("MainMenu", &root);
    menu.AddComponent<RectTransform>();
    SceneObject& indicator = engine->GetScene().CreateObject("Indicator", &root);
    panel = &DownloadsPanel::Build(engine->GetScene(), root, layer, menu, indicator);
    for (const char* name : {"a", "b", "c", "d"}) layer.RequestLessonDownload(Listed(layer, name));
    ASSERT_TRUE(PumpUntil([&] { return layer.CurrentRequestSource() == Listed(layer, "a"); }, "the first download"));
    panel->Open();
    Frames(30); // the panel has faded in
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(PauseText(), "Pause all");

    struct Step {
        const char* press;
        bool pressed; // false: the control is not usable
        std::vector<std::string> queue;
        bool paused;
        // Where the selection is after the rows are made again: on the same control of
        // the same course, or the first row's Remove when its course left the queue.
        const char* selected;
    };
    const std::vector<Step> steps = {
        {"Row c/MoveUpButton", true, {"a", "c", "b", "d"}, false, "Row c/MoveUpButton"},
        {"Row c/MoveUpButton", false, {"a", "c", "b", "d"}, false, "Row c/MoveUpButton"},
        {"Row a/MoveUpButton", false, {"a", "c", "b", "d"}, false, "Row a/MoveUpButton"},
        {"Row d/MoveUpButton", true, {"a", "c", "d", "b"}, false, "Row d/MoveUpButton"},
        {"Box/PauseAllButton", true, {"a", "c", "d", "b"}, true, nullptr},
        {"Row c/RemoveFromQueueButton", true, {"a", "d", "b"}, true, "Row a/RemoveFromQueueButton"},
        {"Box/PauseAllButton", true, {"a", "d", "b"}, false, nullptr},
        {"Row a/RemoveFromQueueButton", true, {"d", "b"}, false, "Row d/RemoveFromQueueButton"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.press);
        const std::string path = std::string(step.press).rfind("Row ", 0) == 0
                                     ? "Box/QueueList/Rows/" + std::string(step.press)
                                     : step.press;
        events->SetSelectedSceneObject(panel->Object().FindDescendant(path));
        EXPECT_EQ(Press(path), step.pressed);
        Frames(2);
        if (step.selected) EXPECT_EQ(SelectedPath(), step.selected);
        EXPECT_EQ(QueuedNames(layer.QueuedCourses()), step.queue);
        EXPECT_EQ(Rows(), step.queue);
        EXPECT_EQ(layer.DownloadsPaused(), step.paused);
        EXPECT_EQ(PauseText(), step.paused ? "Resume all" : "Pause all");
    }
    EXPECT_FALSE(Listed(layer, "c")->isDownloading) << "a removed course is no longer queued";
}
