/*
 * Joins percent-encoded name=value pairs with '&', so separators inside a name or value cannot
 * split a field: ("a", "1 2") and ("b", "&") become a=1%202&b=%26.
 */
#include "platform/net/HttpForm.h"

#include <curl/curl.h>

HttpForm& HttpForm::Add(std::string name, std::string value) {
    fields.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string HttpForm::Escape(const std::string& text) {
    // libcurl takes a length of 0 to mean "measure the text yourself", so empty text is answered
    // here.
    if (text.empty()) return {};
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string HttpForm::Encode() const {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += Escape(name);
        body += '=';
        body += Escape(value);
    }
    return body;
}
