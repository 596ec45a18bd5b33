// One course of the account's list, and the client's handle of that course for
// fetching and downloading. A shared object (held through std::shared_ptr by the
// service layer's lists, the download queue, course data and tiles), so a change
// through one holder is seen by all. Fields from `existsLocally` on are client-side
// state: never written to JSON and never read from it.
#pragma once

#include "platform/core/TaskHandle.h"
#include "service/App.h"
#include "service/RequestCallback.h"

#include <cstdint>
#include <string>

namespace OVRA {

struct LessonSource {
    std::int32_t id = 0;
    std::string safetitle; // names the course folder and files; checked before use as a path
    std::string safeurl;   // identity of the course in the list (LessonSourceComparer)
    std::string number;
    std::string title;
    std::string cover;
    App app;

    bool existsLocally = false;
    bool isDownloading = false;
    TaskHandle request; // the download task while queued or running; empty otherwise
    RequestCallback dataAvailable;
    RequestCallback finishedDownloading;
    std::string downloadMessage;
    // Why the last course-data fetch of this course gave no course data, in one line
    // for the screen ("Could not load this course: ..."); empty while a fetch waits
    // or after one succeeded.
    std::string dataFailure;
    // Why the last download of this course stopped at a video it refused (a web
    // page for a video, over the largest video allowed, no room on the disk), in
    // one line for the screen; empty from the next download on.
    std::string downloadFailure;
};

} // namespace OVRA
