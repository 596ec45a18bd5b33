/*
 * Turns script text into steps and error messages, line by line. Parse cuts the text into lines,
 * ParseLine drops blank and comment lines and splits the rest into a command and its argument
 * text, and ParseArguments fills the step according to the command. A bad line adds an error and
 * parsing goes on, so one pass reports the faults of the whole script. Patterns are checked here
 * too, before a run starts.
 */
#include "platform/script/ScriptParser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace {
// The whole text must be one finite number of at least 0: "2.5" passes, while "5s" leaves
// characters unread and "-1" and "inf" are refused. On failure seconds keeps its old value.
bool ParseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) return false;
    seconds = value;
    return true;
}

// "rest less a trailing number": the number after the last single space, if any.
void SplitTimeout(const std::string& rest, std::string& text, double& seconds) {
    // Starts from the default and replaces it only if the last word parses as seconds: "server
    // ready 5" gives "server ready" and 5, while "level 2 loaded" stays whole. A lone "30" has no
    // space, so it remains the text.
    seconds = ScriptParser::kDefaultTimeout;
    text = rest;
    std::size_t space = rest.rfind(' ');
    if (space == std::string::npos || space == 0) return;
    double value = 0;
    if (!ParseSeconds(rest.substr(space + 1), value)) return;
    text = rest.substr(0, space);
    seconds = value;
}

// Splits at the first space only: "Chat hello there" gives "Chat" and "hello there". Without a
// space the whole text is the word and the remainder is empty.
void SplitWord(const std::string& rest, std::string& word, std::string& remainder) {
    std::size_t space = rest.find(' ');
    word = rest.substr(0, space);
    remainder = space == std::string::npos ? std::string() : rest.substr(space + 1);
}

// std::regex overflows on long numbers (repetition counts, back-references) and
// recurses once per pattern element, so a script's pattern is kept short and its
// numbers small.
constexpr std::size_t kMaxPatternLength = 1000;
constexpr unsigned long kMaxRepetition = 1000;
constexpr std::size_t kMaxBackReferenceDigits = 2;

// Counts the digits in a row from i on. The result is 0 when i is at the end of the text, so a
// caller may pass the position after the last character.
std::size_t DigitsAt(const std::string& text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end - i;
}

// Empty when the numbers in the pattern are within what std::regex handles.
std::string NumberProblem(const std::string& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            // Two digits pass, as in "\12"; three, as in "\123", are refused.
            if (DigitsAt(pattern, i + 1) > kMaxBackReferenceDigits) return "a back-reference number is too long";
            // The escaped character; a control escape (\cX) takes the character after it
            // too, even a backslash, so in "\c\\123" the second backslash begins "\123".
            i += pattern.compare(i + 1, 1, "c") == 0 ? 2 : 1;
        } else if (pattern[i] == '{') {
            // Walks the numbers and commas after the brace, so both bounds of "{2,1000}" are
            // checked, and stops at the first other character.
            for (std::size_t j = i + 1;
                 j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == ',');) {
                std::size_t digits = DigitsAt(pattern, j);
                // The digit count is tested first so that std::stoul sees at most four digits and
                // cannot throw for a number out of range. "{1001}" is refused by its value,
                // "{00005}" by its length.
                if (digits > 4 || (digits > 0 && std::stoul(pattern.substr(j, digits)) > kMaxRepetition))
                    return "a repetition count is above " + std::to_string(kMaxRepetition);
                // Steps over a whole number, or over one comma; without the 1 the loop would stand
                // still at a comma.
                j += digits > 0 ? digits : 1;
            }
        }
    }
    return {};
}

bool ValidRegex(const std::string& pattern, std::string& error) {
    if (pattern.size() > kMaxPatternLength) {
        error = "the regular expression is longer than " + std::to_string(kMaxPatternLength) + " characters";
        return false;
    }
    // This has to come before the compile below, which is what the large numbers would overflow.
    if (std::string problem = NumberProblem(pattern); !problem.empty()) {
        error = "invalid regular expression (" + problem + ")";
        return false;
    }
    try {
        // Compiled only to learn whether the syntax is valid; the step keeps the pattern as text.
        std::regex compiled(pattern);
        return true;
    } catch (const std::regex_error& failure) {
        error = std::string("invalid regular expression (") + failure.what() + ")";
        return false;
    }
}

// Expects error to be empty on entry, since the result is read from it at the end; ParseLine
// clears it first. The step may be partly filled when this returns false.
bool ParseArguments(ScriptStep& step, const std::string& command, const std::string& rest, std::string& error) {
    if (command == "press" || command == "key") {
        step.command = command == "press" ? ScriptCommand::Press : ScriptCommand::Key;
        step.name = rest;
        if (step.name.empty()) error = command + " needs a name";
    } else if (command == "type" || command == "choose") {
        step.command = command == "type" ? ScriptCommand::Type : ScriptCommand::Choose;
        SplitWord(rest, step.name, step.text);
        if (step.name.empty())
            error = command + " needs a name";
        else if (command == "choose" && step.text.empty())
            error = "choose needs an option";
    } else if (command == "wait") {
        step.command = ScriptCommand::Wait;
        if (!ParseSeconds(rest, step.seconds)) error = "wait needs a number of seconds";
    } else if (command == "wait-until-log" || command == "wait-until-file") {
        bool log = command == "wait-until-log";
        step.command = log ? ScriptCommand::WaitUntilLog : ScriptCommand::WaitUntilFile;
        SplitTimeout(rest, step.text, step.seconds);
        if (step.text.empty())
            error = log ? "wait-until-log needs a pattern" : "wait-until-file needs a path";
        else if (log)
            ValidRegex(step.text, error);
    } else if (command == "screenshot") {
        step.command = ScriptCommand::Screenshot;
        step.text = rest;
        if (step.text.empty()) error = "screenshot needs a file name";
    } else if (command == "quit") {
        step.command = ScriptCommand::Quit;
        if (!rest.empty()) error = "quit takes no arguments";
    } else {
        error = "unknown step \"" + command + "\"";
    }
    return error.empty();
}
} // namespace

// Has three outcomes: true with a filled step, false with an error for an invalid line, and false
// with an empty error for a blank or comment line, which leaves step untouched.
bool ScriptParser::ParseLine(std::string_view raw, int lineNumber, ScriptStep& step, std::string& error) {
    error.clear();
    std::string line(raw);
    // Text read in binary mode keeps the "\r" of a "\r\n" line end, which would otherwise become
    // part of the last argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return false;
    step = ScriptStep();
    step.lineNumber = lineNumber;
    step.line = line;
    std::size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (ParseArguments(step, command, rest, error)) return true;
    error = "line " + std::to_string(lineNumber) + ": " + line + ": " + error;
    return false;
}

ScriptParseResult ScriptParser::Parse(std::string_view text) {
    ScriptParseResult result;
    int lineNumber = 0;
    std::size_t start = 0;
    // The <= lets start equal the size, so empty text counts as one blank line and "quit\n" as two
    // lines, the second blank and adding nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start,
                                            end == std::string_view::npos ? std::string_view::npos : end - start);
        // Blank and comment lines are counted too, so the numbers in messages match the lines of
        // the script.
        ++lineNumber;
        ScriptStep step;
        std::string error;
        if (ParseLine(line, lineNumber, step, error))
            result.steps.push_back(std::move(step));
        else if (!error.empty())
            result.errors.push_back(std::move(error));
        // The last line has no newline after it. Without this break, npos + 1 would wrap to 0 and
        // parsing would start over from the top.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}
