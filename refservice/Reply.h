// One reply of the service before it is sent: status, type, extra headers and a body
// that is either a text or a file to stream (never read into memory whole).
#pragma once

#include "refservice/Catalogue.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string file; // catalogue-relative; when set, `body` is unused and Range is honoured
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply Json(int status, const nlohmann::ordered_json& document);
    static Reply Text(int status, std::string text);
    static Reply Html(int status, std::string page);
    static Reply File(const MediaFile& media);
};
