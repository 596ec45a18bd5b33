/*
 * Looks up reply headers and picks from them the validator that marks a version of the resource.
 */
#include "platform/net/HttpResponse.h"

#include <strings.h>

std::string HttpResponse::Header(std::string_view name) const {
    std::string found;
    for (const auto& [key, value] : headers) {
        // There is no early return, so the last of several equal names wins.
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) found = value;
    }
    return found;
}

std::string HttpResponse::Validator() const { return ValidatorOf(headers); }

std::string HttpResponse::ValidatorOf(const HttpHeaders& headers) {
    HttpResponse look;
    look.headers = headers;
    // A weak ETag may not be sent in If-Range.
    std::string tag = look.Header("ETag");
    // rfind from position 0 tests the prefix only; a tag starting with W/ falls through to the
    // date.
    if (!tag.empty() && tag.rfind("W/", 0) != 0) return tag;
    return look.Header("Last-Modified");
}
