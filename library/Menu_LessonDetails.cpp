/*
 * Fills the details view of one course and keeps it current, in one of two modes: with a record in
 * data, or pending with only the list entry in shownSource. ShowCourse and ShowPending choose the
 * mode, and both rebuild the video buttons and the watch marks. OnUpdate then polls: a pending
 * entry gets its failure text and delete control refreshed, a record its buttons, download
 * controls and marks. Button k stands for walk position pageLimit * currentPage + 1 + k, so a
 * change of currentPage must be followed by GenerateButtons.
 */
#include "library/Menu_LessonDetails.h"

#include "library/LessonTile.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/store/Files.h"
#include "service/CourseFetcher.h"
#include "service/StorageLayout.h"

#include "service/VideoFileNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

template <class Element>
void ShowIf(const Ref<Element>& element, bool shown) {
    if (element) element->Object().SetActive(shown);
}

Text* FirstLabel(SceneObject& object) { return object.GetComponentInChildren<Text>(true); }

} // namespace

void Menu_LessonDetails::OnStart() {
    // These start hidden; the per-frame refresh shows the ones the course calls for.
    ShowIf(resumeButton, false);
    ShowIf(stopButton, false);
    ShowIf(continueCourseButton, false);
    ShowFailure("");
    EnsureProgressArea();
}

// The container gives the bar its full width and is also what gets switched on and off with the
// download. One that is already set is kept.
void Menu_LessonDetails::EnsureProgressArea() {
    if (progressParentRect || !progressBar) return;
    if (SceneObject* parent = progressBar->Object().Parent())
        progressParentRect = parent->GetComponent<RectTransform>();
}

// ---- Filling ------------------------------------------------------------------------

void Menu_LessonDetails::SetDataFromTile(const LessonTile& tile) {
    // A tile without cover art passes null, which clears the previous course's picture.
    std::shared_ptr<Texture> picture = tile.coverArt ? tile.coverArt->texture : nullptr;
    if (tile.data)
        ShowCourse(tile.data, std::move(picture));
    else
        ShowPending(tile.source, std::move(picture));
}

void Menu_LessonDetails::ShowCourse(std::shared_ptr<OVRA::LessonData> record, std::shared_ptr<Texture> picture) {
    // A null record leaves the course shown before in place.
    if (!record) return;
    data = std::move(record);
    shownSource = data->source;
    if (cover) cover->SetTexture(std::move(picture));
    ShowFailure("");
    if (number) number->SetText(data->number);
    if (title) title->SetText(data->title);
    if (blurb) blurb->SetText(data->blurb);
    // GenerateButtons builds from currentPage, so the reset must come first; a page kept from a
    // longer course could lie past the end of this one.
    currentPage = 0;
    GenerateButtons();
    if (content) content->SetInsetAndSizeFromParentEdge(RectEdge::Top, 0, kContentHeight);
    if (confirmationText) confirmationText->SetText(ConfirmationFor(data->title));
    // Forced, so that the new buttons get their marks in this call and not at the next update.
    RefreshWatching(true);
}

// The previous course's record, videos and controls go: nothing of it may be
// pressed (or deleted) under this course's name.
void Menu_LessonDetails::ShowPending(std::shared_ptr<OVRA::LessonSource> entry, std::shared_ptr<Texture> picture) {
    data.reset();
    shownSource = std::move(entry);
    if (cover) cover->SetTexture(std::move(picture));
    if (number) number->SetText(shownSource ? shownSource->number : std::string());
    if (title) title->SetText(shownSource ? shownSource->title : std::string());
    if (blurb) blurb->SetText("");
    currentPage = 0;
    // With data gone the video list is empty, so this only removes the old buttons and updates the
    // page controls.
    GenerateButtons();
    // Resume, stop, the bar and the status line are cleared here because OnUpdate returns before
    // RefreshDownloadControls while there is no record.
    ShowIf(resumeButton, false);
    ShowIf(stopButton, false);
    if (progressParentRect) progressParentRect->Object().SetActive(false);
    if (progressStateMessage) progressStateMessage->SetText("");
    if (confirmationText) confirmationText->SetText(ConfirmationFor(shownSource ? shownSource->title : ""));
    if (shownSource) RefreshPending(*shownSource);
    RefreshWatching(true);
}

void Menu_LessonDetails::RetryRequest() {
    // Applies to the pending mode only: once a record is shown there is no course data to ask for.
    if (data || !shownSource || !serviceLayer) return;
    serviceLayer->RetestConnection();
    // A fetch that has not ended yet waits for the connection and goes on by itself.
    if (!shownSource->dataFailure.empty()) serviceLayer->RequestLessonData(shownSource);
    // Updates the failure line at once instead of at the next frame.
    RefreshPending(*shownSource);
}

// The causes are ranked: a lost connection hides an ended sign-in, and both hide the entry's own
// failure. When connected and signed in, an empty failure gives an empty text, which hides the
// line and the retry control.
std::string Menu_LessonDetails::PendingReason(bool connected, bool signedIn, const std::string& failure) {
    const std::string lead = "Could not load this course: ";
    if (!connected) return lead + OVRA::CourseFetcher::kUnreachableReason;
    if (!signedIn) return lead + "the sign-in has ended.";
    return failure;
}

// The entry's message outlives the work it spoke of, so outside a download only "Finished!"
// passes, and only for a complete course on the device. A failure outranks it.
std::string Menu_LessonDetails::StatusLine(const OVRA::LessonSource& entry, bool complete) {
    if (entry.isDownloading) return entry.downloadMessage;
    if (!entry.downloadFailure.empty()) return entry.downloadFailure;
    if (entry.downloadMessage == "Finished!" && entry.existsLocally && complete) return entry.downloadMessage;
    return {};
}

void Menu_LessonDetails::RefreshPending(const OVRA::LessonSource& entry) {
    // Without a service layer the course counts as unreachable.
    bool connected = serviceLayer && serviceLayer->IsConnected();
    bool signedIn = serviceLayer && serviceLayer->IsSignedIn();
    ShowFailure(PendingReason(connected, signedIn, entry.dataFailure));
    // Delete is offered even without a record, as long as the entry has something on the device,
    // but cannot be pressed during a download.
    ShowIf(deleteButton, entry.existsLocally);
    if (deleteButton) deleteButton->SetInteractable(!entry.isDownloading);
}

void Menu_LessonDetails::ShowFailure(const std::string& reason) {
    if (failureText) {
        // Runs every frame in pending mode, so the text is set only when it differs.
        if (failureText->GetText() != reason) failureText->SetText(reason);
        ShowIf(failureText, !reason.empty());
    }
    ShowIf(retryButton, !reason.empty());
}

std::string Menu_LessonDetails::ConfirmationFor(const std::string& courseTitle) {
    return "Are you sure you want to delete: \n <B>" + courseTitle + "</B>";
}

// ---- Video buttons ------------------------------------------------------------------

void Menu_LessonDetails::GenerateButtons() {
    // The old clones go at once, so they never stand beside the new ones made further down.
    for (const Ref<Button>& button : buttons)
        if (button) GetScene().DestroyImmediate(button->Object());
    buttons.clear();
    std::vector<OVRA::Videos> videos = data ? data->GetVideoList() : std::vector<OVRA::Videos>();
    // With a pageLimit of 10 and 25 videos, page 1 covers indices 10 to 19 and page 2 covers 20 to
    // 24.
    const int first = pageLimit * currentPage;
    for (int i = first; i < pageLimit * (currentPage + 1) && i < static_cast<int>(videos.size()); ++i)
        MakeVideoButton(videos[static_cast<std::size_t>(i)], i);
    // New clones join the prototype's siblings, so the page groups are moved to the two ends again
    // after each build.
    if (pageGroup1) pageGroup1->Object().SetAsFirstSibling();
    if (pageGroup2) pageGroup2->Object().SetAsLastSibling();
    UpdatePageGroups(static_cast<int>(videos.size()));
    marksVersion = ~0ull; // new buttons carry no marks yet
}

// Here i is the zero-based index in the whole course, not on the page; names and playback use i +
// 1.
void Menu_LessonDetails::MakeVideoButton(const OVRA::Videos& video, int i) {
    if (!buttonPrototype) return;
    SceneObject& clone = GetScene().Clone(*buttonPrototype, buttonPrototype->Parent());
    // Scripts press a video by the walk position it plays.
    clone.name = "Video " + std::to_string(i + 1);
    if (Text* label = FirstLabel(clone)) label->SetText(video.title);
    if (auto* rect = clone.GetComponent<RectTransform>()) {
        float h = rect->Height();
        // Height() leaves out the scale, so the step multiplies it in and adds a gap of 10: for h
        // = 50, s = 1 and i = 2 the offset is 10 + 2 * 60 = 130.
        float s = rect->LocalScale().y;
        rect->SetInsetAndSizeFromParentEdge(RectEdge::Top, 10 + static_cast<float>(i) * (h * s + 10), h);
    }
    Button* button = clone.GetComponent<Button>();
    if (!button) return;
    buttons.emplace_back(button);
    // The clone brings the prototype's click actions with it; they are dropped so that a press
    // starts this video alone.
    button->onClick.Clear();
    // A Ref rather than a bare pointer: a press after the menu is destroyed does nothing.
    Ref<Menu_LessonDetails> self(this);
    button->onClick.Add([self, i] {
        if (self) self->PlayVideo(i + 1);
    });
    // Switched on explicitly, so the prototype itself can stay inactive in the scene.
    clone.SetActive(true);
}

void Menu_LessonDetails::UpdatePageGroups(int videoCount) {
    bool paged = videoCount > pageLimit;
    ShowIf(pageGroup1, paged);
    ShowIf(pageGroup2, paged);
    const std::int32_t last = LastPageIndex();
    const std::string label = PageLabel(currentPage, last);
    if (pageLabel1) pageLabel1->SetText(label);
    if (pageLabel2) pageLabel2->SetText(label);
    // Back is off on the first page and forward on the last; with a single page both are off.
    for (const Ref<Button>* back : {&pageBack1, &pageBack2})
        if (*back) (*back)->SetInteractable(currentPage != 0);
    for (const Ref<Button>* forward : {&pageForward1, &pageForward2})
        if (*forward) (*forward)->SetInteractable(currentPage != last);
}

std::int32_t Menu_LessonDetails::LastPageIndex() const {
    std::int32_t count = data ? data->GetVideoCount() : 0;
    // Also keeps a zero pageLimit from reaching the division.
    if (count < 1 || pageLimit < 1) return 0;
    // Subtracting one keeps a full last page from adding an empty one: 20 videos at 10 a page give
    // 19 / 10 = 1, two pages, while 21 give 2.
    return (count - 1) / pageLimit;
}

std::string Menu_LessonDetails::PageLabel(std::int32_t page, std::int32_t lastPage) {
    return std::to_string(page + 1) + "/" + std::to_string(lastPage + 1);
}

void Menu_LessonDetails::ChangePage(bool forward) {
    std::int32_t last = LastPageIndex();
    // Stepping past either end stays on the same page; the buttons are rebuilt even then.
    currentPage = forward ? std::min(currentPage + 1, last) : std::max(currentPage - 1, 0);
    GenerateButtons();
}

// ---- Actions ------------------------------------------------------------------------

void Menu_LessonDetails::SetProgress(float newProgress) {
    progress = newProgress;
    EnsureProgressArea();
    // The value is kept even when there is no bar to size.
    if (!progressBar || !progressParentRect) return;
    if (RectTransform* bar = progressBar->GetRectTransform())
        bar->SetInsetAndSizeFromParentEdge(RectEdge::Left, 0,
                                           LessonTile::BarWidth(progressParentRect->Width(), progress));
}

void Menu_LessonDetails::PlayVideo(int i) {
    // i is the walk position counted from 1. Without a record or an installed playLesson the press
    // does nothing.
    if (!data || !playLesson) return;
    playLesson(data, i, true);
}

void Menu_LessonDetails::ResumeRequest() {
    // Resuming is the ordinary download request for the record's entry.
    if (data && serviceLayer) serviceLayer->RequestLessonDownload(data->source);
}

void Menu_LessonDetails::CancelRequest() {
    if (data && serviceLayer) serviceLayer->CancelRequest(data->source, data);
}

// ---- Per frame ----------------------------------------------------------------------

void Menu_LessonDetails::OnUpdate() {
    FitContentWidth();
    // Connection, sign-in and failure can change without a call to this menu, so the pending state
    // is read again each frame.
    if (!data && shownSource) RefreshPending(*shownSource);
    // File paths and watch records are looked up by safetitle, so nothing below can work without
    // it.
    if (!data || data->safetitle.empty()) return;
    // Comes before the other refreshes, so that they use the new record and any rebuilt buttons
    // within the same frame.
    FollowLatestRecord();
    EnableVideoButtons();
    if (data->source) RefreshDownloadControls(*data->source);
    RefreshWatching();
}

// A download fetches the course data again and the service layer keeps the new
// record in place of the one shown here; without following it, a finished course
// would still offer to resume.
void Menu_LessonDetails::FollowLatestRecord() {
    if (!serviceLayer) return;
    for (const std::shared_ptr<OVRA::LessonData>& known : serviceLayer->localLessons) {
        if (!known || known == data || known->safetitle != data->safetitle) continue;
        // Compared before data is replaced, while both records are still at hand.
        bool sameVideos = known->GetVideoCount() == data->GetVideoCount();
        data = known;
        if (data->source) shownSource = data->source;
        if (!sameVideos) {
            // A shorter list can leave the page past the end: on page 2 at 10 a page, a new count
            // of 12 has last page 1, so page 1 is shown.
            currentPage = std::min(currentPage, LastPageIndex());
            GenerateButtons();
        }
        return;
    }
}

void Menu_LessonDetails::FitContentWidth() {
    if (!content) return;
    RectTransform* parent = content->ParentRect();
    Vector2 parentSize = parent ? parent->Size() : Vector2();
    // The content fills its parent's width but does not go below kMinimumContentWidth.
    content->SetSizeWithCurrentAnchors(RectAxis::Horizontal, std::max(kMinimumContentWidth, parentSize.x), parentSize);
}

// n is the walk position counted from 1, not the video's number field.
void Menu_LessonDetails::EnableVideoButtons() {
    const std::string root = serviceLayer ? serviceLayer->baseURL : Platform::PersistentDataPath();
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        // A button that is gone is skipped but still counted, so the later ones keep their
        // positions.
        if (!buttons[k]) continue;
        // On page 1 with a pageLimit of 10, k = 3 gives 10 + 1 + 3 = 14.
        auto n = static_cast<std::int32_t>(pageLimit * currentPage + 1 + static_cast<std::int32_t>(k));
        std::optional<std::string> file = OVRA::StorageLayout::VideoFile(root, data->safetitle, n);
        buttons[k]->SetInteractable(file && Files::FileExists(*file));
    }
}

void Menu_LessonDetails::RefreshDownloadControls(const OVRA::LessonSource& entry) {
    if (progressParentRect) progressParentRect->Object().SetActive(entry.isDownloading);
    if (entry.isDownloading && serviceLayer && serviceLayer->CurrentRequestSource()) {
        // An entry can be marked as downloading while the current request is for another course;
        // its bar then stays at the stub width.
        bool current = serviceLayer->CurrentRequestSource()->safetitle == data->safetitle;
        SetProgress(current ? serviceLayer->GetRequestProgress() : 0);
    }
    // The course-data fetch says "Downloading..." for a course that is only looked
    // at: the line speaks of a download only while there is one.
    if (progressStateMessage) {
        std::string line = StatusLine(entry, data->isComplete);
        if (progressStateMessage->GetText() != line) progressStateMessage->SetText(line);
    }
    bool signedIn = serviceLayer && serviceLayer->IsSignedIn();
    if (entry.isDownloading || data->isComplete)
        ShowIf(resumeButton, false);
    else if (signedIn)
        ShowIf(resumeButton, true);
    ShowIf(stopButton, entry.isDownloading);
    ShowIf(deleteButton, entry.existsLocally);
    if (deleteButton) deleteButton->SetInteractable(!entry.isDownloading);
}

// ---- Where the account left off -------------------------------------------------------

std::string Menu_LessonDetails::WatchedLineText(int watched, int count) {
    return std::to_string(watched) + " of " + std::to_string(count) + " watched";
}

std::string Menu_LessonDetails::ContinueText(const std::string& videoTitle, double seconds) {
    // Negative and non-finite positions become 0, since converting NaN or infinity to an integer
    // is undefined. Fractions are cut: 3725.9 becomes 3725 and shows as 1:02:05, while 754 shows
    // as 12:34.
    long long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
    char clock[32];
    if (whole >= 3600)
        std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(clock, sizeof clock, "%02lld:%02lld", whole / 60, whole % 60);
    return "Continue: " + videoTitle + " at " + clock;
}

float Menu_LessonDetails::WatchShare(const OVRA::WatchRecord* record) {
    // A missing record or an unknown duration gives no share, which also avoids a division by
    // zero. A position of 90 in 360 gives 0.25, and one past the end gives 1.
    if (!record || record->duration <= 0 || record->position <= 0) return 0;
    return static_cast<float>(std::clamp(record->position / record->duration, 0.0, 1.0));
}

// The marks follow the history: they are made again when it changes, when another
// course or page shows, and the Continue control follows its file every frame.
void Menu_LessonDetails::RefreshWatching(bool force) {
    const OVRA::WatchHistory* history = watchHistory.get();
    std::uint64_t version = history ? history->Version() : 0;
    // marksCourse is only compared as an address here, so a record replaced by FollowLatestRecord
    // triggers new marks even when the history has not changed.
    if (force || version != marksVersion || data.get() != marksCourse || currentPage != marksPage) {
        marksVersion = version;
        marksCourse = data.get();
        marksPage = currentPage;
        ShowVideoMarks(history);
    }
    // Outside the condition because a video file can come or go without a new history version.
    ShowContinue(history);
}

void Menu_LessonDetails::ShowVideoMarks(const OVRA::WatchHistory* history) {
    // Without an account, a history or a record, the watched line, ticks and bars are all hidden
    // rather than left from before.
    const bool known = history && !history->Account().empty() && data;
    const int count = data ? data->GetVideoCount() : 0;
    if (watchedLine) {
        bool shown = known && count > 0;
        if (shown) watchedLine->SetText(WatchedLineText(history->WatchedCount(data->safetitle, count), count));
        ShowIf(watchedLine, shown);
    }
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        if (!buttons[k]) continue;
        SceneObject& object = buttons[k]->Object();
        const int n = pageLimit * currentPage + 1 + static_cast<int>(k);
        const OVRA::WatchRecord* record = known ? history->Find(data->safetitle, n) : nullptr;
        const bool watched = record && record->watched;
        // A watched video shows its tick instead of a bar, whatever position is recorded.
        const float share = watched ? 0 : WatchShare(record);
        if (SceneObject* tick = object.FindChild(kWatchedMarkName)) tick->SetActive(watched);
        if (SceneObject* bar = object.FindChild(kWatchBarName)) {
            bar->SetActive(share > 0);
            RectTransform* rect = bar->GetComponent<RectTransform>();
            RectTransform* area = object.GetComponent<RectTransform>();
            // A button 400 wide with a share of 0.25 gets a bar 100 wide.
            if (rect && area && share > 0)
                rect->SetInsetAndSizeFromParentEdge(RectEdge::Left, 0, area->Width() * share);
        }
    }
}

void Menu_LessonDetails::ShowContinue(const OVRA::WatchHistory* history) {
    if (!continueCourseButton) return;
    // The candidate has to pass each test below; any failure sets it back to null, which hides the
    // control.
    const OVRA::WatchRecord* latest = nullptr;
    if (history && data) {
        latest = history->LatestUnwatched(data->safetitle);
        // A lesson that would start from its beginning is not offered as one to continue.
        if (latest && history->StartPosition(latest->course, latest->number) <= 0) latest = nullptr;
    }
    std::vector<OVRA::Videos> videos;
    if (latest) videos = data->GetVideoList();
    // The title is read at number - 1 further down, so a record beyond the list, such as number 12
    // in a course of 10, is dropped.
    if (latest && (latest->number > static_cast<int>(videos.size()))) latest = nullptr;
    if (latest) {
        std::optional<std::string> file = OVRA::StorageLayout::VideoFile(Platform::PersistentDataPath(),
                                                                         data->safetitle, latest->number);
        if (!file || !OVRA::VideoFileNames::IsPresent(*file)) latest = nullptr;
    }
    const bool shown = latest != nullptr;
    // Zero means nothing to continue; ContinueCourse relies on it.
    continueNumber = shown ? latest->number : 0;
    if (shown) {
        const std::string text = ContinueText(videos[static_cast<std::size_t>(latest->number - 1)].title,
                                              latest->position);
        if (Text* label = FirstLabel(continueCourseButton->Object()); label && label->GetText() != text)
            label->SetText(text);
    }
    // The default selection moves only when the control appears or disappears, not every frame.
    if (continueCourseButton->Object().ActiveSelf() != shown) {
        continueCourseButton->Object().SetActive(shown);
        if (menuSelection) {
            // The usual first control is saved once, before the first overwrite. Saving it again
            // on hiding would record the Continue button itself, and the original selection could
            // not be restored.
            if (!usualFirstKnown) usualFirstControl = menuSelection->defaultSelection;
            usualFirstKnown = true;
            menuSelection->defaultSelection = shown ? &continueCourseButton->Object() : usualFirstControl.Get();
        }
    }
}

void Menu_LessonDetails::ContinueCourse() {
    // Plays the number found by the last ShowContinue, the one named on the button.
    if (continueNumber > 0) PlayVideo(continueNumber);
}
