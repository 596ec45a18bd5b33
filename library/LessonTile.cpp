#include "library/LessonTile.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"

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
        cancel->onClick.Add([this] { CancelLessonRequest(); });
    }
}

void LessonTile::OnStart() { EnsureProgressArea(); }

void LessonTile::OnUpdate() {
    if (state == TileStates::Downloading && source && number) number->SetText(source->downloadMessage);
}

void LessonTile::SetSource(std::shared_ptr<OVRA::LessonSource> lesson) {
    source = std::move(lesson);
    if (source) {
        if (title) title->SetText(source->title);
        if (number) number->SetText(source->number);
    }
    SetState(TileStates::Purchased);
}

void LessonTile::SetDownloading() {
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
    if (!newData) return;
    data = std::move(newData);
    if (number) number->SetText(data->number);
    if (title) title->SetText(data->title);
}

void LessonTile::CancelLessonRequest() { cancelHandlers.Run(this); }

float LessonTile::BarWidth(float areaWidth, float value) {
    return kBarStub + (areaWidth - kBarStub) * std::clamp(value, 0.0f, 1.0f);
}

void LessonTile::SetState(TileStates newState) {
    state = newState;
    ShowIf(readyIcon, state == TileStates::Purchased);
    ShowIf(downloadingIcon, state == TileStates::Downloading);
    ShowIf(deleteButton, state == TileStates::Downloading);
    ShowIf(localIcon, state == TileStates::Local);
    if (progressBar)
        if (SceneObject* container = progressBar->Object().Parent())
            container->SetActive(state == TileStates::Downloading);
}

void LessonTile::EnsureProgressArea() {
    if (progressParentRect || !progressBar) return;
    if (SceneObject* parent = progressBar->Object().Parent())
        progressParentRect = parent->GetComponent<RectTransform>();
}
