// The limits the real HTTP client keeps; the defaults are the program's, tests
// shorten them.
#pragma once

#include "platform/store/StoredFileCaps.h"

#include <cstddef>

struct CurlTransportOptions {
    // A transfer (or a connect) that receives no byte for this long fails.
    long stallSeconds = 30;
    // Largest reply body kept in memory; a larger one fails.
    std::size_t memoryCap = StoredFileCaps::kReply;
    // Redirects followed before the transfer fails.
    int maxRedirects = 5;
    // libcurl's receive buffer: large, so that the worker does not cap loopback speed.
    long bufferSize = 512 * 1024;
};
