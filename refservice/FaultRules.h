// Injected faults for tests: rules chosen by request path (a glob where "*" matches
// any run of characters, "/" included, and "?" one character) and optionally method.
// The first live rule that matches a request applies to it; a rule with `times`
// applies to that many requests and then lapses. Thread-safe; rules can be replaced
// while requests run (a request keeps the rule it took).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class FaultBody {
    Keep,      // the reply's own body
    Empty,     // no body at all (Content-Length 0)
    Malformed, // a fixed text that is not valid JSON
    Text,      // `bodyText`
};

struct FaultRule {
    std::string path = "*";
    std::string method;              // empty: any method
    int delayMs = 0;                 // wait before replying
    std::int64_t throttleBps = 0;    // body bytes per second; 0: full speed
    std::int64_t cutAfterBytes = -1; // close the connection after this many body bytes; -1: never
    int status = 0;                  // replace the reply's status; 0: keep
    FaultBody body = FaultBody::Keep;
    std::string bodyText;
    std::string contentType;  // replace the reply's Content-Type; empty: keep
    bool ignoreRange = false; // answer 200 with the whole file despite a Range header
    int times = -1;           // requests left before the rule lapses; -1: no limit
};

class FaultRules {
public:
    static constexpr const char* kMalformedBody = "{\"status\":\"success\",\"msg\":<<malformed";

    // Reads {"rules":[...]} or a bare array of rule objects. Unknown keys are errors,
    // so a misspelt fault never silently does nothing.
    static std::optional<std::vector<FaultRule>> Parse(const std::string& text, std::string& error);
    static nlohmann::ordered_json ToJson(const std::vector<FaultRule>& rules);
    static bool GlobMatch(const std::string& pattern, const std::string& text);

    void Replace(std::vector<FaultRule> rules);
    std::vector<FaultRule> Current() const;
    // The rule for one request; counts it against the rule's `times`.
    std::optional<FaultRule> Take(const std::string& method, const std::string& path);

private:
    mutable std::mutex mutex;
    std::vector<FaultRule> rules;
};
