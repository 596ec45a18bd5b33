#include "service/OVRA_ServiceLayer.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/Waits.h"
#include "platform/net/Reachability.h"
#include "platform/store/Files.h"
#include "platform/store/StateStore.h"
#include "service/ServiceAddress.h"
#include "service/StorageLayout.h"

namespace OVRA {

OVRA_ServiceLayer::OVRA_ServiceLayer()
    : session(*this, library), fetcher(session, library, [this] { return ReadyForRequests(); }),
      queue(*this, library, fetcher, [this] { return ReadyForRequests(); }) {
    auto lost = [this](const std::string& why) { ConnectionLost(why); };
    session.connectionLost = lost;
    fetcher.connectionLost = lost;
    queue.connectionLost = lost;
}

OVRA_ServiceLayer::~OVRA_ServiceLayer() = default;

// ---- Creation ---------------------------------------------------------------------

void OVRA_ServiceLayer::OnCreate() {
    baseURL = Platform::PersistentDataPath();
    if (!baseURL.empty()) Files::CreateFolders(baseURL);
    connectionTest = StartTask(TestConnection(), "TestConnection");
    StartTask(FollowConnectionRoutine(), "FollowConnectionRoutine");
    stateStore = ServiceRegistry::Current().Get<StateStore>();
    if (stateStore && !(stateStore->IsOpen() && KeptQueue::Define(*stateStore))) stateStore.reset();
    InitializeService();
}

void OVRA_ServiceLayer::RetestConnection() {
    if (isConnected || connectionTest.IsRunning()) return;
    connectionTest = StartTask(TestConnection(), "TestConnection");
}

void OVRA_ServiceLayer::InitializeService() { session.ReadLoginFile(); }

Task<> OVRA_ServiceLayer::TestConnection() {
    Log::Info("Testing Connection...");
    isConnected = false;
    // Moving the probe out empties the field, so a later test makes its own unless the scene sets
    // another.
    reachability = std::move(reachabilityProbe);
    int tries = 0;
    // The loop is entered with `tries` from 0 to 10, so at most 11 samples are taken. With half a
    // second after each, failure is reported after about 5.5 seconds.
    while (!isConnected && tries <= 10) {
        ++tries;
        isConnected = SampleReachability();
        // The wait also follows a successful sample, but `isConnected` is already true by then.
        co_await WaitSeconds(0.5);
    }
    reachability.reset();
    if (isConnected)
        Log::Info("Passed Connection Test!");
    else
        Log::Error("Error: No connection could be established.");
}

// Each sample reads the latest answer of the probe, which attempts connections to
// the API host beside the frame loop, so a sample never holds up the frame.
bool OVRA_ServiceLayer::SampleReachability() {
    if (!reachability) reachability = std::make_shared<Reachability>(Reachability::ForUrl(ServiceAddress(apiBase, "")));
    return reachability->Sample();
}

// The connection test keeps its samples and timing; what follows it keeps the
// connection true to the service.
Task<> OVRA_ServiceLayer::FollowConnectionRoutine() {
    co_await connectionTest;
    for (;;) {
        if (isConnected) co_await WaitUntil([this] { return !isConnected; }, "a lost connection");
        const std::uint64_t changes = NetworkChanges();
        co_await FirstOf(WaitUnscaledSeconds(reconnectSeconds),
                         WaitUntil([this, changes] { return NetworkChanges() != changes; }, "a network change"));
        if (isConnected) continue;
        const bool reached = co_await ProbeRoutine();
        if (reached && !isConnected) Reconnected();
    }
}

// One probe of the API host: the first attempt's answer (a connection refused
// answers at once, one that hangs is given up by the probe after a few seconds).
Task<bool> OVRA_ServiceLayer::ProbeRoutine() {
    auto probe = std::make_shared<Reachability>(Reachability::ForUrl(ServiceAddress(apiBase, "")));
    co_await WaitUntil([probe] { return probe->FinishedAttempts() > 0; }, "the service's answer");
    co_return probe->Sample();
}

void OVRA_ServiceLayer::Reconnected() {
    isConnected = true;
    Log::Info("Passed Connection Test! (the course service can be reached again)");
    session.RetryUnansweredRestore();
    onConnected.Run();
}

void OVRA_ServiceLayer::ConnectionLost(const std::string& why) {
    if (!isConnected) return;
    isConnected = false;
    Log::Warning("Connection: the course service went away (" + why + "); trying again every " +
                 std::to_string(static_cast<int>(reconnectSeconds)) + " s");
}

// ---- First activation and the queue pump ------------------------------------------

void OVRA_ServiceLayer::OnStart() {
    session.Restore();
    if (library.Scan()) PlayRandomLocalLesson();
    restorePending = stateStore != nullptr;
    isPopulated = true;
}

void OVRA_ServiceLayer::PlayRandomLocalLesson() {
    if (!playLesson || localLessons.empty()) return;
    int index = Random::Range(0, static_cast<int>(localLessons.size()));
    if (index < 0 || static_cast<std::size_t>(index) >= localLessons.size() || !localLessons[index]) return;
    playLesson(localLessons[static_cast<std::size_t>(index)], 1, false);
}

void OVRA_ServiceLayer::OnUpdate() {
    RestoreKeptQueue();
    queue.Pump();
    KeepQueue();
}

// ---- The kept queue ---------------------------------------------------------------

std::string OVRA_ServiceLayer::AccountEmail() const {
    return userQuery && userQuery->data ? userQuery->data->user.email : std::string();
}

// Once signed in, the account's queue of the last run comes back in its order, the
// running course first; courses the account no longer has leave it, each with a line.
void OVRA_ServiceLayer::RestoreKeptQueue() {
    if (!restorePending || !IsSignedIn()) return;
    restorePending = false;
    keptAccount = AccountEmail();
    keptVersion = ~queue.Version(); // written again: without those that left, with what came meanwhile
    std::optional<KeptQueueRecord> kept = KeptQueue::Read(*stateStore, keptAccount);
    if (!kept) return;
    if (!kept->courses.empty())
        Log::Info("OVRA: resuming the download queue of the last run (" + std::to_string(kept->courses.size()) +
                  " courses)");
    queue.SetPaused(kept->paused);
    for (const std::string& name : kept->courses) {
        std::shared_ptr<LessonSource> src = library.FindBySafetitle(name);
        // A course listed only from local storage is not the account's any more.
        if (!src || src->safeurl.empty()) {
            Log::Info("OVRA: " + StorageLayout::LogName(name) +
                      " left the download queue: the account no longer has it");
            continue;
        }
        RequestLessonDownload(src);
    }
}

// Written when the queue changed since the last write, from the per-frame step only
// (so the teardown at quit, which ends the running task, writes nothing), for the
// account signed in (or the last one). Before that account's queue of the last run
// is back nothing is written over it.
void OVRA_ServiceLayer::KeepQueue() {
    if (!stateStore || restorePending || queue.Version() == keptVersion) return;
    if (IsSignedIn()) keptAccount = AccountEmail();
    if (keptAccount.empty()) return;
    keptVersion = queue.Version();
    KeptQueueRecord record;
    record.account = keptAccount;
    record.paused = queue.Paused();
    for (const auto& src : queue.Queued())
        if (StorageLayout::IsPlainName(src->safetitle)) record.courses.push_back(src->safetitle);
    KeptQueue::Write(*stateStore, record);
}

std::vector<std::shared_ptr<LessonSource>> OVRA_ServiceLayer::QueuedCourses() const { return queue.Queued(); }
bool OVRA_ServiceLayer::MoveUpInQueue(const std::shared_ptr<LessonSource>& src) { return queue.MoveUp(src); }
void OVRA_ServiceLayer::PauseDownloads(bool paused) { queue.SetPaused(paused); }
bool OVRA_ServiceLayer::DownloadsPaused() const { return queue.Paused(); }

// ---- Local library ----------------------------------------------------------------

void OVRA_ServiceLayer::SortLessons() { library.Sort(); }
void OVRA_ServiceLayer::ClearStorage() { library.ClearStorage(); }
// A deleted course leaves the download queue first (its files would come back).
void OVRA_ServiceLayer::DeleteCurrentLessonFromStorage(std::shared_ptr<LessonData> data) {
    if (data)
        for (const auto& src : queue.Queued())
            if (src->safetitle == data->safetitle) {
                Log::Info("OVRA: " + StorageLayout::LogName(src->safetitle) +
                          " left the download queue: it was deleted");
                queue.Cancel(src);
                break;
            }
    library.Delete(data);
}

void OVRA_ServiceLayer::OpenWebsiteInBrowser(const std::string& selection) {
    if (Platform::IsWebAddress(selection)) Platform::OpenUrl(selection);
}

void OVRA_ServiceLayer::AppQuit() { Platform::Quit(); }

// ---- Sign-in ----------------------------------------------------------------------

void OVRA_ServiceLayer::WritePersistantLoginData() { session.WriteLoginFile(); }

void OVRA_ServiceLayer::SubmitCredentials(std::string name, std::string pass) {
    StartTask(AuthRoutine(std::move(name), std::move(pass)), "AuthRoutine");
}

Task<> OVRA_ServiceLayer::AuthRoutine(std::string user, std::string pass) {
    // Hands back the session's own task instead of wrapping it in a second coroutine; the other
    // routines that forward to a part do the same.
    return session.AuthRoutine(std::move(user), std::move(pass));
}

void OVRA_ServiceLayer::RefreshCredentials() { StartTask(ReauthRoutine(), "ReauthRoutine"); }
Task<> OVRA_ServiceLayer::ReauthRoutine() { return session.ReauthRoutine(); }
bool OVRA_ServiceLayer::LogOut() { return session.LogOut(); }
bool OVRA_ServiceLayer::IsTokenExpired() const { return session.IsTokenExpired(); }

// ---- Course data and covers -------------------------------------------------------

void OVRA_ServiceLayer::RequestLessonData(std::shared_ptr<LessonSource> src) {
    if (src) StartTask(RequestDataRoutine(std::move(src)), "RequestDataRoutine");
}

Task<> OVRA_ServiceLayer::RequestDataRoutine(std::shared_ptr<LessonSource> src) {
    return fetcher.RequestDataRoutine(std::move(src));
}

Task<> OVRA_ServiceLayer::RequestCover(std::shared_ptr<LessonSource> src, Ref<RawImage> coverArt) {
    // A static method has no `baseURL` to read, so the root is asked from the platform again.
    return CourseFetcher::RequestCover(Platform::PersistentDataPath(), std::move(src), std::move(coverArt));
}

// ---- The download queue -----------------------------------------------------------

// The task is made here but holds nothing of the course (it reads the current course
// once started), so a course that is queued and never started keeps no cycle.
void OVRA_ServiceLayer::RequestLessonDownload(std::shared_ptr<LessonSource> src) {
    if (!src) return;
    EnqueueRequest(src, RequestLessonRoutine());
}

bool OVRA_ServiceLayer::EnqueueRequest(const std::shared_ptr<LessonSource>& src, Task<> downloadTask) {
    // The task is moved along, so this layer keeps no copy of it.
    return queue.Enqueue(src, std::move(downloadTask));
}

Task<> OVRA_ServiceLayer::RequestLessonRoutine() { return queue.Routine(); }

void OVRA_ServiceLayer::CancelRequest(std::shared_ptr<LessonSource> target, std::shared_ptr<LessonData>) {
    queue.Cancel(target);
}

float OVRA_ServiceLayer::GetRequestProgress() const { return queue.Progress(); }

} // namespace OVRA
