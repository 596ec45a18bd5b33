/*
 * Splits a form body into name and value pairs and undoes their percent encoding. Parse fills a
 * multimap, so a repeated name keeps all its values, and Decode also serves callers outside form
 * parsing.
 */
#include "refservice/FormFields.h"

#include <sstream>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

FormFields FormFields::Parse(const std::string& body) {
    FormFields form;
    std::stringstream pairs(body);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        if (pair.empty()) {
            continue;
        }
        const auto equals = pair.find('=');
        // Decoding comes after the split, so an encoded "%26" or "%3D" ends up inside a name or
        // value instead of dividing it. Without "=", the whole pair is the name and the value is
        // empty.
        const std::string name = Decode(pair.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : Decode(pair.substr(equals + 1));
        form.fields.emplace(name, value);
    }
    return form;
}

// A missing field and an empty one both give an empty string; Has tells them apart.
std::string FormFields::Get(const std::string& name) const {
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : std::string();
}

// A "%" without two hex digits stays as it is.
std::string FormFields::Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%4a" gives 4 * 16 + 10 = 74, the byte "J".
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
