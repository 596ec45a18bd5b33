#include "service/OVRA_ServiceLayer.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Waits.h"
#include "platform/net/Reachability.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "service/JsonMapper.h"
#include "service/LessonDataSortComparer.h"
#include "service/LessonSourceComparer.h"
#include "service/LessonSourceSortComparer.h"
#include "service/StorageLayout.h"

#include <algorithm>
#include <unordered_map>

namespace OVRA {

namespace {

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

// ---- Creation ---------------------------------------------------------------------

void OVRA_ServiceLayer::OnCreate() {
    baseURL = Platform::PersistentDataPath();
    if (!baseURL.empty()) Files::CreateFolders(baseURL);
    StartTask(TestConnection(), "TestConnection");
    InitializeService();
}

void OVRA_ServiceLayer::InitializeService() {
    std::optional<std::string> path = StorageLayout::LoginFile(baseURL);
    if (!path || !Files::FileExists(*path) || Preferences::GetInt(lastLogStateKey) != 1) return;
    std::optional<std::string> text = Files::ReadText(*path);
    std::optional<UserResponse> record = text ? JsonMapper::FromText<UserResponse>(*text) : std::nullopt;
    if (!record) {
        Log::Warning("OVRA: the login file " + *path + " is not a sign-in record; signed out");
        return;
    }
    userQuery = std::make_shared<UserResponse>(std::move(*record));
}

Task<> OVRA_ServiceLayer::TestConnection() {
    Log::Info("Testing Connection...");
    isConnected = false;
    reachability.reset();
    int tries = 0;
    while (!isConnected && tries <= 10) {
        ++tries;
        isConnected = SampleReachability();
        co_await WaitSeconds(0.5);
    }
    reachability.reset();
    if (isConnected)
        Log::Info("Passed Connection Test!");
    else
        Log::Error("Error: No connection could be established.");
}

// Each sample starts a non-blocking connection attempt to the API host or reads the
// one in flight, so a sample never holds up the frame.
bool OVRA_ServiceLayer::SampleReachability() {
    if (!reachability) reachability = std::make_shared<Reachability>(Reachability::ForUrl(ApiAddress("")));
    return reachability->Sample();
}

// ---- First activation -------------------------------------------------------------

void OVRA_ServiceLayer::OnStart() {
    RestoreSignIn();
    if (ScanLocalStorage()) PlayRandomLocalLesson();
    isPopulated = true;
}

void OVRA_ServiceLayer::RestoreSignIn() {
    if (Preferences::GetInt(lastLogStateKey) != 1) {
        signedIn = false;
        return;
    }
    FileTimeTicks age = SignInAge();
    if (age >= refreshTimeout) return;
    if (age > accessTimeout) {
        StartTask(ReauthRoutine(), "ReauthRoutine");
        return;
    }
    AppendAccountCourses();
    signedIn = userQuery && userQuery->IsSuccess();
}

void OVRA_ServiceLayer::AppendAccountCourses() {
    if (!userQuery || !userQuery->data) return;
    for (const std::shared_ptr<LessonSource>& course : userQuery->data->course)
        if (course && !ContainsEqual(course)) availableLessons.push_back(course);
}

// True when at least one course read is complete.
bool OVRA_ServiceLayer::ScanLocalStorage() {
    bool anyComplete = false;
    if (baseURL.empty()) return false;
    for (const FolderEntry& entry : Files::List(baseURL))
        if (entry.isFolder) ScanCourseFolder(entry.path, anyComplete);
    return anyComplete;
}

void OVRA_ServiceLayer::ScanCourseFolder(const std::string& folder, bool& anyComplete) {
    for (const FolderEntry& entry : Files::List(folder)) {
        if (entry.isFolder || !Files::EndsWithIgnoringCase(entry.name, StorageLayout::courseDataEnding)) continue;
        std::shared_ptr<LessonData> data = ReadCourseDataFile(entry.path);
        if (!data) continue;
        LinkScannedData(data);
        localLessons.push_back(data);
        if (data->CheckComplete()) anyComplete = true;
    }
}

std::shared_ptr<LessonData> OVRA_ServiceLayer::ReadCourseDataFile(const std::string& path) const {
    ReadProblem problem;
    std::optional<std::string> text = Files::ReadText(path, {}, problem);
    if (!text) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": " +
                     (problem.text.empty() ? "it cannot be read" : problem.text));
        return nullptr;
    }
    std::optional<LessonData> data = JsonMapper::FromText<LessonData>(*text);
    if (!data) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": it is not a course record");
        return nullptr;
    }
    if (!StorageLayout::IsPlainName(data->safetitle)) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": its safetitle " +
                     StorageLayout::Printable(data->safetitle) + " is not a plain name");
        return nullptr;
    }
    return std::make_shared<LessonData>(std::move(*data));
}

void OVRA_ServiceLayer::LinkScannedData(const std::shared_ptr<LessonData>& data) {
    data->source = FindBySafetitle(data->safetitle);
    if (data->source) {
        data->source->existsLocally = true;
        return;
    }
    auto local = std::make_shared<LessonSource>();
    local->title = data->title;
    local->safetitle = data->safetitle;
    local->number = data->number;
    local->app = data->app;
    local->cover = data->cover;
    local->existsLocally = true;
    data->source = local;
    availableLessons.push_back(std::move(local));
}

void OVRA_ServiceLayer::PlayRandomLocalLesson() {
    if (!sequenceController || !playLesson || localLessons.empty()) return;
    int index = Random::Range(0, static_cast<int>(localLessons.size()));
    if (index < 0 || static_cast<std::size_t>(index) >= localLessons.size() || !localLessons[index]) return;
    playLesson(*sequenceController, localLessons[static_cast<std::size_t>(index)], 1, false);
}

// ---- The queue pump ---------------------------------------------------------------

void OVRA_ServiceLayer::OnUpdate() {
    if (requests.empty()) return;
    if (!DownloadRunning()) StartNextRequest();
    for (std::size_t i = 0; i < requests.size(); ++i)
        requests[i]->downloadMessage = "Waiting... " + std::to_string(i + 1);
}

bool OVRA_ServiceLayer::HasLiveTask(const LessonSource& src) {
    return !src.request.IsEmpty() && !src.request.HasEnded();
}

bool OVRA_ServiceLayer::DownloadRunning() const { return currentRequestSource && HasLiveTask(*currentRequestSource); }

void OVRA_ServiceLayer::StartNextRequest() {
    // A task that ended without letting go of its course (stopped from outside) must
    // not keep the course marked as downloading.
    if (currentRequestSource && !currentRequestSource->request.IsEmpty()) {
        currentRequestSource->isDownloading = false;
        currentRequestSource->request = {};
    }
    progress = 0;
    currentRequestSource = requests.front();
    requests.erase(requests.begin());
    TaskHandle task = currentRequestSource->request;
    task.Start();
}

bool OVRA_ServiceLayer::EnqueueRequest(const std::shared_ptr<LessonSource>& src, Task<> downloadTask) {
    if (!src || HasLiveTask(*src) || std::find(requests.begin(), requests.end(), src) != requests.end()) return false;
    src->request = CreateTask(std::move(downloadTask), "RequestLessonRoutine");
    src->isDownloading = true;
    requests.push_back(src);
    src->downloadMessage = "Waiting... ";
    return true;
}

// ---- Local library ----------------------------------------------------------------

void OVRA_ServiceLayer::SortLessons() {
    std::stable_sort(availableLessons.begin(), availableLessons.end(), LessonSourceSortComparer{});
    std::stable_sort(localLessons.begin(), localLessons.end(), LessonDataSortComparer{});
}

void OVRA_ServiceLayer::ClearStorage() {
    if (!baseURL.empty()) {
        for (const FolderEntry& entry : Files::List(baseURL))
            if (entry.isFolder && !EndsWith(entry.path, "OSX") && !EndsWith(entry.path, "Windows"))
                Files::Delete(entry.path);
    }
    localLessons.clear();
    for (const std::shared_ptr<LessonSource>& src : availableLessons)
        if (src) src->existsLocally = false;
}

void OVRA_ServiceLayer::DeleteCurrentLessonFromStorage(std::shared_ptr<LessonData> data) {
    if (!data) return;
    if (!data->source) data->source = FindBySafetitle(data->safetitle);
    if (!data->source) return;
    std::optional<std::string> folder = StorageLayout::CourseFolder(baseURL, data->source->safetitle);
    if (!folder) {
        Log::Warning("OVRA: not deleting the course " + StorageLayout::Printable(data->source->safetitle) +
                     ": its name is not a plain name");
        return;
    }
    if (!Files::Exists(*folder)) return;
    Log::Info("Deleting: " + data->source->number);

    std::shared_ptr<LessonSource> entry;
    if (std::find(availableLessons.begin(), availableLessons.end(), data->source) != availableLessons.end()) {
        entry = data->source;
    } else {
        auto found = std::find_if(availableLessons.begin(), availableLessons.end(),
                                  [&](const auto& src) { return src && src->number == data->number; });
        if (found != availableLessons.end()) entry = *found;
    }
    if (entry) entry->existsLocally = false;
    data->source->existsLocally = false;

    Files::Delete(*folder);
    localLessons.erase(std::remove(localLessons.begin(), localLessons.end(), data), localLessons.end());
}

void OVRA_ServiceLayer::OpenWebsiteInBrowser(const std::string& selection) {
    if (Platform::IsWebAddress(selection)) Platform::OpenUrl(selection);
}

void OVRA_ServiceLayer::AppQuit() { Platform::Quit(); }

// ---- Lookups ----------------------------------------------------------------------

std::shared_ptr<LessonSource> OVRA_ServiceLayer::FindBySafetitle(const std::string& safetitle) const {
    for (const std::shared_ptr<LessonSource>& src : availableLessons)
        if (src && src->safetitle == safetitle) return src;
    return nullptr;
}

bool OVRA_ServiceLayer::ContainsEqual(const std::shared_ptr<LessonSource>& src) const {
    return std::any_of(availableLessons.begin(), availableLessons.end(),
                       [&](const auto& known) { return LessonSourceComparer::Equals(known, src); });
}

} // namespace OVRA
