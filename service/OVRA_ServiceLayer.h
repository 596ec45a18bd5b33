// The hub of the content service client: one component that owns the sign-in record,
// the known courses (`availableLessons`), their data (`localLessons`), the download
// queue and the storage root. Screens poll its state each frame and call its
// operations; it answers through the callbacks on each course and `onAuthResponse`.
// Names kept from the system's description: `baseURL` holds a folder (the storage
// root), not an address; one `Videos` record is one video.
// Inside, four plain classes do the work, each with one job and owning its state:
// SignInSession (sign-in and tokens), LocalCourses (the lists, the storage root, the
// start-up scan and what is stored), CourseFetcher (course data and covers) and
// CourseDownloads (the queue and its task). The layer's fields of that state are
// references to theirs, so the screens and the scene see one set of names.
// Rules: everything runs on the main thread; frame tasks it returns (AuthRoutine,
// ReauthRoutine, TestConnection, RequestDataRoutine, RequestLessonRoutine) use the
// component and must be started on it; RequestCover uses only the program's storage
// root and may run on any component. A name from outside becomes a path only through
// StorageLayout, so nothing is read or written outside `baseURL`, and only http(s)
// addresses from the service are fetched. Tokens and passwords never reach the log.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Platform.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"
#include "platform/ui/RawImage.h"
#include "service/CourseDownloads.h"
#include "service/CourseFetcher.h"
#include "service/KeptQueue.h"
#include "service/LessonData.h"
#include "service/LessonSource.h"
#include "service/LocalCourses.h"
#include "service/SignInSession.h"
#include "service/UserResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Reachability;
class StateStore;

namespace OVRA {

class OVRA_ServiceLayer : public Component {
public:
    using OnAuthResponse = CallbackList<>;
    // Asks the scene's video player to play video `number` of a course, shown or not.
    // The player is a component of a folder above this one: the scene hands in a hook
    // bound to it (empty: no player, nothing plays).
    using PlayLessonHook = std::function<void(std::shared_ptr<LessonData> data, int number, bool show)>;
    using UtcClock = SignInSession::UtcClock;
    using FreeSpaceQuery = CourseDownloads::FreeSpaceQuery;
    using DownloadTaskState = CourseDownloads::TaskState;

    static constexpr const char* kLastLogStateKey = SignInSession::kLastLogStateKey;

    OVRA_ServiceLayer();
    // One hub per scene: its fields name its parts' state, so it is not copied (a
    // clone of its object goes without it).
    OVRA_ServiceLayer(const OVRA_ServiceLayer&) = delete;
    OVRA_ServiceLayer& operator=(const OVRA_ServiceLayer&) = delete;
    ~OVRA_ServiceLayer() override;

private:
    // The parts, made before the fields that name their state.
    LocalCourses library;
    SignInSession session;
    CourseFetcher fetcher;
    CourseDownloads queue;

public:
    OnAuthResponse& onAuthResponse = session.onAuthResponse;
    std::shared_ptr<UserResponse>& userQuery = session.userQuery;
    std::vector<std::shared_ptr<LessonSource>>& availableLessons = library.availableLessons;
    std::vector<std::shared_ptr<LessonData>>& localLessons = library.localLessons;
    std::int32_t placeholderAmount = 100;
    // How to ask the scene's video player to play: the start-up pick plays through it.
    PlayLessonHook playLesson;

    // The storage root: the program's persistent data folder, taken as a value in the
    // creation step (Platform::PersistentDataPath).
    std::string& baseURL = library.root;
    // Scheme and host of the course service ("https://api.example.com"), set by the
    // scene from its configuration; requests go to apiBase + "/apiv2/...".
    std::string& apiBase = session.apiBase;
    // A probe of apiBase's host that the scene may start as soon as the address is
    // known, so the connection test's first sample already has its answer; the test
    // makes its own when none is given.
    std::shared_ptr<Reachability> reachabilityProbe;
    // The current UTC time; tests put a fixed clock here.
    UtcClock& utcNow = session.utcNow;
    // Set by the scene when the service's addresses changed since the sign-in was
    // kept (the embedded service could not take its port again): a kept sign-in that
    // is still fresh is renewed at start-up, so its cover and video addresses are new.
    bool& renewKeptSignIn = session.renewKeptSignIn;
    // Asked for the free space of the storage root once a video's length is known;
    // empty: the file system's own answer. Tests put a small disk here.
    FreeSpaceQuery& freeSpace = queue.freeSpace;
    // The most bytes one video may have ("Largest video" in the settings).
    std::uint64_t& maxVideoBytes = queue.maxVideoBytes;
    // How many changes of the machine's network the desktop has reported (the scene
    // gives GIO's monitor); a change while not connected probes the service at once.
    // Empty: none are reported.
    std::function<std::uint64_t()> networkChanges;
    // Run when the service can be reached again after the connection test failed or
    // the connection was lost (the screens regenerate the grid).
    CallbackList<> onConnected;
    // While not connected, the service is probed again this often (seconds, unscaled).
    double reconnectSeconds = 5;

    bool IsConnected() const { return isConnected; }
    bool IsSignedIn() const { return session.IsSignedIn(); }
    bool IsPopulated() const { return isPopulated; }
    const std::shared_ptr<LessonSource>& CurrentRequestSource() const { return queue.Current(); }

    void OnCreate() override; // storage root, connection test and its follow-up, login file
    void OnStart() override;  // restore the sign-in, scan local storage, start-up pick
    void OnUpdate() override; // the queue pump

    void InitializeService();
    Task<> TestConnection();
    // After the connection test: while not connected, probes the service every
    // reconnectSeconds and at once on a network change; on the first success the
    // client is connected again, a sign-in restore the service could not answer is
    // made again, and onConnected runs.
    Task<> FollowConnectionRoutine();
    // A request found the service gone (the connection's failure): not connected
    // until a probe reaches it again.
    void ConnectionLost(const std::string& why);
    // Runs the connection test again when the client is not connected and no test
    // runs (the test gives up after a few seconds; a user's "Try again" asks anew).
    void RetestConnection();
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
    const DownloadTaskState& DownloadState() const { return queue.State(); }
    // The running course, then the waiting ones in order (the downloads panel).
    std::vector<std::shared_ptr<LessonSource>> QueuedCourses() const;
    // A waiting course changes places with the one before it; false when it cannot.
    bool MoveUpInQueue(const std::shared_ptr<LessonSource>& src);
    // "Pause all" / "Resume all": paused, nothing downloads and the running course
    // waits first in line with its part kept. The queue, its order and the pause are
    // kept across runs per account (KeptQueue, in the client state store) and come
    // back once that account is signed in.
    void PauseDownloads(bool paused);
    bool DownloadsPaused() const;

private:
    bool SampleReachability();
    std::string AccountEmail() const;
    void RestoreKeptQueue();
    void KeepQueue();
    Task<bool> ProbeRoutine();
    void Reconnected();
    std::uint64_t NetworkChanges() const { return networkChanges ? networkChanges() : 0; }
    void PlayRandomLocalLesson();
    bool ReadyForRequests() const { return isConnected && session.IsSignedIn(); }

    bool isConnected = false;
    bool isPopulated = false;
    TaskHandle connectionTest;
    std::shared_ptr<Reachability> reachability;
    // The client state store (from the engine's services) that keeps the queue per
    // account; without one the queue is not kept.
    std::shared_ptr<StateStore> stateStore;
    bool restorePending = false; // the signed-in account's kept queue is still to come back
    std::uint64_t keptVersion = 0;
    std::string keptAccount;
};

} // namespace OVRA
