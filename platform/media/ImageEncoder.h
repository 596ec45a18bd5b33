// Encodes pictures as PNG and writes them on one long-lived worker thread, in the
// order asked, so the main thread never encodes. Each file is written under a
// temporary name beside the target, synced and renamed into place: a reader sees
// the old file, the new one or none, never half of one. Shared() is the encoder of
// the service registry, else a built-in one whose worker starts on first use and, at
// exit, finishes the queued writes and stops. A finished write reaches the main
// thread through the completion queue of the engine that asked for it.
#pragma once

#include "platform/core/CompletionQueue.h"
#include "platform/core/Image.h"
#include "platform/media/ImageWriteOperation.h"
#include "platform/media/WorkerQueue.h"

#include <atomic>
#include <memory>
#include <string>

class ImageEncoder {
public:
    // Destruction finishes every write already asked for, then stops the worker.
    static ImageEncoder& Shared();

    // Queues the picture for `path`, whose folder must exist. The write runs to its
    // end even when the caller drops the operation. A picture or path that cannot
    // be written gives an operation that is done with the reason at once.
    std::shared_ptr<ImageWriteOperation> WritePng(Image image, std::string path);

    // Test seam: runs on the worker before each write (a test holds the worker here
    // to see what the main thread does meanwhile, or changes the folder under it).
    static std::atomic<void (*)(const std::string& path)> beforeWrite;

private:
    WorkerQueue worker;
};
