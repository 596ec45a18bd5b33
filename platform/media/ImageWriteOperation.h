// One picture being written by the image encoder, as the main thread sees it. The
// worker only posts its result under the lock; the main thread takes it over at the
// completion queue's hand-over (or the first time it asks IsDone, without an engine), and from then on the operation stays done with the
// same result, so the done flag and the error change on the main thread only.
#pragma once

#include <mutex>
#include <string>
#include <utility>

class ImageWriteOperation {
public:
    explicit ImageWriteOperation(std::string path) : path(std::move(path)) {}
    ImageWriteOperation(const ImageWriteOperation&) = delete;
    ImageWriteOperation& operator=(const ImageWriteOperation&) = delete;

    // The file the picture goes to.
    const std::string& Path() const { return path; }

    // Main thread.
    bool IsDone() const;
    bool Succeeded() const { return IsDone() && error.empty(); }
    // Empty on success and while running; otherwise what failed.
    const std::string& Error() const { return error; }

    // Worker side (any thread): the write has ended, with this error or none.
    void Post(std::string failure);

private:
    const std::string path;
    mutable std::mutex mutex;
    bool posted = false;          // guarded by mutex
    std::string postedError;      // guarded by mutex
    mutable bool done = false;    // main thread only
    mutable std::string error;    // main thread only
};
