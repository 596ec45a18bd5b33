// Turns the escape sequences of regular-expression syntax written into a text
// (a backslash and n, \x41, \u00e9, \101, \cM...) into the characters they stand
// for, as UTF-8. A backslash before a letter or digit that starts no escape, an
// escape cut short and a trailing backslash are failures: no text then, and the
// reason in *error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class StringFilter {
public:
    static std::optional<std::string> FilterText(std::string_view input, std::string* error = nullptr);
};
