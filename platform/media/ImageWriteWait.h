// Waiting for a picture write from a frame task:
//   co_await operation;            (a std::shared_ptr<ImageWriteOperation>)
//   co_await WaitFor(operation);   (the same, as a wait to combine)
// The task goes on in the first frame that finds the write ended (at once when it
// already has). A stopped task does not stop the write: it still ends on the worker.
#pragma once

#include "platform/core/OperationWait.h"
#include "platform/media/ImageWriteOperation.h"

#include <memory>

inline WaitUntil WaitFor(const std::shared_ptr<ImageWriteOperation>& operation) {
    return WaitForOperation(operation, "PNG write " + (operation ? operation->Path() : std::string()),
                            OperationHold::Keep);
}

inline WaitUntil operator co_await(const std::shared_ptr<ImageWriteOperation>& operation) { return WaitFor(operation); }
