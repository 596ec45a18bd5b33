// A key-value store of integers and texts kept in one JSON file (an object mapping
// each key to a number or a string). Changes live in memory until Flush, which
// replaces the file atomically. A missing or unreadable file reads as empty (with a
// log line for the unreadable one); values of other JSON types are skipped.
#pragma once

#include <map>
#include <string>
#include <variant>

class PreferenceStore {
public:
    PreferenceStore() = default;
    explicit PreferenceStore(std::string path);

    bool Load();
    bool Flush();
    const std::string& Path() const { return path; }

    bool HasKey(const std::string& key) const { return values.count(key) > 0; }
    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

private:
    std::string path;
    std::map<std::string, std::variant<long long, std::string>> values;
};
