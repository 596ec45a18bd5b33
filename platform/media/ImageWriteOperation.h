// One picture being written by the image encoder, as the main thread sees it: done
// once the main thread has taken the worker's result over (WorkerResult's rules: at the
// completion queue's hand-over, or the first time it asks IsDone without an engine),
// then with the same error, or none, for good.
#pragma once

#include "platform/media/WorkerResult.h"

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
    bool IsDone() const { return result.IsDone(); }
    bool Succeeded() const { return IsDone() && result.Get().empty(); }
    // Empty on success and while running; otherwise what failed.
    const std::string& Error() const { return result.Get(); }

    // Worker side (any thread): the write has ended, with this error or none.
    void Post(std::string failure) { result.Post(std::move(failure)); }

private:
    const std::string path;
    WorkerResult<std::string> result;
};
