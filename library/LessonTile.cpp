/*
 * Moves a tile between Purchased, Downloading and Local. The setters fill the labels, and SetState
 * alone switches the icons, the cancel control and the bar's container to match. SetProgress and
 * SetData leave the state as it is, so a record must be set before SetLocal for the partial icon
 * to be considered.
 */
#include "library/LessonTile.h"

#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

#include <algorithm>

namespace {

template <class Element>
void ShowIf(const Ref<Element>& element, bool shown) {
    if (element) element->Object().SetActive(shown);
}

} // namespace

// Bound here so that every clone of the template presses its own cancel: a clone
// copies the template's click actions, which name the template.
void LessonTile::OnCreate() {
    if (!deleteButton) return;
    if (Button* cancel = deleteButton->GetComponent<Button>()) {
        cancel->onClick.Clear();
        // Listeners get this tile as their argument, so one handler can serve many tiles.
        cancel->onClick.Add([this] { CancelLessonRequest(); });
    }
}

void LessonTile::OnStart() { EnsureProgressArea(); }

void LessonTile::OnUpdate() {
    if (state == TileStates::Downloading && source && number) number->SetText(source->downloadMessage);
}

// A null lesson still puts the tile in Purchased, with the labels left as they were.
void LessonTile::SetSource(std::shared_ptr<OVRA::LessonSource> lesson) {
    source = std::move(lesson);
    if (source) {
        if (title) title->SetText(source->title);
        if (number) number->SetText(source->number);
    }
    SetState(TileStates::Purchased);
}

void LessonTile::SetDownloading() {
    // With a source set, the next OnUpdate replaces this text with the entry's download message.
    if (number) number->SetText(kWaitingText);
    SetState(TileStates::Downloading);
}

void LessonTile::SetProgress(float newProgress) {
    progress = newProgress;
    // A tile cloned this frame has not had its first activation yet.
    EnsureProgressArea();
    if (!progressBar || !progressParentRect) return;
    RectTransform* bar = progressBar->GetRectTransform();
    if (bar) bar->SetInsetAndSizeFromParentEdge(RectEdge::Left, 0, BarWidth(progressParentRect->Width(), progress));
}

void LessonTile::SetLocal() { SetState(TileStates::Local); }

void LessonTile::SetData(std::shared_ptr<OVRA::LessonData> newData) {
    // A null record is ignored and the earlier one stays.
    if (!newData) return;
    data = std::move(newData);
    if (number) number->SetText(data->number);
    if (title) title->SetText(data->title);
}

void LessonTile::CancelLessonRequest() { cancelHandlers.Run(this); }

// The stub keeps a bar visible at zero. For an area 210 wide, 0.5 gives 10 + 200 * 0.5 = 110;
// values outside 0..1 are clamped first.
float LessonTile::BarWidth(float areaWidth, float value) {
    return kBarStub + (areaWidth - kBarStub) * std::clamp(value, 0.0f, 1.0f);
}

void LessonTile::SetState(TileStates newState) {
    state = newState;
    ShowIf(readyIcon, state == TileStates::Purchased);
    ShowIf(downloadingIcon, state == TileStates::Downloading);
    ShowIf(deleteButton, state == TileStates::Downloading);
    // Files are looked at only in Local, and the result picks exactly one of the two icons below.
    const bool partial = state == TileStates::Local && ShowPartial();
    ShowIf(localIcon, state == TileStates::Local && !partial);
    ShowIf(partialIcon, partial);
    if (progressBar)
        if (SceneObject* container = progressBar->Object().Parent())
            container->SetActive(state == TileStates::Downloading);
}

// A container that is already set is kept; otherwise the lookup is repeated on each call until it
// succeeds.
void LessonTile::EnsureProgressArea() {
    if (progressParentRect || !progressBar) return;
    if (SceneObject* parent = progressBar->Object().Parent())
        progressParentRect = parent->GetComponent<RectTransform>();
}

// A stopped or failed download leaves a course on the device without all its
// videos: the tile says how far it got.
bool LessonTile::ShowPartial() {
    // Without a record or videos there is nothing to count, so the plain local icon shows.
    if (!data || data->GetVideoCount() == 0) return false;
    const int count = data->GetVideoCount();
    const int present = VideosOnDevice(*data, Platform::PersistentDataPath());
    if (present >= count) return false;
    if (partialLabel) partialLabel->SetText(PartialText(present, count));
    return true;
}

int LessonTile::VideosOnDevice(const OVRA::LessonData& record, const std::string& root) {
    int present = 0;
    for (const OVRA::Videos& video : record.GetVideoList()) {
        std::optional<std::string> path = OVRA::StorageLayout::VideoFile(root, record.safetitle, video.number);
        // A video for which no path can be formed counts as absent.
        if (path && OVRA::VideoFileNames::IsPresent(*path)) ++present;
    }
    return present;
}

std::string LessonTile::PartialText(int present, int count) {
    return std::to_string(present) + " of " + std::to_string(count) + " on device";
}
