/*
 * Performs one blocking HTTP transfer with libcurl and gathers status, headers, body, duration and
 * curl's result code into an HttpResult. Get and PostForm fill in an HttpRequest and pass it to
 * Http, which makes a fresh handle per call, so no connection or option carries over between
 * requests. The hashing and escaping helpers prepare values for requests.
 */
#include "HttpTestClient.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace {

// libcurl may deliver a body in several pieces, so they are appended. Returning a number other
// than the one received would make curl abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    const auto start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// curl calls this once per header line. The status line and the closing blank line have no colon
// and are skipped. Splitting at the first colon keeps a time such as 10:20:30 whole within its
// value, and a repeated header keeps its last value.
size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        (*static_cast<std::map<std::string, std::string>*>(target))[name] = Trim(line.substr(colon + 1));
    }
    return size * count;
}

} // namespace

// Names are stored in lower case, so the name asked for must be lower case too. A missing header
// and an empty one both give an empty string.
std::string HttpResult::Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found != headers.end() ? found->second : std::string();
}

HttpResult Http(const HttpRequest& request) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    curl_slist* headerList = nullptr;
    for (const auto& header : request.headers) {
        headerList = curl_slist_append(headerList, header.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // CUSTOMREQUEST changes just the method word. Without NOBODY curl would wait for the body that
    // Content-Length announces but a HEAD reply does not carry.
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    if (request.hasBody) {
        // curl keeps this pointer without copying, so the request must outlive the transfer. The
        // explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, request.pathAsIs ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    // Keeps curl from using signals for timeouts, which matters when a test sends a request from a
    // second thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    result.code = curl_easy_perform(curl);
    // The status stays 0 when no reply arrived, so callers can tell that from an HTTP error.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &result.seconds);
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    return result;
}

HttpResult Get(const std::string& url, const std::vector<std::string>& headers) {
    HttpRequest request;
    request.url = url;
    request.headers = headers;
    return Http(request);
}

HttpResult PostForm(const std::string& url, const std::string& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.hasBody = true;
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    return Http(request);
}

std::string DigestHex(const std::string& text, const EVP_MD* kind) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xaf gives "a" and then "f". MD5 has 16 bytes and
        // so gives 32 digits.
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0f]);
    }
    return hex;
}

std::string Md5Hex(const std::string& text) { return DigestHex(text, EVP_md5()); }

std::string Sha256Hex(const std::string& text) { return DigestHex(text, EVP_sha256()); }

std::string FormEscape(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would index
    // outside the digits. '@' is 0x40 and becomes "%40"; a space becomes "%20", not "+".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0f]);
        }
    }
    return out;
}
