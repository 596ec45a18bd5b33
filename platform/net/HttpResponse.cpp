/*
 * Scans to the end so a later duplicate wins; comparing sizes first keeps "Content" from matching
 * "Content-Type".
 */
#include "platform/net/HttpResponse.h"

#include <strings.h>

std::string HttpResponse::Header(std::string_view name) const {
    std::string found;
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) found = value;
    }
    return found;
}
