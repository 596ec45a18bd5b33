// What carries HTTP operations: the real client (CurlTransport) or a scripted one
// for tests (ScriptedTransport). Http routes the logic's requests to the current one.
// Rules: Start and Cancel are called on the main thread; an operation's state
// changes only inside PumpMainThread, which the frame loop calls once a frame.
#pragma once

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

protected:
    static std::uint64_t NextTransferId();
};
