// A key-value store of integers and texts kept in one JSON file (an object mapping
// each key to a number or a string). Changes live in memory until Flush, which
// replaces the file atomically. A missing file reads as empty; an unreadable one
// reads as empty with a log line; a corrupt one (not JSON, cut short, not an
// object) is kept beside under NAME.corrupt-<UTC time> and the store starts empty,
// so nothing the user had is overwritten at the next flush. Values of other JSON
// types, and integers outside the int range, are skipped with a warning for the
// integers. A text that is not UTF-8 (a Linux path may be any bytes) is stored as
// the JSON library writes bytes ({"bytes": [...], "subtype": null}) and reads back
// equal. Nothing here throws.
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
    // Where the last Load kept a corrupt file, or empty.
    const std::string& CorruptCopy() const { return corruptCopy; }

    bool HasKey(const std::string& key) const { return values.count(key) > 0; }
    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

private:
    void KeepCorruptFile(const std::string& problem);

    std::string path;
    std::string corruptCopy;
    std::map<std::string, std::variant<long long, std::string>> values;
};
