// The screen of one course: cover, number, title, blurb, its videos as a paged list
// of buttons between two identical page groups, the download controls (resume,
// stop, delete through a confirmation) and the download progress with the course's
// status text. Rules: the controls follow the course entry's state every frame; a
// video button is enabled once the file of its walk position (counted from 1) is in
// the course folder; the video buttons exist only for the shown page.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/WatchHistory.h"
#include "support/EnableSelection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LessonTile;

class Menu_LessonDetails : public Component {
public:
    static constexpr float kContentHeight = 2068;
    static constexpr float kMinimumContentWidth = 512;

    Ref<ScrollRect> view;
    Ref<VerticalLayoutGroup> layout;
    Ref<SceneObject> buttonPrototype;
    Ref<SceneObject> videoPlayerCamera;
    // How to ask the scene's video player to play (the player's screen hands it in).
    OVRA::OVRA_ServiceLayer::PlayLessonHook playLesson;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    Ref<RawImage> cover;
    Ref<Text> number, title, blurb;
    Ref<Button> resumeButton;
    Ref<Button> stopButton;
    Ref<Button> deleteButton;
    Ref<Text> confirmationText;
    Ref<RectTransform> content;
    Ref<RectTransform> pageGroup1;
    Ref<Button> pageForward1, pageBack1;
    Ref<Text> pageLabel1;
    Ref<RectTransform> pageGroup2;
    Ref<Button> pageForward2, pageBack2;
    Ref<Text> pageLabel2;
    std::int32_t pageLimit = 10;
    std::int32_t currentPage = 0;
    Ref<UiImage> progressBar;
    Ref<RectTransform> progressParentRect;
    float progress = 0;
    Ref<Text> progressStateMessage;
    std::vector<Ref<Button>> buttons;
    std::shared_ptr<OVRA::LessonData> data;
    // The course shown: the record's entry, or the entry of a course whose record has
    // not come (then only what its tile knows is shown, never another course's data).
    std::shared_ptr<OVRA::LessonSource> shownSource;
    // Why the shown course's record cannot be had, in one line, and the control that
    // asks for it again; both hidden while there is a record.
    Ref<Text> failureText;
    Ref<Button> retryButton;
    // Where the account left off in this course: "3 of 8 watched", and the first
    // control "Continue: <video title> at 12:34" while a lesson is in progress (its
    // file on the device), which the screen puts at the head of the row of download
    // controls.
    Ref<Text> watchedLine;
    Ref<Button> continueCourseButton;
    std::shared_ptr<OVRA::WatchHistory> watchHistory;
    // The menu's default selection: the Continue control while it shows.
    Ref<EnableSelection> menuSelection;
    // Each video button's marks: a child "WatchedMark" (the tick) and a child
    // "WatchBar" (a thin bar of the position) in the button template.
    static constexpr const char* kWatchedMarkName = "WatchedMark";
    static constexpr const char* kWatchBarName = "WatchBar";

    void OnStart() override;
    void OnUpdate() override;

    void SetDataFromTile(const LessonTile& tile);
    // What SetDataFromTile does with a tile's record and cover picture.
    void ShowCourse(std::shared_ptr<OVRA::LessonData> record, std::shared_ptr<Texture> picture);
    // A course without its record yet: its number, title and cover, no videos, the
    // download controls off (Delete only when it has files on the device).
    void ShowPending(std::shared_ptr<OVRA::LessonSource> entry, std::shared_ptr<Texture> picture);
    // Asks for the shown course's record again (and for the connection, when lost).
    void RetryRequest();
    void GenerateButtons();
    void ChangePage(bool forward);
    void SetProgress(float newProgress);
    void PlayVideo(int i);
    void ResumeRequest();
    void CancelRequest();
    // Plays the lesson the Continue control names, where it was left.
    void ContinueCourse();

    std::int32_t LastPageIndex() const;
    static std::string ConfirmationFor(const std::string& courseTitle);
    static std::string PageLabel(std::int32_t page, std::int32_t lastPage);
    // The line shown while a course has no record: empty while it may still come.
    static std::string PendingReason(bool connected, bool signedIn, const std::string& failure);
    // The status line under the download controls: the entry's message while it is
    // queued or downloading, "Finished!" while the finished course is complete.
    static std::string StatusLine(const OVRA::LessonSource& entry, bool complete);
    static std::string WatchedLineText(int watched, int count);
    static std::string ContinueText(const std::string& videoTitle, double seconds);
    // The share of a lesson's bar: its position over its length, 0 without either.
    static float WatchShare(const OVRA::WatchRecord* record);

private:
    void FitContentWidth();
    void FollowLatestRecord();
    void EnableVideoButtons();
    void RefreshDownloadControls(const OVRA::LessonSource& entry);
    void RefreshPending(const OVRA::LessonSource& entry);
    void ShowFailure(const std::string& reason);
    void MakeVideoButton(const OVRA::Videos& video, int i);
    void UpdatePageGroups(int videoCount);
    void EnsureProgressArea();
    void RefreshWatching(bool force = false);
    void ShowVideoMarks(const OVRA::WatchHistory* history);
    void ShowContinue(const OVRA::WatchHistory* history);

    // What the marks were last made from.
    std::uint64_t marksVersion = ~0ull;
    const void* marksCourse = nullptr;
    std::int32_t marksPage = -1;
    int continueNumber = 0;
    Ref<SceneObject> usualFirstControl;
    bool usualFirstKnown = false;
};
