// The JSON replies of the course service, built from catalogue records with the
// keys, key order and value types the client maps (compact, every key present).
// Addresses are made absolute from the base address the service listens on.
#pragma once

#include "refservice/Catalogue.h"
#include "refservice/TokenStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace WireRecords {

using Json = nlohmann::ordered_json;

// 100-nanosecond intervals since 1601-01-01 UTC.
std::int64_t FileTime(std::chrono::system_clock::time_point when);

Json App(const CatalogueApp& app);
Json LessonSource(const CatalogueCourse& course, const std::string& baseUrl);
Json LessonData(const CatalogueCourse& course, const std::string& baseUrl);

Json UserSuccess(const std::string& msg, const TokenPair& tokens, const CatalogueAccount& account,
                 const Catalogue& catalogue, const std::string& baseUrl);
Json UserError(const std::string& msg);
Json LessonSuccess(const CatalogueCourse& course, const std::string& baseUrl);
// A course-data failure carries no "data" key, so the client finds no course in it.
Json LessonError(const std::string& msg);

} // namespace WireRecords
