// The download queue of the service layer: courses waiting for their turn, the one
// whose download task runs, and that task: the course data, then each missing video
// received into its ".part" file and renamed whole, with the progress it counts.
// Rules: one download runs at a time, started by Pump (the layer's per-frame step);
// the running task holds an UndoGuard, so however it ends (done, failed, cancelled,
// stopped from outside by deactivation or quit) its course is no longer marked as
// downloading and no progress stays behind.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Task.h"
#include "platform/net/HttpRequest.h"
#include "service/LessonData.h"
#include "service/LessonSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HttpOperation;

namespace OVRA {

class CourseFetcher;
class LocalCourses;

class CourseDownloads {
public:
    // Free bytes of the file system that holds a path; empty when it cannot be told.
    using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& path)>;

    // What the running download task has counted (kept after its end until the next
    // download begins counting), for developer panels and tests.
    struct TaskState {
        std::shared_ptr<LessonData> data;
        float accumulatedProgress = 0; // units of work done: the course data, then one per video
        float totalProgressLimit = 0;  // 2 + the number of videos
        int walkPosition = -1;         // index of the current video in walk order
        std::int32_t currentVideo = 0; // its number
    };

    // The download tasks belong to `owner`; course data comes through `fetcher` and
    // is written under the root of `library`. `ready` says whether requests may go
    // out (connected and signed in). All three outlive the queue.
    CourseDownloads(Component& owner, LocalCourses& library, CourseFetcher& fetcher, std::function<bool()> ready)
        : owner(owner), library(library), fetcher(fetcher), ready(std::move(ready)) {}
    CourseDownloads(const CourseDownloads&) = delete;
    CourseDownloads& operator=(const CourseDownloads&) = delete;

    // Asked for the free space of the storage root once a video's length is known;
    // empty: the file system's own answer. Tests put a small disk here.
    FreeSpaceQuery freeSpace;
    // Told when a video request found the service gone.
    std::function<void(const std::string& why)> connectionLost;
    // The longest wait between attempts while the service is gone (seconds).
    static constexpr double kLongestRetryWait = 60;
    // The most bytes one video may have: a reply without a length (or a lying one)
    // is cut there and the video fails, so no reply can fill the disk.
    static constexpr std::uint64_t kDefaultMaxVideoBytes = 16ull << 30;
    std::uint64_t maxVideoBytes = kDefaultMaxVideoBytes;

    // Starts the first waiting course when no download runs, and numbers the rest.
    void Pump();
    // Queues a course with its download task, made here and not started. Nothing
    // happens (false) for an absent course, one with a live task, or one queued.
    bool Enqueue(const std::shared_ptr<LessonSource>& src, Task<> downloadTask);
    void Cancel(const std::shared_ptr<LessonSource>& target);
    // The download task of the current course, as Pump starts it.
    Task<> Routine();
    // A waiting course changes places with the one waiting before it (the running
    // course stays first); false when it is not waiting behind another.
    bool MoveUp(const std::shared_ptr<LessonSource>& target);
    // Paused, nothing goes out: the running video's transfer stops (its part is
    // kept) and the course stays first; the rest wait behind it. Resumed, the
    // running course goes on from its part.
    void SetPaused(bool value);
    bool Paused() const { return paused; }
    // The running course, then the waiting ones in order.
    std::vector<std::shared_ptr<LessonSource>> Queued() const;
    // Counts every change of the queue's courses, their order or the pause.
    std::uint64_t Version() const { return version; }

    const std::shared_ptr<LessonSource>& Current() const { return currentRequestSource; }
    float Progress() const;
    const TaskState& State() const { return state; }

private:
    bool DownloadRunning() const;
    void StartNext();
    static bool HasLiveTask(const LessonSource& src);
    void EndRequest(const std::shared_ptr<LessonSource>& src);

    bool WriteCourseDataFile(const LessonData& data) const;
    bool SkipsVideo(const Videos& video, const std::string& path) const;
    enum class FetchOutcome { Fetched, Failed, ServiceGone, Paused };
    bool MayGoOut() const { return !paused && ready(); }
    // Receives one video into its ".part" file and renames it. A fetch that failed
    // (the warning is logged) counts as the service gone when its connection failed
    // and the video's host no longer takes connections.
    Task<FetchOutcome> FetchVideoRoutine(std::string url, std::string path);
    Task<> FetchCourseDataRoutine(const std::shared_ptr<LessonSource>& src);
    // The waits before the next attempt after `failures` attempts found the service
    // gone: 2, 4, 8 ... 60 s, then until requests may go out again.
    Task<> WaitToRetryRoutine(int failures, std::string what);
    static Task<bool> HostAnswersRoutine(std::string url);
    std::string MissingSpace(const HttpOperation& operation) const;
    std::string RefusalLine(std::int32_t number, const std::string& failure) const;
    HttpRequest VideoRequest(const std::string& url, const std::string& part, std::uint64_t offset) const;
    static void DeletePart(const std::string& part);
    float VideoProgress(const HttpOperation& fetch) const;
    static bool ReplaceFile(const std::string& path, std::string_view content);

    Component& owner;
    LocalCourses& library;
    CourseFetcher& fetcher;
    std::function<bool()> ready;
    std::string lastFailure; // why the last video fetch failed
    float progress = 0;
    std::vector<std::shared_ptr<LessonSource>> requests;
    std::shared_ptr<LessonSource> currentRequestSource;
    std::weak_ptr<HttpOperation> videoFetch; // the video being received, for its progress
    TaskState state;
    bool paused = false;
    std::uint64_t version = 0;
};

} // namespace OVRA
