/*
 * Passes a write's error from worker to main thread: Post stores it under the mutex, and IsDone
 * copies it once.
 */
#include "platform/media/ImageWriteOperation.h"

#include <utility>

bool ImageWriteOperation::IsDone() const {
    if (done) return true;
    std::lock_guard<std::mutex> lock(mutex);
    if (!posted) return false;
    error = postedError;
    done = true;
    return true;
}

void ImageWriteOperation::Post(std::string failure) {
    std::lock_guard<std::mutex> lock(mutex);
    postedError = std::move(failure);
    posted = true;
}
