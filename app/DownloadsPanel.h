// The downloads panel, opened from the download indicator ("DownloadsButton"): every
// queued course in the queue's order (the running one first) with its title, state,
// progress and what of it is on the device; "Move up" ("MoveUpButton") and "Remove"
// ("RemoveFromQueueButton") on each row, "Pause all" / "Resume all"
// ("PauseAllButton") and "Close" under the list. Every control is a button, so the
// keyboard and the game pad reach it all; "Cancel" closes it. The rows are made
// again when the queue's courses or order change, and refreshed each frame
// otherwise; the bytes on the device are counted again once a second.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "service/LessonSource.h"
#include "service/OVRA_ServiceLayer.h"
#include "support/MenuEventHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Scene;
class ScreenKit;
class SceneObject;
class UiImage;

// Shows a control while another object is shown.
class ShownWith : public Component {
public:
    Ref<SceneObject> leader;
    Ref<SceneObject> follower;
    void OnUpdate() override;
};

class DownloadsPanel : public Component {
public:
    Ref<OVRA::OVRA_ServiceLayer> layer;
    Ref<MenuEventHandler> menu;
    Ref<SceneObject> list;
    Ref<Text> emptyMessage;
    Ref<Button> pauseAllButton;

    void OnUpdate() override;

    void Open();
    void Close();
    void TogglePause();

    // The panel over `root` (the screens' canvas object), and "DownloadsButton" in
    // `menu` (the main menu), on the download indicator's top edge while it shows.
    static DownloadsPanel& Build(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                                 SceneObject& menu, SceneObject& indicator);

    // What a row says, from the course and the queue's state.
    static std::string StateText(bool running, bool paused, bool connected, float progress);
    static std::string SizeText(std::uint64_t bytesOnDevice, int videosOnDevice, int videos);

private:
    struct Row {
        std::shared_ptr<OVRA::LessonSource> course;
        Ref<Text> state, size;
        Ref<UiImage> bar;
        Ref<Button> moveUp;
    };
    void MakeRows(const std::vector<std::shared_ptr<OVRA::LessonSource>>& queued);
    SceneObject& MakeRow(ScreenKit& kit, SceneObject& list, const OVRA::LessonSource& course, Row& row);
    void RefreshRows(bool countBytes);
    void CountOnDevice(const OVRA::LessonSource& course, Row& row) const;

    std::vector<Row> rows;
    std::vector<std::shared_ptr<OVRA::LessonSource>> shownQueue;
    double lastCount = -1;
};
