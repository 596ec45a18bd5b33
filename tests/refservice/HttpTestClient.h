// A small blocking libcurl client for the service tests: one call per request, a
// deadline on every transfer so a stuck server fails the test instead of hanging.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <curl/curl.h>

struct HttpResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    double seconds = 0;

    std::string Header(const std::string& name) const;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    bool hasBody = false;
    bool pathAsIs = false; // send ".." segments unchanged
    long timeoutMs = 15000;
};

HttpResult Http(const HttpRequest& request);
HttpResult Get(const std::string& url, const std::vector<std::string>& headers = {});
HttpResult PostForm(const std::string& url, const std::string& body);

// MD5 of the text as 32 lower-case hex digits, as the client sends passwords.
std::string Md5Hex(const std::string& text);
std::string Sha256Hex(const std::string& text);
// Form encoding of one value ("%XX" for everything but unreserved characters).
std::string FormEscape(const std::string& text);
