/*
 * Turns JSON text into a checked list of fault rules, writes such a list back as JSON, and hands
 * out at most one rule per request. Parsing goes from the document through each rule object to its
 * fields; the first failure fills the caller's error text and abandons the whole list. Parsing,
 * writing and glob matching share no state. Replace, Current and Take share the live list and its
 * countdowns, and each holds the mutex for its whole body.
 */
#include "refservice/FaultRules.h"

#include <limits>

using nlohmann::json;

namespace {

const char* BodyName(FaultBody body) {
    switch (body) {
    case FaultBody::Empty: return "empty";
    case FaultBody::Malformed: return "malformed";
    case FaultBody::Text: return "text";
    case FaultBody::Keep: break;
    }
    return "keep";
}

// Names match exactly, case included. The caller must already know the value is a string, since
// get would otherwise throw a type error that nothing here catches.
bool ReadBody(const json& value, FaultRule& rule, std::string& error) {
    const std::string name = value.get<std::string>();
    static const std::pair<const char*, FaultBody> kNames[] = {{"keep", FaultBody::Keep},
                                                               {"empty", FaultBody::Empty},
                                                               {"malformed", FaultBody::Malformed},
                                                               {"text", FaultBody::Text}};
    for (const auto& [text, body] : kNames) {
        if (name == text) {
            rule.body = body;
            return true;
        }
    }
    error = "unknown body \"" + name + "\" (keep, empty, malformed, text)";
    return false;
}

// Every number of a rule within its field's meaning; JSON numbers outside the
// field's type are refused, never wrapped.
constexpr std::int64_t kMaxDelayMs = 60 * 60 * 1000; // an hour
constexpr std::int64_t kMaxBytes = std::int64_t{1} << 50;
constexpr std::int64_t kMaxTimes = std::numeric_limits<int>::max();

// The bounds must fit Number, because the final cast does not check again. The unsigned branch
// compares with the maximum alone, which is enough while each minimum passed is 0 or -1.
template <typename Number>
bool ReadNumber(const json& value, const char* key, std::int64_t minimum, std::int64_t maximum, Number& out,
                std::string& error) {
    // The parser stores non-negative integers as unsigned, so they are compared as such:
    // 18446744073709551615 read as signed would become -1 and pass for "no limit" in `times`.
    // Fractions such as 1.5 satisfy neither branch and are refused.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(maximum)
                             : value.is_number_integer() && value.get<std::int64_t>() >= minimum &&
                                   value.get<std::int64_t>() <= maximum;
    if (!inRange) {
        error = std::string("\"") + key + "\" must be an integer from " + std::to_string(minimum) + " to " +
                std::to_string(maximum);
        return false;
    }
    out = static_cast<Number>(value.get<std::int64_t>());
    return true;
}

bool ReadField(const std::string& key, const json& value, FaultRule& rule, std::string& error) {
    const bool isText = value.is_string();
    if (key == "path" || key == "method" || key == "bodyText" || key == "body" || key == "contentType") {
        if (!isText) {
            error = "\"" + key + "\" must be a text";
            return false;
        }
        if (key == "path") {
            rule.path = value.get<std::string>();
        } else if (key == "method") {
            rule.method = value.get<std::string>();
        } else if (key == "contentType") {
            rule.contentType = value.get<std::string>();
        } else if (key == "bodyText") {
            rule.bodyText = value.get<std::string>();
            // Text given without "body" selects the Text body. The json type walks keys in sorted
            // order, "body" before "bodyText", so an explicit "empty" or "malformed" is already
            // set here and stays.
            if (rule.body == FaultBody::Keep) {
                rule.body = FaultBody::Text;
            }
        } else {
            return ReadBody(value, rule, error);
        }
        return true;
    }
    if (key == "ignoreRange") {
        if (!value.is_boolean()) {
            error = "\"ignoreRange\" must be true or false";
            return false;
        }
        rule.ignoreRange = value.get<bool>();
        return true;
    }
    if (key == "delayMs") {
        return ReadNumber(value, "delayMs", 0, kMaxDelayMs, rule.delayMs, error);
    }
    if (key == "throttleBps") {
        return ReadNumber(value, "throttleBps", 0, kMaxBytes, rule.throttleBps, error);
    }
    if (key == "cutAfterBytes") {
        return ReadNumber(value, "cutAfterBytes", -1, kMaxBytes, rule.cutAfterBytes, error);
    }
    if (key == "status") {
        // The range check alone would let 1 to 99 through: 42 passes ReadNumber and is refused by
        // the second test. Either failure ends in the message below, which replaces ReadNumber's.
        if (!ReadNumber(value, "status", 0, 599, rule.status, error) || (rule.status != 0 && rule.status < 100)) {
            error = "\"status\" must be an HTTP status from 100 to 599 (0 keeps the reply's own)";
            return false;
        }
        return true;
    }
    if (key == "times") {
        return ReadNumber(value, "times", -1, kMaxTimes, rule.times, error);
    }
    error = "unknown key \"" + key + "\"";
    return false;
}

// Keys left out keep FaultRule's defaults, so an empty object is a valid rule for any path and
// method that changes nothing.
std::optional<FaultRule> ReadRule(const json& object, std::string& error) {
    if (!object.is_object()) {
        error = "a rule must be a JSON object";
        return std::nullopt;
    }
    FaultRule rule;
    for (const auto& [key, value] : object.items()) {
        if (!ReadField(key, value, rule, error)) {
            return std::nullopt;
        }
    }
    return rule;
}

bool MethodMatches(const FaultRule& rule, const std::string& method) {
    return rule.method.empty() || rule.method == method;
}

} // namespace

// An empty array is valid and yields an empty list, distinct from the nullopt of a failure.
std::optional<std::vector<FaultRule>> FaultRules::Parse(const std::string& text, std::string& error) {
    json document;
    try {
        document = json::parse(text);
    } catch (const std::exception& failure) {
        error = std::string("not valid JSON: ") + failure.what();
        return std::nullopt;
    }
    if (document.is_object() && document.contains("rules")) {
        document = document["rules"];
    }
    if (!document.is_array()) {
        error = "expected {\"rules\":[...]} or an array of rules";
        return std::nullopt;
    }
    std::vector<FaultRule> rules;
    for (std::size_t index = 0; index < document.size(); ++index) {
        auto rule = ReadRule(document[index], error);
        if (!rule) {
            // The index counts from 0, so a bad third rule is reported as "rule 2: ...".
            error = "rule " + std::to_string(index) + ": " + error;
            return std::nullopt;
        }
        rules.push_back(std::move(*rule));
    }
    return rules;
}

nlohmann::ordered_json FaultRules::ToJson(const std::vector<FaultRule>& rules) {
    // Made an array explicitly so that no rules gives [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& rule : rules) {
        nlohmann::ordered_json record;
        record["path"] = rule.path;
        record["method"] = rule.method;
        record["delayMs"] = rule.delayMs;
        record["throttleBps"] = rule.throttleBps;
        record["cutAfterBytes"] = rule.cutAfterBytes;
        record["status"] = rule.status;
        record["body"] = BodyName(rule.body);
        record["bodyText"] = rule.bodyText;
        record["contentType"] = rule.contentType;
        record["ignoreRange"] = rule.ignoreRange;
        // For rules obtained from Current this is the number of requests left, not the number
        // first configured.
        record["times"] = rule.times;
        list.push_back(std::move(record));
    }
    nlohmann::ordered_json document;
    document["rules"] = std::move(list);
    return document;
}

// Iterative glob with single-star backtracking: linear enough for request paths and
// free of the recursion blow-up of the naive form.
bool FaultRules::GlobMatch(const std::string& pattern, const std::string& text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starAt = std::string::npos;
    std::size_t resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (starAt != std::string::npos) {
            // Let the latest star take one more character and retry what follows it. With "/a*c"
            // and "/abcc", the star first takes nothing, then "b"; the "c" at 3 matches but leaves
            // text over, so it takes "bc" and the last "c" completes the match.
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "/a*" accepts "/a".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

void FaultRules::Replace(std::vector<FaultRule> replacement) {
    std::lock_guard lock(mutex);
    rules = std::move(replacement);
}

std::vector<FaultRule> FaultRules::Current() const {
    std::lock_guard lock(mutex);
    return rules;
}

// Order in the list is priority: a later rule gets a request only when those before it have lapsed
// or do not match. Testing and counting down under one lock keeps two simultaneous requests from
// both taking a rule's last use.
std::optional<FaultRule> FaultRules::Take(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex);
    for (auto& rule : rules) {
        if (rule.times == 0 || !MethodMatches(rule, method) || !GlobMatch(rule.path, path)) {
            continue;
        }
        // With `times` 2, two requests get copies showing 1 and then 0, and the third passes the
        // rule by. A negative count is never touched, so it does not run out.
        if (rule.times > 0) {
            --rule.times;
        }
        return rule;
    }
    return std::nullopt;
}
