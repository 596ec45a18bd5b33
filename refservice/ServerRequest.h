// One HTTP request as the service's handlers see it: the method, the decoded path
// without the query, the headers, the whole body and the peer's address.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ServerRequest {
    std::string method;
    std::string path; // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;

    // The first value of a header by case-insensitive name; empty when absent.
    std::string Header(std::string_view name) const;

    // "%XY" becomes the byte it names ("+" stays as it is); a "%" without two hex
    // digits is kept, and the query ("?..."), if any, is dropped.
    static std::string DecodePath(std::string_view target);
};
