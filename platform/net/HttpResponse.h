// What a finished transfer hands to its operation: status, headers, body or the
// file it was written to, and the error text (empty only on success).
#pragma once

#include "platform/net/HttpRequest.h"

#include <cstdint>
#include <string>
#include <string_view>

struct HttpResponse {
    long status = 0;
    std::string statusLine; // e.g. "HTTP/1.1 404 Not Found"; empty for file:// reads
    std::string error;
    HttpHeaders headers;              // of the final reply, after any redirect
    std::string body;                 // empty when the body went to an output file
    std::uint64_t bytesReceived = 0;  // body bytes of this reply, in memory or written
    std::int64_t expectedLength = -1; // whole resource length, -1 when unknown
    std::uint64_t resumedFrom = 0;    // where the file write began
    // The failure was the connection's: the host could not be found or reached, or
    // the connection broke off or went silent before the reply was whole.
    bool connectionFailed = false;

    // Last value of a header, by case-insensitive name; empty when absent.
    std::string Header(std::string_view name) const;
    // What tells this version of the resource from another: a strong ETag, else the
    // Last-Modified date; empty when the reply gives neither.
    std::string Validator() const;
    static std::string ValidatorOf(const HttpHeaders& headers);
};
