// One part of an address parsed by libcurl's URL API, as text (empty when absent).
// Shared by the transfers (redirect origins) and the reachability test (host, port).
#pragma once

#include <curl/curl.h>

#include <string>

inline std::string CurlUrlPart(CURLU* parsed, CURLUPart part, unsigned flags) {
    char* value = nullptr;
    if (curl_url_get(parsed, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string text(value);
    curl_free(value);
    return text;
}
