// The hub of the content service client: one component that owns the sign-in record,
// the known courses (`availableLessons`), their data (`localLessons`), the download
// queue and the storage root. Screens poll its state each frame and call its
// operations; it answers through the callbacks on each course and `onAuthResponse`.
// Rules: everything runs on the main thread; frame tasks it returns (AuthRoutine,
// ReauthRoutine, TestConnection, RequestDataRoutine, RequestLessonRoutine) use the
// component and must be started on it; RequestCover uses only the storage root and
// may run on any component. A name from outside becomes a path only through
// StorageLayout, so nothing is read or written outside `baseURL`, and only http(s)
// addresses from the service are fetched. Tokens and passwords never reach the log.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Platform.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/ui/RawImage.h"
#include "service/LessonData.h"
#include "service/LessonSource.h"
#include "service/SerializedTimestamp.h"
#include "service/UserResponse.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HttpOperation;
class ImageWriteOperation;
class Reachability;

namespace OVRA {

class OVRA_ServiceLayer : public Component {
public:
    using OnAuthResponse = CallbackList<>;
    // Asks the scene's video player to play video `number` of a course, shown or not.
    // The player is a component of another folder; it hands this in with itself.
    using PlayLessonHook =
        std::function<void(Component& player, const std::shared_ptr<LessonData>& data, int number, bool show)>;
    using UtcClock = std::function<Platform::TimePoint()>;
    // Free bytes of the file system that holds a path; empty when it cannot be told.
    using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& path)>;

    // What the running download task has counted (kept after its end until the next
    // download begins counting), for developer panels and tests.
    struct DownloadTaskState {
        std::shared_ptr<LessonData> data;
        float accumulatedProgress = 0; // units of work done: the course data, then one per video
        float totalProgressLimit = 0;  // 2 + the number of videos
        int walkPosition = -1;         // index of the current video in walk order
        std::int32_t currentVideo = 0; // its number
    };

    static constexpr const char* lastLogStateKey = "LastLogState";

    OnAuthResponse onAuthResponse;
    std::shared_ptr<UserResponse> userQuery = std::make_shared<UserResponse>();
    std::vector<std::shared_ptr<LessonSource>> availableLessons;
    std::vector<std::shared_ptr<LessonData>> localLessons;
    std::int32_t placeholderAmount = 100;
    // The scene's video player and how to ask it to play; both must be set for the
    // start-up pick to play anything.
    Ref<Component> sequenceController;
    PlayLessonHook playLesson;

private:
    FileTimeTicks accessTimeout = std::chrono::hours(1);
    FileTimeTicks refreshTimeout = std::chrono::hours(24 * 30);
    bool isConnected = false;
    bool signedIn = false;
    bool isPopulated = false;

public:
    // The storage root, one for the whole program; only the creation step sets it.
    static inline std::string baseURL;

    // Scheme and host of the course service ("https://api.example.com"), set by the
    // app from its configuration; requests go to apiBase + "/apiv2/...".
    std::string apiBase;
    // The current UTC time; tests put a fixed clock here.
    UtcClock utcNow = [] { return Platform::UtcNow(); };
    // Asked for the free space of the storage root once a video's length is known;
    // empty: the file system's own answer. Tests put a small disk here.
    FreeSpaceQuery freeSpace;

    bool IsConnected() const { return isConnected; }
    bool IsSignedIn() const { return signedIn; }
    bool IsPopulated() const { return isPopulated; }
    const std::shared_ptr<LessonSource>& CurrentRequestSource() const { return currentRequestSource; }

    void OnCreate() override;  // storage root, connection test, login file
    void OnStart() override;   // restore the sign-in, scan local storage, start-up pick
    void OnUpdate() override;  // the queue pump

    void InitializeService();
    Task<> TestConnection();
    void SortLessons();
    void ClearStorage();
    void DeleteCurrentLessonFromStorage(std::shared_ptr<LessonData> data);
    void OpenWebsiteInBrowser(const std::string& selection);
    void AppQuit();

    // Sign-in and refresh.
    void WritePersistantLoginData();
    void SubmitCredentials(std::string name, std::string pass);
    Task<> AuthRoutine(std::string user, std::string pass);
    void RefreshCredentials();
    Task<> ReauthRoutine();
    bool LogOut();
    bool IsTokenExpired() const;

    // Queues a course with its download task, made here and not started: the queue
    // pump starts it when no other download runs. Nothing happens (false) for an
    // absent course, one that already has a live task, or one already queued.
    bool EnqueueRequest(const std::shared_ptr<LessonSource>& src, Task<> downloadTask);

    // Course data and covers.
    void RequestLessonData(std::shared_ptr<LessonSource> src);
    Task<> RequestDataRoutine(std::shared_ptr<LessonSource> src);
    // Shows the course's cover in `coverArt` (when it is still there): the cover file
    // when there is one, else the `cover` address, kept as the cover file when the
    // course folder does not exist yet. Uses nothing of the layer but the root.
    static Task<> RequestCover(std::shared_ptr<LessonSource> src, Ref<RawImage> coverArt);
    // The same for a tile that carries its picture as `coverArt`; a null tile shows
    // nothing (the cover may still be kept).
    template <class Tile>
        requires requires(Tile* tile) { Ref<RawImage>(tile->coverArt); }
    static Task<> RequestCover(std::shared_ptr<LessonSource> src, Tile* tile) {
        return RequestCover(std::move(src), tile ? Ref<RawImage>(tile->coverArt) : Ref<RawImage>());
    }

    // The download queue.
    void RequestLessonDownload(std::shared_ptr<LessonSource> src);
    // The download task of `currentRequestSource`, as the queue pump starts it.
    Task<> RequestLessonRoutine();
    void CancelRequest(std::shared_ptr<LessonSource> target, std::shared_ptr<LessonData> data);
    float GetRequestProgress() const;
    const DownloadTaskState& DownloadState() const { return downloadState; }

private:
    // Start-up.
    void RestoreSignIn();
    bool ScanLocalStorage();
    void ScanCourseFolder(const std::string& folder, bool& anyComplete);
    std::shared_ptr<LessonData> ReadCourseDataFile(const std::string& path) const;
    void LinkScannedData(const std::shared_ptr<LessonData>& data);
    void PlayRandomLocalLesson();
    void AppendAccountCourses();
    bool SampleReachability();

    // Sign-in reply handling; false when the body is not a sign-in record.
    bool ApplySignInReply(const std::string& body);
    void RebuildCourseList();
    static std::shared_ptr<LessonSource> KeptEntry(const std::vector<std::shared_ptr<LessonSource>>& previous,
                                                   const std::shared_ptr<LessonSource>& listed);
    std::string ApiAddress(const std::string& path) const;
    FileTimeTicks SignInAge() const;
    Platform::TimePoint Now() const;

    // The pump's view of the running download.
    bool DownloadRunning() const;
    void StartNextRequest();
    static bool HasLiveTask(const LessonSource& src);

    std::shared_ptr<LessonSource> FindBySafetitle(const std::string& safetitle) const;
    bool ContainsEqual(const std::shared_ptr<LessonSource>& src) const;
    // The name as it is for a plain name, else quoted with control characters escaped.
    static std::string LogName(const std::string& name);

    // Course-data fetch.
    std::string AccessToken() const;
    std::shared_ptr<HttpOperation> SendCourseDataRequest(const std::string& safetitle) const;
    TaskHandle SharedRefresh();
    void TakeCourseDataReply(const std::shared_ptr<LessonSource>& src, const std::string& body);
    void KeepReceivedData(const std::shared_ptr<LessonData>& data);
    static std::shared_ptr<ImageWriteOperation> StartKeepingCover(const std::string& root,
                                                                  const std::string& safetitle, const Image& image);
    static void FinishKeepingCover(const std::string& root, const std::string& safetitle,
                                   const ImageWriteOperation& write);

    // Download task.
    std::shared_ptr<LessonData> FindLocalData(const std::string& safetitle) const;
    bool WriteCourseDataFile(const LessonData& data) const;
    bool SkipsVideo(const Videos& video, const std::string& path) const;
    // Receives one video into its ".part" file and renames it; *fetched says whether
    // it worked (the warning is logged when not).
    Task<> FetchVideoRoutine(std::string url, std::string path, bool* fetched);
    std::string MissingSpace(const HttpOperation& operation) const;
    float VideoProgress(const HttpOperation& fetch) const;
    void EndRequest(const std::shared_ptr<LessonSource>& src);
    static bool ReplaceFile(const std::string& path, std::string_view content);

    float progress = 0;
    std::weak_ptr<HttpOperation> videoFetch; // the video being received, for its progress
    std::vector<std::shared_ptr<LessonSource>> requests;
    std::shared_ptr<LessonSource> currentRequestSource;
    std::shared_ptr<Reachability> reachability;
    DownloadTaskState downloadState;
    // The refresh run for a refused access token; fetches refused meanwhile wait for
    // the same one, so one refresh token is never sent twice.
    TaskHandle tokenRefresh;
};

} // namespace OVRA
