// The fields of an "application/x-www-form-urlencoded" body. Only the body counts:
// credentials in the address's query are not read.
#pragma once

#include <map>
#include <string>
#include <string_view>

class FormFields {
public:
    static FormFields Parse(const std::string& body);

    bool Has(const std::string& name) const { return fields.count(name) != 0; }
    // The first value of the field, or empty.
    std::string Get(const std::string& name) const;

    // "%XY" becomes the byte it names; "+" is a space only in form text.
    static std::string Decode(std::string_view text, bool plusIsSpace = true);

private:
    std::multimap<std::string, std::string> fields;
};
