/*
 * Turns the service records into JSON and back through a Write and a Read overload per record,
 * built on small helpers that hold the type checks. Overloads and helpers call each other: reading
 * a course hands "chapters" to ReadList, which calls the Read for Chapters, which goes on to
 * sections and videos, so the depth is set by the record types and not by the text. Each key is
 * spelled once in Write and once in Read; a mismatch raises no error, the field just stays at its
 * default when read back.
 */
#include "service/JsonMapper.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace OVRA {

namespace {

using Parsed = JsonMapper::Parsed;
using Json = JsonMapper::Json;

// The pointer leads into `object` and holds only while that document lives unchanged. A value that
// is not an object gives null, like a missing key.
const Parsed* Find(const Parsed& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// JSON null or a number under the key counts as missing: the field keeps what it had.
void ReadText(const Parsed& object, const char* key, std::string& field) {
    const Parsed* value = Find(object, key);
    if (value && value->is_string()) field = value->get_ref<const std::string&>();
}

// A JSON integer within [min, max]; floats and out-of-range numbers are rejected.
std::optional<std::int64_t> IntegerIn(const Parsed& value, std::int64_t min, std::int64_t max) {
    // Must come before the signed check: is_number_integer is also true for unsigned values, and
    // 18446744073709551615 read as signed would become -1 and pass the range test. `min` is not
    // tested here because both callers pass a negative one.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // `max` must not be negative, or the cast would make it a huge limit. For an int32 field,
        // 3000000000 is above 2147483647 and is rejected.
        if (number > static_cast<std::uint64_t>(max)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < min || number > max) return std::nullopt;
        return number;
    }
    // Whole-valued floats such as 5.0 and 1e3 end here too, as does an integer too long for 64
    // bits, which the parser stores as a float.
    return std::nullopt;
}

// The range test precedes the narrowing cast, so 2147483648 leaves the field as it was instead of
// wrapping to a negative number.
void ReadInt32(const Parsed& object, const char* key, std::int32_t& field) {
    const Parsed* value = Find(object, key);
    if (!value) return;
    if (auto number = IntegerIn(*value, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()))
        field = static_cast<std::int32_t>(*number);
}

// With the full int64 range as limits, the only integers turned away are unsigned ones from
// 9223372036854775808 up.
void ReadInt64(const Parsed& object, const char* key, std::int64_t& field) {
    const Parsed* value = Find(object, key);
    if (!value) return;
    if (auto number = IntegerIn(*value, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max()))
        field = *number;
}

template <class Record>
void ReadNested(const Parsed& object, const char* key, Record& field) {
    const Parsed* value = Find(object, key);
    if (value && value->is_object()) JsonMapper::Read(*value, field);
}

template <class Record>
void ReadShared(const Parsed& object, const char* key, std::shared_ptr<Record>& field) {
    // Made before the key is looked up, so the pointer is set even when the key is missing or
    // holds no object; a null test cannot tell an absent payload from an empty one.
    field = std::make_shared<Record>();
    ReadNested(object, key, *field);
}

// Appends without clearing, so reading twice into one record would double its list; the record has
// to start at defaults.
template <class Record>
void ReadList(const Parsed& object, const char* key, std::vector<Record>& field) {
    const Parsed* value = Find(object, key);
    if (!value || !value->is_array()) return;
    // An upper bound, since non-objects are skipped: [{}, 5, {}] reserves 3 and ends with 2
    // records.
    field.reserve(value->size());
    for (const Parsed& element : *value) {
        if (!element.is_object()) continue;
        JsonMapper::Read(element, field.emplace_back());
    }
}

// Works like ReadList, but allocates each record separately, so a holder of the pointer keeps its
// record when the list changes. The pointers added are not null.
template <class Record>
void ReadSharedList(const Parsed& object, const char* key, std::vector<std::shared_ptr<Record>>& field) {
    const Parsed* value = Find(object, key);
    if (!value || !value->is_array()) return;
    field.reserve(value->size());
    for (const Parsed& element : *value) {
        if (!element.is_object()) continue;
        auto record = std::make_shared<Record>();
        JsonMapper::Read(element, *record);
        field.push_back(std::move(record));
    }
}

template <class Record>
Json WriteList(const std::vector<Record>& list) {
    // A default Json is null, so the explicit array is what makes an empty list come out as [].
    Json array = Json::array();
    for (const Record& record : list) array.push_back(JsonMapper::Write(record));
    return array;
}

// Null entries are dropped, so positions can shift: a, null, b gives two elements with b at index
// 1.
template <class Record>
Json WriteSharedList(const std::vector<std::shared_ptr<Record>>& list) {
    Json array = Json::array();
    for (const auto& record : list)
        if (record) array.push_back(JsonMapper::Write(*record));
    return array;
}

// A null pointer is written as a record at defaults, so null does not survive a round trip:
// ReadShared brings back a default record.
template <class Record>
Json WriteShared(const std::shared_ptr<Record>& record) {
    return record ? JsonMapper::Write(*record) : JsonMapper::Write(Record{});
}

} // namespace

// The order of the assignments is the order of the keys in the text, here and in the other Write
// overloads; moving a line changes the output.
Json JsonMapper::Write(const App& record) {
    Json json = Json::object();
    json["name"] = record.name;
    json["safename"] = record.safename;
    json["genre"] = record.genre;
    json["grouping"] = record.grouping;
    return json;
}

Json JsonMapper::Write(const Videos& record) {
    Json json = Json::object();
    json["id"] = record.id;
    json["number"] = record.number;
    json["title"] = record.title;
    json["duration"] = record.duration;
    json["hashedUrl"] = record.hashedUrl;
    json["url"] = record.url;
    json["thumbnail"] = record.thumbnail;
    return json;
}

Json JsonMapper::Write(const Sections& record) {
    Json json = Json::object();
    json["name"] = record.name;
    json["videos"] = WriteList(record.videos);
    return json;
}

Json JsonMapper::Write(const Chapters& record) {
    Json json = Json::object();
    json["name"] = record.name;
    json["sections"] = WriteList(record.sections);
    return json;
}

Json JsonMapper::Write(const Tokens& record) {
    Json json = Json::object();
    json["access"] = record.access;
    json["refresh"] = record.refresh;
    return json;
}

Json JsonMapper::Write(const User& record) {
    Json json = Json::object();
    json["id"] = record.id;
    json["email"] = record.email;
    return json;
}

Json JsonMapper::Write(const SerializedTimestamp& record) {
    Json json = Json::object();
    json["value"] = record.value;
    return json;
}

// `number` is text here and in LessonData but an integer in Videos. Read follows the same split,
// so a JSON number under this key is ignored for a course.
Json JsonMapper::Write(const LessonSource& record) {
    Json json = Json::object();
    json["id"] = record.id;
    json["safetitle"] = record.safetitle;
    json["safeurl"] = record.safeurl;
    json["number"] = record.number;
    json["title"] = record.title;
    json["cover"] = record.cover;
    json["app"] = Write(record.app);
    return json;
}

Json JsonMapper::Write(const LessonData& record) {
    Json json = Json::object();
    json["id"] = record.id;
    json["safetitle"] = record.safetitle;
    json["number"] = record.number;
    json["title"] = record.title;
    json["blurb"] = record.blurb;
    json["description"] = record.description;
    json["difficulty"] = record.difficulty;
    json["cover"] = record.cover;
    json["app"] = Write(record.app);
    json["chapters"] = WriteList(record.chapters);
    return json;
}

Json JsonMapper::Write(const UserData& record) {
    Json json = Json::object();
    json["tokens"] = Write(record.tokens);
    json["user"] = Write(record.user);
    json["course"] = WriteSharedList(record.course);
    return json;
}

Json JsonMapper::Write(const UserResponse& record) {
    Json json = Json::object();
    json["status"] = record.status;
    json["id"] = record.id;
    json["msg"] = record.msg;
    json["data"] = WriteShared(record.data);
    json["timestamp"] = Write(record.timestamp);
    return json;
}

Json JsonMapper::Write(const LessonResponse& record) {
    Json json = Json::object();
    json["status"] = record.status;
    json["id"] = record.id;
    json["msg"] = record.msg;
    json["data"] = WriteShared(record.data);
    return json;
}

void JsonMapper::Read(const Parsed& object, App& record) {
    ReadText(object, "name", record.name);
    ReadText(object, "safename", record.safename);
    ReadText(object, "genre", record.genre);
    ReadText(object, "grouping", record.grouping);
}

void JsonMapper::Read(const Parsed& object, Videos& record) {
    ReadInt32(object, "id", record.id);
    ReadInt32(object, "number", record.number);
    ReadText(object, "title", record.title);
    ReadText(object, "duration", record.duration);
    ReadText(object, "hashedUrl", record.hashedUrl);
    ReadText(object, "url", record.url);
    ReadText(object, "thumbnail", record.thumbnail);
}

void JsonMapper::Read(const Parsed& object, Sections& record) {
    ReadText(object, "name", record.name);
    ReadList(object, "videos", record.videos);
}

void JsonMapper::Read(const Parsed& object, Chapters& record) {
    ReadText(object, "name", record.name);
    ReadList(object, "sections", record.sections);
}

void JsonMapper::Read(const Parsed& object, Tokens& record) {
    ReadText(object, "access", record.access);
    ReadText(object, "refresh", record.refresh);
}

void JsonMapper::Read(const Parsed& object, User& record) {
    ReadInt32(object, "id", record.id);
    ReadText(object, "email", record.email);
}

void JsonMapper::Read(const Parsed& object, SerializedTimestamp& record) { ReadInt64(object, "value", record.value); }

void JsonMapper::Read(const Parsed& object, LessonSource& record) {
    ReadInt32(object, "id", record.id);
    ReadText(object, "safetitle", record.safetitle);
    ReadText(object, "safeurl", record.safeurl);
    ReadText(object, "number", record.number);
    ReadText(object, "title", record.title);
    ReadText(object, "cover", record.cover);
    ReadNested(object, "app", record.app);
}

void JsonMapper::Read(const Parsed& object, LessonData& record) {
    ReadInt32(object, "id", record.id);
    ReadText(object, "safetitle", record.safetitle);
    ReadText(object, "number", record.number);
    ReadText(object, "title", record.title);
    ReadText(object, "blurb", record.blurb);
    ReadText(object, "description", record.description);
    ReadText(object, "difficulty", record.difficulty);
    ReadText(object, "cover", record.cover);
    ReadNested(object, "app", record.app);
    ReadList(object, "chapters", record.chapters);
}

void JsonMapper::Read(const Parsed& object, UserData& record) {
    ReadNested(object, "tokens", record.tokens);
    ReadNested(object, "user", record.user);
    ReadSharedList(object, "course", record.course);
}

// Afterwards `data` is not null whatever the object held, even when it carried only a status and a
// message.
void JsonMapper::Read(const Parsed& object, UserResponse& record) {
    ReadText(object, "status", record.status);
    ReadInt32(object, "id", record.id);
    ReadText(object, "msg", record.msg);
    ReadShared(object, "data", record.data);
    ReadNested(object, "timestamp", record.timestamp);
}

void JsonMapper::Read(const Parsed& object, LessonResponse& record) {
    ReadText(object, "status", record.status);
    ReadInt32(object, "id", record.id);
    ReadText(object, "msg", record.msg);
    ReadShared(object, "data", record.data);
}

// With exceptions off, broken text yields a discarded value instead of a throw. "{}" passes and
// maps to a record at defaults, while "[]" gives nothing.
std::optional<Parsed> JsonMapper::ParseObject(std::string_view text) {
    Parsed parsed = Parsed::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Indent -1 keeps the text on one line, and `false` leaves non-ASCII characters as UTF-8 instead
// of escaping them.
std::string JsonMapper::Dump(const Json& json) {
    // Invalid UTF-8 (never from a parsed reply, but possible in text set by code) is
    // replaced rather than thrown on.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace OVRA
