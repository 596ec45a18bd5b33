/*
 * Decides whether a request can be sent, running its checks in order and returning the text of the
 * first that fails.
 */
#include "platform/net/HttpRequest.h"

#include <cctype>
#include <string_view>

namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string SchemeOf(std::string_view url) {
    std::size_t colon = url.find("://");
    // The empty scheme matches neither mode in Refusal, so an address without "://" is refused
    // both as a local file and as http.
    if (colon == std::string_view::npos) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

} // namespace

std::string HttpRequest::Refusal() const {
    std::string scheme = SchemeOf(url);
    if (localFile && scheme != "file") return "not a local file address: " + url;
    if (!localFile && scheme != "http" && scheme != "https")
        return "address scheme not allowed (only http and https): " + url;
    if (HasLineBreak(url)) return "address holds a line break";
    for (const auto& [name, value] : headers) {
        // A line break would end the header early and turn the rest into another one; a colon in
        // the name would move the split between name and value.
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            return "malformed request header: " + name;
    }
    if (!outputPath.empty() && method != Method::Get) return "only a GET can write its reply to a file";
    if (HasLineBreak(resumeValidator)) return "the resume validator holds a line break";
    return {};
}
