// Maps the service records to and from JSON. Writing gives each record's keys once,
// in the record's field order, compact, every key present (absent text as "", an
// absent list as []); client-side fields are never written. Reading ignores unknown
// keys, leaves a missing key or a value of the wrong JSON type at the field's default
// (an integer out of the field's range is of the wrong type), never reads client-side
// fields, and skips list elements that are not objects. Text that is not JSON or
// whose top level is not an object fails the mapping: an empty result. No call throws.
#pragma once

#include "service/App.h"
#include "service/Chapters.h"
#include "service/LessonData.h"
#include "service/LessonResponse.h"
#include "service/LessonSource.h"
#include "service/Sections.h"
#include "service/SerializedTimestamp.h"
#include "service/Tokens.h"
#include "service/User.h"
#include "service/UserData.h"
#include "service/UserResponse.h"
#include "service/Videos.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace OVRA {

class JsonMapper {
public:
    using Json = nlohmann::ordered_json; // what is written: keys in insertion order
    using Parsed = nlohmann::json;       // what is read: keys looked up by name

    static Json Write(const App& record);
    static Json Write(const Videos& record);
    static Json Write(const Sections& record);
    static Json Write(const Chapters& record);
    static Json Write(const Tokens& record);
    static Json Write(const User& record);
    static Json Write(const SerializedTimestamp& record);
    static Json Write(const LessonSource& record);
    static Json Write(const LessonData& record);
    static Json Write(const UserData& record);
    static Json Write(const UserResponse& record);
    static Json Write(const LessonResponse& record);

    // Each reads the fields of `object` (a JSON object) into a record at defaults.
    static void Read(const Parsed& object, App& record);
    static void Read(const Parsed& object, Videos& record);
    static void Read(const Parsed& object, Sections& record);
    static void Read(const Parsed& object, Chapters& record);
    static void Read(const Parsed& object, Tokens& record);
    static void Read(const Parsed& object, User& record);
    static void Read(const Parsed& object, SerializedTimestamp& record);
    static void Read(const Parsed& object, LessonSource& record);
    static void Read(const Parsed& object, LessonData& record);
    static void Read(const Parsed& object, UserData& record);
    static void Read(const Parsed& object, UserResponse& record);
    static void Read(const Parsed& object, LessonResponse& record);

    // Compact JSON text of a record.
    template <class Record>
    static std::string ToText(const Record& record) {
        return Dump(Write(record));
    }
    // The record in the text; empty when the text is not JSON or not an object.
    template <class Record>
    static std::optional<Record> FromText(std::string_view text) {
        std::optional<Parsed> object = ParseObject(text);
        if (!object) return std::nullopt;
        Record record;
        Read(*object, record);
        return record;
    }

    static std::optional<Parsed> ParseObject(std::string_view text);
    static std::string Dump(const Json& json);
};

} // namespace OVRA
