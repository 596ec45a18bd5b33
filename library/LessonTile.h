// One cell of the library grid: a course's cover, number line, title, the three
// state icons, a progress bar in its container and the cancel control. The tile's
// own scene object carries its button; the library installs the click actions.
// Rules: any element may be absent and is then skipped; the tile owns none of the
// course objects; while Downloading the number line follows the entry's status
// text every frame.
#pragma once

#include "library/TileStates.h"
#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "service/LessonData.h"
#include "service/LessonSource.h"

#include <memory>

class LessonTile : public Component {
public:
    using SetTileEvent = CallbackList<LessonTile*, bool>;
    using CancelEvent = CallbackList<LessonTile*>;

    static constexpr const char* kWaitingText = "Waiting for download...";
    static constexpr float kBarStub = 10;

    Ref<RawImage> coverArt;
    Ref<Text> number;
    Ref<Text> title;
    Ref<UiImage> readyIcon;
    Ref<UiImage> downloadingIcon;
    Ref<UiImage> deleteButton;
    Ref<UiImage> localIcon;
    // Shown in Local in place of localIcon while some of the course's videos are not
    // on the device, its label saying how many are ("2 of 3 on device").
    Ref<UiImage> partialIcon;
    Ref<Text> partialLabel;
    Ref<UiImage> progressBar;
    Ref<RectTransform> progressParentRect;
    float progress = 0;
    std::shared_ptr<OVRA::LessonSource> source;
    std::shared_ptr<OVRA::LessonData> data;
    TileStates state = TileStates::Error;
    SetTileEvent handler;
    CancelEvent cancelHandlers;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    void SetSource(std::shared_ptr<OVRA::LessonSource> lesson);
    void SetDownloading();
    void SetProgress(float newProgress);
    void SetLocal();
    void SetData(std::shared_ptr<OVRA::LessonData> newData);
    void CancelLessonRequest();

    // The bar's width for an area this wide: a 10-unit stub at 0, the area at 1.
    static float BarWidth(float areaWidth, float value);
    // How many of a course's videos are in the storage root (walk order, any file
    // the player counts as present).
    static int VideosOnDevice(const OVRA::LessonData& record, const std::string& root);
    static std::string PartialText(int present, int count);

private:
    void SetState(TileStates newState);
    void EnsureProgressArea();
    bool ShowPartial();
};
