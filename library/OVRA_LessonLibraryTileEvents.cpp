// The tile events of OVRA_LessonLibrary: what a click does, the wiring of tiles to
// the service layer's per-course callbacks, their handlers, cancel, delete and the
// progress bar of the downloading course's tile.
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_LessonLibrary.h"
#include "support/MenuEventHandler.h"

namespace OVRA {

// The live tile is asked first because FinishDownloadEvent hands a tile its new record without
// updating selectedData.
std::shared_ptr<LessonData> OVRA_LessonLibrary::SelectedData() const {
    if (selectedTile) return selectedTile->data;
    return selectedData;
}

// Clears the button's actions first, so a tile carries exactly one set. Each action
// runs whatever the earlier ones found.
void OVRA_LessonLibrary::InstallClickActions(LessonTile* tile) {
    if (!tile) return;
    Button* button = tile->GetComponent<Button>();
    if (!button) return;
    button->onClick.Clear();
    Ref<OVRA_LessonLibrary> self(this);
    Ref<LessonTile> target(tile);
    // Buttons hold Refs instead of raw pointers, so a click that comes after the library or the
    // tile is gone does nothing.
    button->onClick.Add([self, target] {
        if (self && target) self->SetTileEvent(target.Get(), false);
    });
    // The two menu switches follow the selection, so the details menu is already filled when it is
    // enabled.
    button->onClick.Add([self] {
        if (self)
            if (MenuEventHandler* menu = self->OwnMenu()) menu->_DisableMenu();
    });
    button->onClick.Add([self] {
        if (self)
            if (MenuEventHandler* menu = self->DetailsMenu()) menu->_EnableMenu();
    });
}

// Copies the tile's source, record and cover into the library before anything else, since the next
// regeneration destroys the tile. With forDeletion it stops there: no record is requested and the
// details stay as they are. A null tile clears the selection.
void OVRA_LessonLibrary::SetTileEvent(LessonTile* tile, bool forDeletion) {
    selectedTile = tile;
    selectedSource = tile ? tile->source : nullptr;
    selectedData = tile ? tile->data : nullptr;
    selectedCover = tile && tile->coverArt ? tile->coverArt->texture : nullptr;
    if (forDeletion || !tile) return;
    if (tile->state == TileStates::Purchased && tile->source) {
        Ref<OVRA_LessonLibrary> self(this);
        // The target is added before the request is made, so an answer given during the request
        // call is not missed. DataReadyEvent empties the list again, however many clicks added to
        // it.
        tile->source->dataAvailable.Add([self](std::shared_ptr<LessonData> data) {
            if (self) self->DataReadyEvent(std::move(data));
        });
        if (serviceLayer) serviceLayer->RequestLessonData(tile->source);
    }
    // Shows what the tile holds now; for a purchased course DataReadyEvent refreshes the details
    // once the record arrives.
    if (detailMenu) detailMenu->SetDataFromTile(*tile);
}

// Takes a course's record when the service has it, or straight from ChangeTileStateHandlers when
// it is already among the local lessons. The tile is looked up by safetitle at this moment, so one
// rebuilt since the request still gets the record, and having no tile is no error.
void OVRA_LessonLibrary::DataReadyEvent(std::shared_ptr<LessonData> data) {
    if (!data) return;
    if (data->source) data->source->dataAvailable.Clear();
    if (LessonTile* tile = data->source ? FindTile(data->safetitle) : nullptr) {
        InstallClickActions(tile);
        tile->SetData(data);
    }
    // Compares the source objects, not titles, so a record arriving late for another course does
    // not replace the selected one.
    if (selectedSource && data->source == selectedSource) selectedData = data;
    RefreshDetailsFromSelection();
}

// The selected tile, or the entry and record kept from it once a regeneration has
// destroyed it.
void OVRA_LessonLibrary::RefreshDetailsFromSelection() {
    if (!detailMenu) return;
    if (selectedTile)
        detailMenu->SetDataFromTile(*selectedTile);
    else if (selectedData)
        detailMenu->ShowCourse(selectedData, selectedCover);
    else if (selectedSource)
        detailMenu->ShowPending(selectedSource, selectedCover);
}

void OVRA_LessonLibrary::FinishDownloadEvent(std::shared_ptr<LessonData> data) {
    if (!data) return;
    if (data->source) data->source->finishedDownloading.Clear();
    if (LessonTile* tile = FindTile(data->safetitle)) {
        tile->SetData(data);
        tile->SetLocal();
        ChangeTileStateHandlers(tile, TileStates::Local);
        return;
    }
    if (StateCaption() != kAllStates) RegenerateTiles();
}

// Gives a tile the click, cancel and service callbacks of its new state. The old click actions go
// first in every case, so a state that installs none leaves the button without effect.
void OVRA_LessonLibrary::ChangeTileStateHandlers(LessonTile* tile, TileStates newState) {
    if (!tile) return;
    if (Button* button = tile->GetComponent<Button>()) button->onClick.Clear();
    Ref<OVRA_LessonLibrary> self(this);
    switch (newState) {
    case TileStates::Purchased:
        tile->SetSource(tile->source);
        InstallClickActions(tile);
        break;
    case TileStates::Local: InstallClickActions(tile); break;
    case TileStates::Downloading: {
        // Clearing first keeps one cancel handler, however often the tile enters this state.
        tile->cancelHandlers.Clear();
        tile->cancelHandlers.Add([self](LessonTile* cancelled) {
            if (self) self->CancelRequestAndRevertTile(cancelled);
        });
        if (!tile->source) break;
        tile->source->finishedDownloading.Add([self](std::shared_ptr<LessonData> data) {
            if (self) self->FinishDownloadEvent(std::move(data));
        });
        // A record already among the local lessons is used at once; otherwise the tile waits for
        // dataAvailable.
        std::shared_ptr<LessonData> known;
        if (serviceLayer)
            for (const std::shared_ptr<LessonData>& data : serviceLayer->localLessons)
                if (data && data->safetitle == tile->source->safetitle) {
                    known = data;
                    break;
                }
        if (known && !known->safetitle.empty())
            DataReadyEvent(known);
        else
            tile->source->dataAvailable.Add([self](std::shared_ptr<LessonData> data) {
                if (self) self->DataReadyEvent(std::move(data));
            });
        // Comes after DataReadyEvent, which may just have called SetData on this same tile.
        tile->SetDownloading();
        break;
    }
    case TileStates::Error: break;
    }
}

// The service is told first, while the tile still carries the source and record that identify the
// request.
void OVRA_LessonLibrary::CancelRequestAndRevertTile(LessonTile* tile) {
    if (!tile) return;
    if (serviceLayer) serviceLayer->CancelRequest(tile->source, tile->data);
    ChangeTileStateHandlers(tile, TileStates::Purchased);
}

// The record outlives its files (the details menu still shows it): its completeness
// is measured again, so the menu offers the download once more.
// The details may show a newer record of the course than its tile had (a download
// fetches it again), or none (a course whose record could not be had): the course
// is named by the entry then.
void OVRA_LessonLibrary::DeleteLesson() {
    std::shared_ptr<LessonData> data = SelectedData();
    std::shared_ptr<LessonData> shown = detailMenu ? detailMenu->data : nullptr;
    const std::shared_ptr<LessonSource>& src = selectedSource;
    if (shown && (!data || shown->safetitle == data->safetitle)) data = shown;
    if (!data && src && serviceLayer)
        for (const std::shared_ptr<LessonData>& known : serviceLayer->localLessons)
            if (known && known->safetitle == src->safetitle) data = known;
    if (!data && src) {
        data = std::make_shared<LessonData>(src->number);
        data->safetitle = src->safetitle;
        data->source = src;
    }
    if (serviceLayer) serviceLayer->DeleteCurrentLessonFromStorage(data);
    for (const std::shared_ptr<LessonData>& record : {data, SelectedData(), shown})
        if (record) record->CheckComplete();
    RegenerateTiles();
}

void OVRA_LessonLibrary::UpdateDownloadingTile() {
    if (!serviceLayer) return;
    const std::shared_ptr<LessonSource>& current = serviceLayer->CurrentRequestSource();
    if (!current) return;
    // The tile found last is kept, and the grid is searched again only when that tile is gone or
    // another course is downloading. A course without a tile on this page gives null, so the next
    // call searches again.
    if (!currentRequest || !currentRequest->source || currentRequest->source->safetitle != current->safetitle)
        currentRequest = FindTile(current->safetitle);
    if (currentRequest) currentRequest->SetProgress(serviceLayer->GetRequestProgress());
}

// Returns the first match, skipping destroyed tiles and tiles without a source.
LessonTile* OVRA_LessonLibrary::FindTile(const std::string& safetitle) const {
    for (const Ref<LessonTile>& tile : tiles)
        if (tile && tile->source && tile->source->safetitle == safetitle) return tile.Get();
    return nullptr;
}

MenuEventHandler* OVRA_LessonLibrary::OwnMenu() const { return GetComponent<MenuEventHandler>(); }

MenuEventHandler* OVRA_LessonLibrary::DetailsMenu() const {
    return detailMenu ? detailMenu->GetComponent<MenuEventHandler>() : nullptr;
}

} // namespace OVRA
