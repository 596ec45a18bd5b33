// Course data and covers for the service layer: the course-data request (with one
// token refresh and retry when the service refuses the access token), the handling
// of its reply, and the cover fetch, which shows the picture and keeps it as the
// cover file. Only http(s) addresses from the service are fetched; a course whose
// name is not plain gets nothing stored.
#pragma once

#include "platform/core/Image.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/ui/RawImage.h"
#include "service/LessonSource.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class HttpOperation;
class ImageWriteOperation;

namespace OVRA {

class LocalCourses;
class SignInSession;

class CourseFetcher {
public:
    // The reason a fetch gives when the service cannot be reached (also shown while
    // the client is not connected).
    static constexpr const char* kUnreachableReason = "the service could not be reached.";

    // Requests go to the session's service with its access token; received course
    // data is kept in `library`. `ready` says whether requests may go out (connected
    // and signed in). The session and the courses outlive the fetcher.
    CourseFetcher(SignInSession& session, LocalCourses& library, std::function<bool()> ready)
        : session(session), library(library), ready(std::move(ready)) {}
    CourseFetcher(const CourseFetcher&) = delete;
    CourseFetcher& operator=(const CourseFetcher&) = delete;

    // Waits until requests may go out, fetches the course's data and keeps it; the
    // course's dataAvailable callbacks run with it.
    Task<> RequestDataRoutine(std::shared_ptr<LessonSource> src);
    // Told when a course-data request found the service gone.
    std::function<void(const std::string& why)> connectionLost;

    // Shows the cover in `coverArt` (when it is still there): the cover file under
    // `root` when there is one, else the `cover` address, kept as the cover file
    // when the course folder does not exist yet.
    static Task<> RequestCover(std::string root, std::shared_ptr<LessonSource> src, Ref<RawImage> coverArt);

private:
    std::shared_ptr<HttpOperation> SendCourseDataRequest(const std::string& safetitle) const;
    // True when the reply's course data was kept.
    bool TakeCourseDataReply(const std::shared_ptr<LessonSource>& src, const std::string& body);
    static std::string FailureLine(const HttpOperation& operation, bool signedIn);
    static std::shared_ptr<ImageWriteOperation> StartKeepingCover(const std::string& root, const std::string& safetitle,
                                                                  const Image& image);
    static void FinishKeepingCover(const std::string& root, const std::string& safetitle,
                                   const ImageWriteOperation& write);

    SignInSession& session;
    LocalCourses& library;
    std::function<bool()> ready;
};

} // namespace OVRA
