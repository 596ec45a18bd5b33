// The fields of an "application/x-www-form-urlencoded" body. Only the body counts:
// credentials in the address's query are not read.
#pragma once

#include <map>
#include <string>

class FormFields {
public:
    static FormFields Parse(const std::string& body);

    bool Has(const std::string& name) const { return fields.count(name) != 0; }
    // The first value of the field, or empty.
    std::string Get(const std::string& name) const;

private:
    static std::string Decode(const std::string& text);

    std::multimap<std::string, std::string> fields;
};
