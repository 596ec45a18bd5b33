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

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ImageEncoder {
public:
    ImageEncoder();
    // Finishes every write already asked for, then stops the worker.
    ~ImageEncoder();
    ImageEncoder(const ImageEncoder&) = delete;
    ImageEncoder& operator=(const ImageEncoder&) = delete;

    static ImageEncoder& Shared();

    // Queues the picture for `path`, whose folder must exist. The write runs to its
    // end even when the caller drops the operation. A picture or path that cannot
    // be written gives an operation that is done with the reason at once.
    std::shared_ptr<ImageWriteOperation> WritePng(Image image, std::string path);

    // Test seam: runs on the worker before each write (a test holds the worker here
    // to see what the main thread does meanwhile, or changes the folder under it).
    static std::atomic<void (*)(const std::string& path)> beforeWrite;

private:
    struct Job {
        Image image;
        std::shared_ptr<ImageWriteOperation> operation;
        std::weak_ptr<CompletionQueue> handOver;
    };

    void RunWorker();
    bool NextJob(Job& job);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;     // guarded by mutex
    bool stopping = false;    // guarded by mutex
    std::thread worker;
};
