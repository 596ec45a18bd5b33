// Waiting for a picture decode from a frame task:
//   co_await operation;            (a std::shared_ptr<ImageDecodeOperation>)
// The task goes on in the first frame that finds the decode ended (at once when it
// already has). A stopped task does not stop the decode: it still ends on the worker.
#pragma once

#include "platform/core/Waits.h"
#include "platform/media/ImageDecodeOperation.h"

#include <memory>

inline WaitUntil WaitFor(const std::shared_ptr<ImageDecodeOperation>& operation) {
    std::shared_ptr<ImageDecodeOperation> watched = operation;
    return WaitUntil([watched] { return !watched || watched->IsDone(); },
                     "picture decode " + (operation ? operation->What() : std::string()));
}

inline WaitUntil operator co_await(const std::shared_ptr<ImageDecodeOperation>& operation) {
    return WaitFor(operation);
}
