/*
 * Numbers transfers from one process-wide counter and queues pumps for the main thread.
 */
#include "platform/net/HttpTransport.h"

#include <atomic>

std::uint64_t HttpTransport::NextTransferId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

void HttpTransport::RequestPump(const std::shared_ptr<CompletionQueue>& queue) {
    // Held weakly, so a queued pump does not prolong the transport's life and does nothing once it
    // is gone.
    std::weak_ptr<HttpTransport> self = weak_from_this();
    pumpPost.Raise(queue, [self] {
        if (auto transport = self.lock()) transport->PumpMainThread();
    });
}
