// Reads an automation script, one step per line:
//   press NAME                   simulated press of the first active object so named
//   type NAME TEXT               the input field NAME gets TEXT
//   choose NAME OPTION           the dropdown NAME selects the option with that text
//   key NAME                     one press of a logical button or a key
//   wait SECONDS
//   wait-until-log REGEX [SECONDS]   a log line matching REGEX (default 10 s)
//   wait-until-file PATH [SECONDS]   a file at PATH (default 10 s)
//   screenshot FILE              (window only)
//   quit
// Arguments are separated by single spaces: press and key take the rest of the line
// as the name; type and choose take one word as the name and the rest as the text;
// the wait-until steps take the rest of the line less a trailing number, which is
// the timeout. Lines starting with # and blank lines are skipped; a trailing CR is
// dropped. Errors name the line number, the line and what is wrong.
#pragma once

#include "platform/script/ScriptStep.h"

#include <string>
#include <string_view>
#include <vector>

struct ScriptParseResult {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    bool Ok() const { return errors.empty(); }
};

class ScriptParser {
public:
    static constexpr double kDefaultTimeout = 10;
    static ScriptParseResult Parse(std::string_view text);
    // One line; false with the reason in error when it is not a valid step. Comment
    // and blank lines give false with an empty error.
    static bool ParseLine(std::string_view line, int lineNumber, ScriptStep& step, std::string& error);
};
