#include "platform/net/HttpTransport.h"

#include <atomic>

std::uint64_t HttpTransport::NextTransferId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
