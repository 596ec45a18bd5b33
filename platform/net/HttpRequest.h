// One HTTP request as the logic asks for it: plain data, copied to the transport
// when the operation starts and never changed afterwards.
// Rules: only requests made through the local-file call may name a "file://"
// address; a request whose headers hold a line break is refused.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    enum class Method { Get, Post };

    std::string url;
    Method method = Method::Get;
    HttpHeaders headers;
    std::string body;
    std::string contentType;
    // Reads a local "file://" address (and nothing else) instead of http/https.
    bool localFile = false;
    // When not empty the reply body is written to this file instead of memory.
    std::string outputPath;
    // With an output file: ask for the bytes from this offset on (Range) and write
    // them at this offset, dropping what the file held beyond it.
    std::uint64_t resumeOffset = 0;
    // With an output file and an offset: the validator the file's first bytes came
    // with (HttpResponse::Validator), sent as If-Range, so a resource that changed
    // comes whole from byte 0; a ranged reply with another validator is refused.
    std::string resumeValidator;
    // With an output file: the most bytes it may come to (0: no limit). The transfer
    // also fails when the file system has less than HttpFileWriter::kSpaceReserve free,
    // looked at every HttpFileWriter::kSpaceCheckBytes, so a reply without a length
    // cannot fill the disk.
    std::uint64_t maxFileBytes = 0;
    // With an output file: a reply whose Content-Type says it is a web page or JSON
    // (an error page, not the file) is refused before anything is written.
    bool refuseDocuments = false;

    // Why the request cannot be sent as it stands; empty when it can.
    std::string Refusal() const;
};
