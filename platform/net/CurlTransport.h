// The real HTTP client: libcurl's multi interface driven by a worker thread of its
// own, which owns every curl handle and writes file bodies as they arrive. The main
// thread sees progress and results only through PumpMainThread, which the worker
// asks for through the engine's completion queue when it has news (at most once a
// frame), so a frame reads one consistent state.
// Rules: TLS peers and host names are verified; at most maxRedirects redirects, to
// http/https only, and "X-Authorization"/"Authorization" are dropped when a redirect
// leaves the origin; a stall of stallSeconds fails the transfer; memory replies are
// capped; replies written to files may be capped in speed (SetReceiveLimit, libcurl's
// receive limit). Releasing an operation removes its transfer; the worker never sees operations.
#pragma once

#include "platform/net/CurlTransportOptions.h"
#include "platform/net/HttpTransport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class CurlTransfer;

class CurlTransport : public HttpTransport {
public:
    CurlTransport();
    explicit CurlTransport(CurlTransportOptions options);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(const std::shared_ptr<HttpOperation>& operation) override;
    void Cancel(std::uint64_t transferId) override;
    void PumpMainThread() override;
    void SetReceiveLimit(std::uint64_t bytesPerSecond) override;

    // For tools and tests that run without a frame loop: blocks until the worker
    // has news for PumpMainThread (bytes or a finished transfer) or the time is up.
    void WaitForActivity(std::chrono::milliseconds timeout);
    // Transfers the worker is carrying right now (cancelled ones leave at once).
    std::size_t RunningCount() const;
    // Finished transfers waiting for the next PumpMainThread.
    std::size_t ReadyCount() const;

private:
    struct Pending {
        std::weak_ptr<HttpOperation> operation;
        std::shared_ptr<CurlTransfer> transfer;
    };

    void Run();
    void TakeCommands();
    void ApplyReceiveLimit(std::uint64_t bytesPerSecond);
    int ResumePacedTransfers();
    void StartTransfer(const std::shared_ptr<CurlTransfer>& transfer);
    void StopTransfer(std::uint64_t id);
    void CollectFinished();
    void Publish(const std::shared_ptr<CurlTransfer>& transfer);
    void NoteActivity();
    void WakeWorker();
    void FailPending(const std::string& error);

    CurlTransportOptions options;
    void* multi = nullptr; // CURLM*, touched by the worker only (and wakeups)

    // Main thread only.
    std::vector<Pending> pending;

    // Shared between main thread and worker.
    mutable std::mutex mutex;
    std::condition_variable activity;
    std::uint64_t activityCount = 0;
    std::uint64_t activitySeen = 0;
    bool stopping = false;
    std::weak_ptr<CompletionQueue> handOver; // the queue of the engine that last started a transfer
    std::vector<std::shared_ptr<CurlTransfer>> toStart;
    std::vector<std::uint64_t> toCancel;
    std::vector<std::shared_ptr<CurlTransfer>> finished;
    std::size_t runningCount = 0;
    std::uint64_t receiveLimit = 0;
    bool receiveLimitChanged = false;

    // Worker only.
    std::unordered_map<std::uint64_t, std::shared_ptr<CurlTransfer>> running;
    std::uint64_t appliedReceiveLimit = 0;
    std::thread worker;
};
