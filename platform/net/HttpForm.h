// The fields of an "application/x-www-form-urlencoded" body, in the order added.
// Values are taken as UTF-8 and percent-encoded byte by byte (RFC 3986 unreserved
// characters stay as they are).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct HttpForm {
    std::vector<std::pair<std::string, std::string>> fields;

    HttpForm& Add(std::string name, std::string value);
    std::string Encode() const;
    static std::string Escape(const std::string& text);
};
