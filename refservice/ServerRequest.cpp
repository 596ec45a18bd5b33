/*
 * Looks up headers by name without regard to case, and cuts the query off a request target before
 * decoding it, so an encoded "%3F" stays part of the path.
 */
#include "refservice/ServerRequest.h"

#include "refservice/FormFields.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(std::string_view a, std::string_view b) {
    // tolower is undefined for negative values, hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string ServerRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            return value;
        }
    }
    return {};
}

std::string ServerRequest::DecodePath(std::string_view target) {
    return FormFields::Decode(target.substr(0, target.find('?')), false);
}
