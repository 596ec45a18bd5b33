// Waiting for a picture write from a frame task:
//   co_await operation;            (a std::shared_ptr<ImageWriteOperation>)
//   co_await WaitFor(operation);
// The task goes on in the first frame that finds the write ended (at once when it
// already has). A stopped task does not stop the write: it still ends on the worker.
#pragma once

#include "platform/core/Waits.h"
#include "platform/media/ImageWriteOperation.h"

#include <memory>

inline WaitUntil WaitFor(const std::shared_ptr<ImageWriteOperation>& operation) {
    std::shared_ptr<ImageWriteOperation> watched = operation;
    return WaitUntil([watched] { return !watched || watched->IsDone(); },
                     "PNG write " + (operation ? operation->Path() : std::string()));
}

inline WaitUntil operator co_await(const std::shared_ptr<ImageWriteOperation>& operation) {
    return WaitFor(operation);
}
