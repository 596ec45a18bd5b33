/*
 * Keeps settings in a map in memory and carries them to and from a JSON file. Load replaces the
 * map with what the file holds, or leaves it empty when the file gives no usable object; getters
 * and setters work on the map alone; Flush writes the whole map out, so a change made after the
 * last Flush is lost with the object. Texts leave through TextValue and come back through
 * BytesText, so the two must agree on the form used for bytes. Nothing here locks, so calls from
 * several threads must be kept apart by the caller.
 */
#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/store/DamagedFile.h"
#include "platform/store/Files.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace {

using Json = nlohmann::json;

// Making a Json value does not check the text; dump does, and throws on bytes that are not UTF-8.
// The dumped text itself is thrown away.
bool IsUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// A text as JSON: a string when it is UTF-8, else its bytes as the library writes them.
Json TextValue(const std::string& text) {
    if (IsUtf8(text)) return text;
    // For example the single byte 0xFF is dumped as {"bytes": [255], "subtype": null}, the shape
    // BytesText looks for.
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The text of a value written by TextValue from bytes: {"bytes": [0..255, ...], "subtype": null}.
std::optional<std::string> BytesText(const Json& value) {
    // Exactly these two members are asked for, so that another object is not taken for a text. An
    // empty "bytes" array is a valid empty text, which differs from the empty optional returned
    // here.
    if (!value.is_object() || value.size() != 2 || !value.contains("bytes") || !value.contains("subtype")) return {};
    const Json& bytes = value["bytes"];
    if (!bytes.is_array() || !value["subtype"].is_null()) return {};
    std::string text;
    for (const Json& byte : bytes) {
        // The parser holds non-negative integers as unsigned, so -1 and 1.5 fail the first test
        // and 256 the second. One bad element rejects the whole value.
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return {};
        text.push_back(static_cast<char>(byte.get<std::uint64_t>()));
    }
    return text;
}

// The value must be an integer already. Unsigned ones are compared as unsigned:
// 18446744073709551615 taken as long long would turn into -1 and pass.
bool FitsInt(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<int>::max();
    const long long number = value.get<long long>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// "a/b.json" gives "a"; "b.json" and "/b.json" give an empty text, which tells Flush there is no
// folder to make.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

PreferenceStore::PreferenceStore(std::string path) : path(std::move(path)) {}

bool PreferenceStore::Load() {
    // Cleared before reading, so a failed Load leaves no values or copy name from an earlier one.
    values.clear();
    corruptCopy.clear();
    ReadProblem problem;
    auto text = Files::ReadText(path, ReadOptions{StoredFileCaps::kPreferences, false}, problem);
    if (!text) {
        // A regular file too long to be ours is as corrupt as one cut short; a
        // folder, FIFO or link is left where it is (a flush cannot replace a folder).
        if (problem.kind == ReadProblem::TooLong)
            KeepCorruptFile("is longer than the " + std::to_string(StoredFileCaps::kPreferences) +
                            " bytes it may hold");
        else if (!problem.text.empty())
            Log::Warning("The preference file " + path + " is not read (" + problem.text +
                         "); the preferences start from their defaults");
        return false;
    }
    // The last argument turns exceptions off: bad input gives a discarded value, tested next.
    Json document = Json::parse(*text, nullptr, false);
    if (document.is_discarded()) {
        KeepCorruptFile("is truncated or not valid JSON");
        return false;
    }
    if (!document.is_object()) {
        KeepCorruptFile("is not a JSON object");
        return false;
    }
    for (auto& [key, value] : document.items()) {
        // True for signed and unsigned numbers alike. Fractions, booleans, null, arrays and other
        // objects match no branch and are passed over without a log line.
        if (value.is_number_integer()) {
            if (FitsInt(value))
                values[key] = value.get<long long>();
            else
                Log::Warning("The preference " + key + " in " + path + " is out of range (" + value.dump() +
                             "); it counts as missing");
        } else if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (auto bytes = BytesText(value)) {
            values[key] = *bytes;
        }
    }
    return true;
}

// Moves the file aside so the next flush cannot overwrite what the user had.
void PreferenceStore::KeepCorruptFile(const std::string& problem) {
    DamagedFile::Aside aside = DamagedFile::MoveAside(path);
    if (aside) {
        // Set only when the move worked, so CorruptCopy stays empty if the file is still in its
        // place.
        corruptCopy = aside.copy;
        Log::Warning("The preference file " + path + " " + problem + "; it is kept as " + aside.copy +
                     " and the preferences start from their defaults");
    } else {
        Log::Warning("Cannot move " + path + " to " + aside.tried + ": " + DamagedFile::Reason(aside.error));
        Log::Warning("The preference file " + path + " " + problem + "; the preferences start from their defaults");
    }
}

bool PreferenceStore::Flush() {
    if (path.empty()) return false;
    try {
        Json document = Json::object();
        for (auto& [key, value] : values) {
            // Keys have no byte form as values do, and dump would throw on such a key; skipping it
            // saves the rest of the preferences.
            if (!IsUtf8(key)) {
                Log::Warning("A preference whose name is not UTF-8 is not stored");
                continue;
            }
            if (auto* number = std::get_if<long long>(&value))
                document[key] = *number;
            else
                document[key] = TextValue(std::get<std::string>(value));
        }
        std::string folder = FolderOf(path);
        if (!folder.empty()) Files::CreateFolders(folder);
        std::string text = document.dump(2) + "\n";
        // The limit is the one Load reads with, so a file that Load would refuse as too long is
        // not written.
        if (!StoredFileCaps::Fits(text.size(), StoredFileCaps::kPreferences, path)) return false;
        return Files::WriteAtomic(path, text, 0600);
    } catch (const std::exception& error) {
        Log::Warning("The preferences cannot be written to " + path + ": " + error.what());
        return false;
    }
}

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto found = values.find(key);
    if (found == values.end()) return fallback;
    auto* number = std::get_if<long long>(&found->second);
    // A text under this key also gives the fallback. The range is tested before the cast, which
    // would otherwise change a number too large for int.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*number);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto found = values.find(key);
    if (found == values.end()) return fallback;
    // Numbers are not turned into text: a key set by SetInt gives the fallback here.
    auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : fallback;
}

void PreferenceStore::SetInt(const std::string& key, int value) { values[key] = static_cast<long long>(value); }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { values[key] = value; }
void PreferenceStore::DeleteKey(const std::string& key) { values.erase(key); }
void PreferenceStore::DeleteAll() { values.clear(); }
