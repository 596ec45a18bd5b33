#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/store/Files.h"

#include <limits>
#include <nlohmann/json.hpp>

PreferenceStore::PreferenceStore(std::string path) : path(std::move(path)) {}

bool PreferenceStore::Load() {
    values.clear();
    auto text = Files::ReadText(path);
    if (!text) return false;
    nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Log::Warning("The preference file " + path + " is not a JSON object; starting with empty preferences");
        return false;
    }
    for (auto& [key, value] : document.items()) {
        if (value.is_number_integer())
            values[key] = value.get<long long>();
        else if (value.is_string())
            values[key] = value.get<std::string>();
    }
    return true;
}

bool PreferenceStore::Flush() {
    if (path.empty()) return false;
    nlohmann::json document = nlohmann::json::object();
    for (auto& [key, value] : values) {
        if (auto* number = std::get_if<long long>(&value))
            document[key] = *number;
        else
            document[key] = std::get<std::string>(value);
    }
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) Files::CreateFolders(path.substr(0, slash));
    return Files::WriteAtomic(path, document.dump(2) + "\n", 0600);
}

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto found = values.find(key);
    if (found == values.end()) return fallback;
    auto* number = std::get_if<long long>(&found->second);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(*number);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto found = values.find(key);
    if (found == values.end()) return fallback;
    auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : fallback;
}

void PreferenceStore::SetInt(const std::string& key, int value) { values[key] = static_cast<long long>(value); }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { values[key] = value; }
void PreferenceStore::DeleteKey(const std::string& key) { values.erase(key); }
void PreferenceStore::DeleteAll() { values.clear(); }
