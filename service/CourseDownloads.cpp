#include "service/CourseDownloads.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/UndoGuard.h"
#include "platform/core/Waits.h"
#include "platform/net/Http.h"
#include "platform/net/HttpFileWriter.h"
#include "platform/net/HttpWait.h"
#include "platform/net/Reachability.h"
#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"
#include "service/CourseFetcher.h"
#include "service/JsonMapper.h"
#include "service/LocalCourses.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace OVRA {

namespace {

std::string Amount(std::uint64_t bytes) {
    if (bytes < 1024 * 1024) return std::to_string(bytes) + " bytes";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return std::string(text) + " (" + std::to_string(bytes) + " bytes)";
}

// The cap as the settings name it (in GiB), or smaller ones as they are.
std::string CapText(std::uint64_t bytes) {
    constexpr std::uint64_t kGibibyte = 1ull << 30, kMebibyte = 1ull << 20;
    if (bytes >= kGibibyte && bytes % kGibibyte == 0) return std::to_string(bytes / kGibibyte) + " GiB";
    if (bytes >= kMebibyte && bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// A ranged request the service could not answer from the kept bytes: the part no
// longer fits the video (416), or the rest it sent starts elsewhere than asked.
// A part of a version the service no longer has is of no use either: the video is
// fetched again from the start.
bool ResumeRefused(const HttpOperation& operation, std::uint64_t offset) {
    if (operation.Status() == 416) return true;
    if (operation.Error().find(" as another version (") != std::string::npos) return true;
    return operation.Status() == 206 &&
           operation.Header("Content-Range").rfind("bytes " + std::to_string(offset) + "-", 0) != 0;
}

} // namespace

// ---- The queue --------------------------------------------------------------------

void CourseDownloads::Pump() {
    if (requests.empty()) return;
    if (!DownloadRunning()) StartNext();
    for (std::size_t i = 0; i < requests.size(); ++i)
        requests[i]->downloadMessage = "Waiting... " + std::to_string(i + 1);
}

bool CourseDownloads::HasLiveTask(const LessonSource& src) { return !src.request.IsEmpty() && !src.request.HasEnded(); }

bool CourseDownloads::DownloadRunning() const { return currentRequestSource && HasLiveTask(*currentRequestSource); }

std::vector<std::shared_ptr<LessonSource>> CourseDownloads::Queued() const {
    std::vector<std::shared_ptr<LessonSource>> all;
    all.reserve(requests.size() + 1);
    if (currentRequestSource) all.push_back(currentRequestSource);
    all.insert(all.end(), requests.begin(), requests.end());
    return all;
}

bool CourseDownloads::MoveUp(const std::shared_ptr<LessonSource>& target) {
    auto found = std::find(requests.begin(), requests.end(), target);
    if (found == requests.end() || found == requests.begin()) return false;
    std::iter_swap(found, found - 1);
    ++version;
    return true;
}

void CourseDownloads::SetPaused(bool value) {
    if (paused == value) return;
    paused = value;
    ++version;
    Log::Info(paused ? "OVRA: downloads paused" : "OVRA: downloads resumed");
}

void CourseDownloads::StartNext() {
    // A queued task other than Routine (EnqueueRequest takes any) may end without
    // letting go of its course: the course must not stay marked as downloading.
    if (currentRequestSource && !currentRequestSource->request.IsEmpty()) EndRequest(currentRequestSource);
    progress = 0;
    currentRequestSource = requests.front();
    requests.erase(requests.begin());
    ++version;
    TaskHandle task = currentRequestSource->request;
    task.Start();
}

bool CourseDownloads::Enqueue(const std::shared_ptr<LessonSource>& src, Task<> downloadTask) {
    if (!src || HasLiveTask(*src) || std::find(requests.begin(), requests.end(), src) != requests.end()) return false;
    src->request = owner.CreateTask(std::move(downloadTask), "RequestLessonRoutine");
    src->isDownloading = true;
    requests.push_back(src);
    ++version;
    src->downloadMessage = "Waiting... ";
    src->downloadFailure.clear();
    return true;
}

void CourseDownloads::Cancel(const std::shared_ptr<LessonSource>& target) {
    if (!target || !target->isDownloading || target->request.IsEmpty()) return;
    TaskHandle task = target->request;
    task.Stop();
    if (target == currentRequestSource)
        currentRequestSource.reset();
    else
        requests.erase(std::remove(requests.begin(), requests.end(), target), requests.end());
    target->isDownloading = false;
    target->request = {};
    ++version;
}

// While a video is received its share is read from the fetch itself, as of this frame.
float CourseDownloads::Progress() const {
    if (!currentRequestSource) return 0.0f;
    if (auto fetch = videoFetch.lock(); fetch && !fetch->IsDone()) return VideoProgress(*fetch);
    return progress;
}

float CourseDownloads::VideoProgress(const HttpOperation& fetch) const {
    return (state.accumulatedProgress + fetch.Progress()) / state.totalProgressLimit;
}

void CourseDownloads::EndRequest(const std::shared_ptr<LessonSource>& src) {
    src->isDownloading = false;
    src->request = {};
    if (currentRequestSource == src) currentRequestSource.reset();
    ++version;
}

// ---- The download task ------------------------------------------------------------

// The course is held from the first step on: a running task's frame is destroyed
// when it ends or is stopped, so the course and its task refer to each other only
// while the download runs. The guard ends the request however the task ends.
Task<> CourseDownloads::Routine() {
    std::shared_ptr<LessonSource> src = currentRequestSource;
    if (!src) co_return;
    UndoGuard marks([this, src] { EndRequest(src); });
    co_await WaitUntil([this] { return MayGoOut(); }, "connection and sign-in");

    co_await FetchCourseDataRoutine(src);

    std::shared_ptr<LessonData> data = library.FindData(src->safetitle);
    if (!data || !WriteCourseDataFile(*data)) co_return;
    src->existsLocally = true;

    state = TaskState{};
    state.data = data;
    state.accumulatedProgress = 1;
    state.totalProgressLimit = 2.0f + static_cast<float>(data->GetVideoCount());
    const std::vector<Videos> videos = data->GetVideoList();
    for (std::size_t i = 0; i < videos.size(); ++i) {
        const Videos& video = videos[i];
        state.walkPosition = static_cast<int>(i);
        state.currentVideo = video.number;
        std::string path = StorageLayout::VideoFile(library.root, data->safetitle, video.number).value_or("");
        if (SkipsVideo(video, path)) {
            state.accumulatedProgress += 1;
            continue;
        }
        FetchOutcome outcome = FetchOutcome::Failed;
        for (int failures = 0;;) {
            outcome = co_await std::move(FetchVideoRoutine(video.hashedUrl, path)).Named("FetchVideoRoutine");
            if (outcome == FetchOutcome::Paused)
                co_await WaitUntil([this] { return MayGoOut(); }, "the downloads to be resumed");
            else if (outcome == FetchOutcome::ServiceGone)
                co_await WaitToRetryRoutine(++failures, video.hashedUrl);
            else
                break;
        }
        if (outcome != FetchOutcome::Fetched) {
            if (outcome == FetchOutcome::Failed) src->downloadFailure = RefusalLine(video.number, lastFailure);
            co_return;
        }
        state.accumulatedProgress += 1;
    }

    data->CheckComplete(library.root);
    src->finishedDownloading.Run(data);
    src->downloadMessage = "Finished!";
}

// The course data is fetched again while the service is gone and nothing of the
// course is known yet; an answer without data, or data kept from before, goes on.
Task<> CourseDownloads::FetchCourseDataRoutine(const std::shared_ptr<LessonSource>& src) {
    for (int failures = 0;;) {
        co_await std::move(fetcher.RequestDataRoutine(src)).Named("RequestDataRoutine");
        if (library.FindData(src->safetitle) || ready()) co_return;
        co_await WaitToRetryRoutine(++failures, "the course data of " + StorageLayout::LogName(src->safetitle));
    }
}

Task<> CourseDownloads::WaitToRetryRoutine(int failures, std::string what) {
    const double seconds = std::min(kLongestRetryWait, std::pow(2.0, std::min(failures, 6)));
    Log::Info("OVRA: the service went away during " + what + "; trying again in " +
              std::to_string(static_cast<int>(seconds)) + " s");
    co_await WaitUnscaledSeconds(seconds);
    co_await WaitUntil([this] { return MayGoOut(); }, "connection and sign-in");
}

// A course-data file that cannot be written would leave a course that the next start
// does not know: the download ends instead, with a warning.
bool CourseDownloads::WriteCourseDataFile(const LessonData& data) const {
    std::optional<std::string> folder = StorageLayout::CourseFolder(library.root, data.safetitle);
    std::optional<std::string> file = StorageLayout::CourseDataFile(library.root, data.safetitle);
    if (!folder || !file) {
        Log::Warning("OVRA: not downloading " + StorageLayout::LogName(data.safetitle) +
                     ": its name is not a plain name");
        return false;
    }
    if (!Files::FolderExists(*folder) && !Files::CreateFolders(*folder)) {
        Log::Warning("OVRA: not downloading " + data.safetitle + ": the folder " + *folder + " cannot be created");
        return false;
    }
    const std::string text = JsonMapper::ToText(data);
    if (!StoredFileCaps::Fits(text.size(), StoredFileCaps::kCourseDataFile, *file) || !ReplaceFile(*file, text)) {
        Log::Warning("OVRA: not downloading " + data.safetitle + ": the course-data file " + *file +
                     " cannot be written");
        return false;
    }
    return true;
}

// Present (also under the name the player gives it while preparing it), without an
// address, or with one that is not http(s): counted as done.
bool CourseDownloads::SkipsVideo(const Videos& video, const std::string& path) const {
    if (path.empty() || VideoFileNames::IsPresent(path) || video.hashedUrl.empty()) return true;
    if (!Platform::IsWebAddress(video.hashedUrl)) {
        Log::Info("OVRA: skipped video " + std::to_string(video.number) + ": \"" + video.hashedUrl +
                  "\" is not an http or https address");
        return true;
    }
    return false;
}

// Written beside the target under a name of its own, synced and renamed over it: a
// crash or a full disk leaves the old file or the new one, never a torn one.
bool CourseDownloads::ReplaceFile(const std::string& path, std::string_view content) {
    std::string failure = AtomicWriter::Write(path, content, 0644, WriteSync::Synced);
    if (failure.empty()) return true;
    Log::Warning("OVRA: " + failure);
    return false;
}

// ---- One video --------------------------------------------------------------------

// The reply streams into path + ".part" and becomes the video file only once all of
// it has arrived with the announced length, so a video file is always whole and
// memory stays bounded whatever the video's size. A part kept from an interrupted
// fetch is resumed with a Range request; when the service cannot resume it (416, a
// reply that starts elsewhere, a length that does not add up) the video is fetched
// once more from the start. A 200 to the ranged request is written from the start
// by the HTTP client itself.
Task<CourseDownloads::FetchOutcome> CourseDownloads::FetchVideoRoutine(std::string url, std::string path) {
    const std::string part = path + StorageLayout::kPartialEnding;
    std::string failure;
    bool connectionFailed = false;
    for (int attempt = 0; attempt < 2 && failure.empty(); ++attempt) {
        const std::uint64_t offset = Files::FileExists(part) ? Files::FileSize(part).value_or(0) : 0;
        if (offset > 0) Log::Info("OVRA: resuming " + url + " at byte " + std::to_string(offset));
        Http::OperationPtr operation = Http::Send(VideoRequest(url, part, offset));
        videoFetch = operation;
        // Room for the rest is checked once its length is known, while it still runs.
        co_await WaitUntil([&] { return paused || operation->IsDone() || operation->ExpectedLength() >= 0; },
                           "the length of " + url);
        if (!paused && !operation->IsDone()) failure = MissingSpace(*operation);
        if (!failure.empty()) break;
        co_await WaitUntil([&] { return paused || operation->IsDone(); }, url);
        if (!operation->IsDone()) {
            // Paused: the transfer goes and what it received stays in the part.
            operation.reset();
            co_return FetchOutcome::Paused;
        }
        progress = VideoProgress(*operation);

        const bool retry = offset > 0 && attempt == 0;
        if (!operation->Error().empty()) {
            if (retry && ResumeRefused(*operation, offset)) {
                Log::Info("OVRA: " + url + " cannot be resumed (" + operation->Error() + "); fetching it again");
                DeletePart(part);
                continue;
            }
            // A part without a known length cannot be checked when it is resumed, and
            // one refused by the size cap or the disk's room only takes space.
            if (operation->ExpectedLength() < 0) DeletePart(part);
            failure = operation->Error();
            connectionFailed = operation->ConnectionFailed();
            break;
        }
        const std::uint64_t size = Files::FileSize(part).value_or(0);
        const std::int64_t expected = operation->ExpectedLength();
        if (expected >= 0 && size != static_cast<std::uint64_t>(expected)) {
            if (retry) {
                Log::Info("OVRA: " + url + " came to " + std::to_string(size) + " bytes of " +
                          std::to_string(expected) + " after resuming; fetching it again");
                DeletePart(part);
                continue;
            }
            failure = "received " + std::to_string(size) + " bytes of " + std::to_string(expected);
            break;
        }
        if (size == 0) {
            // A reply without bytes writes no video file; the video counts as done.
            DeletePart(part);
            co_return FetchOutcome::Fetched;
        }
        if (!Files::Move(part, path)) {
            failure = "cannot rename " + part + " to " + path;
            break;
        }
        Files::Delete(HttpFileWriter::ValidatorPath(part));
        co_return FetchOutcome::Fetched;
    }
    if (failure.empty()) failure = "the video could not be fetched";
    if (connectionFailed && !(co_await HostAnswersRoutine(url))) {
        Log::Warning("OVRA: " + url + " broke off and its host no longer answers: " + failure);
        if (connectionLost) connectionLost(failure);
        co_return FetchOutcome::ServiceGone;
    }
    Log::Warning(url + " : " + failure);
    lastFailure = failure;
    co_return FetchOutcome::Failed;
}

// A broken connection to a host that still takes connections was the reply's fault
// (a failed fetch); to one that no longer does, the service went away.
Task<bool> CourseDownloads::HostAnswersRoutine(std::string url) {
    auto probe = std::make_shared<Reachability>(Reachability::ForUrl(url));
    co_await WaitUntil([probe] { return probe->FinishedAttempts() > 0; }, "an answer from " + url);
    co_return probe->Sample();
}

// A video fetch: into the part, resumed at `offset` only when the service still has
// the version the part's bytes came from, never past the size cap, and never taking
// a web page or a JSON record for the video.
HttpRequest CourseDownloads::VideoRequest(const std::string& url, const std::string& part, std::uint64_t offset) const {
    HttpRequest request;
    request.url = url;
    request.outputPath = part;
    request.resumeOffset = offset;
    if (offset > 0) request.resumeValidator = HttpFileWriter::ReadValidator(part);
    request.maxFileBytes = maxVideoBytes;
    request.refuseDocuments = true;
    return request;
}

void CourseDownloads::DeletePart(const std::string& part) {
    Files::Delete(part);
    Files::Delete(HttpFileWriter::ValidatorPath(part));
}

// The reasons the HTTP client and this queue give, told as a person reads them; any
// other failure is shown as it was logged.
std::string CourseDownloads::RefusalLine(std::int32_t number, const std::string& failure) const {
    const std::string lead = "Video " + std::to_string(number) + " was not downloaded: ";
    const std::string document = "the reply is ";
    const std::size_t type = failure.find(document);
    const std::size_t notFile = failure.find(", not a file");
    if (type != std::string::npos && notFile != std::string::npos && notFile > type)
        return lead + "the service sent " + failure.substr(type + document.size(), notFile - type - document.size()) +
               " instead of the video.";
    if (failure.find("would grow past the") != std::string::npos)
        return lead + "it is larger than " + CapText(maxVideoBytes) +
               ", the largest video allowed (Settings, \"Largest video\").";
    if (failure.find("not enough free space") != std::string::npos)
        return lead + "there is not enough free space on the disk.";
    return lead + failure + ".";
}

// Empty when the storage root has room for the rest of the video, else what is missing.
std::string CourseDownloads::MissingSpace(const HttpOperation& operation) const {
    const std::uint64_t expected = static_cast<std::uint64_t>(operation.ExpectedLength());
    const std::uint64_t present = operation.ResumedFrom() + operation.BytesReceived();
    const std::uint64_t needed = expected > present ? expected - present : 0;
    std::optional<std::uint64_t> available = freeSpace ? freeSpace(library.root) : Files::FreeSpace(library.root);
    if (!available || *available >= needed) return {};
    return "not enough free space in " + library.root + ": " + Amount(needed - *available) +
           " more needed for the rest of the video, " + Amount(needed);
}

} // namespace OVRA
