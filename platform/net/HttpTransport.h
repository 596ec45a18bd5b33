// What carries HTTP operations: the real client (CurlTransport) or a scripted one
// for tests (ScriptedTransport). Http routes the logic's requests to the current one.
// Rules: Start and Cancel are called on the main thread; an operation's state
// changes only inside PumpMainThread, which runs on the main thread: posted through
// the engine's completion queue whenever the transport has news (so at the input
// phase of a frame), or called by hand by tools that run no frames.
#pragma once

#include "platform/core/CompletionQueue.h"

#include <cstdint>
#include <memory>

class HttpOperation;

class HttpTransport : public std::enable_shared_from_this<HttpTransport> {
public:
    virtual ~HttpTransport() = default;

    // Begins the operation's transfer; the transport keeps no strong reference to it.
    virtual void Start(const std::shared_ptr<HttpOperation>& operation) = 0;
    // The operation was released before it finished: stop its transfer.
    virtual void Cancel(std::uint64_t transferId) = 0;
    // Hands progress and finished results to their operations.
    virtual void PumpMainThread() = 0;
    // Caps the receive speed of every reply written to a file (downloads), in bytes
    // per second, 0 for none; applies at once to the transfers running and to those
    // started later. Replies kept in memory are never capped. Main thread.
    virtual void SetReceiveLimit(std::uint64_t bytesPerSecond) { (void)bytesPerSecond; }

protected:
    static std::uint64_t NextTransferId();
    // Asks for one PumpMainThread from the queue's next drain; any thread. Raised
    // again before that drain, it is still one pump.
    void RequestPump(const std::shared_ptr<CompletionQueue>& queue);

private:
    CoalescedPost pumpPost;
};
