// How ScriptedTransport answers one request: the progress it shows pump by pump,
// then the reply, a reply cut short, a failure, or no end at all.
#pragma once

#include "platform/net/HttpRequest.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct HttpScript {
    // One value per pump before the reply arrives (the first pump shows the first).
    std::vector<float> progressSteps;
    long status = 200;
    std::string body;
    HttpHeaders headers; // "Content-Length" is added when missing
    // The reply stops after this many body bytes and the transfer fails.
    std::optional<std::size_t> cutAfter;
    // The transfer fails with this text and status 0, without a body.
    std::string error;
    // The failure (the error above, or a reply cut short) counts as the connection's.
    bool connectionFailed = false;
    // After its progress steps the transfer never ends (until released).
    bool stall = false;
};
