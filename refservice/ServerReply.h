// A reply ready for the wire: status, headers and a body that is a text or a range
// of an open file, with how it is to be sent (after a delay, at a limited rate, cut
// after some bytes, closing the connection afterwards).
#pragma once

#include "refservice/OpenFile.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ServerReply {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> text; // the body, or
    std::shared_ptr<OpenFile> file;          // `length` bytes of it from `offset`
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // the Content-Length; a cut reply sends fewer bytes
    std::chrono::milliseconds delay{0};
    std::int64_t throttleBps = 0;    // 0: full speed
    std::int64_t cutAfterBytes = -1; // close after this many body bytes; -1: never
    bool close = false;              // close the connection after this reply
};
