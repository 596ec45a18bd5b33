/*
 * Turns the argument words into a CommandLine by running getopt_long over a private copy of them.
 * Parse asks for one option at a time and hands each code to Apply, which sets a field or leaves a
 * message in error; the first error ends the loop, so later options are not applied. Fields set
 * before an error keep their values, so a caller has to look at error as well. The scan's place
 * lives in getopt's globals, so two parses must not run at the same time.
 */
#include "app/CommandLine.h"

#include <getopt.h>

#include <charconv>
#include <cmath>

namespace {

// The whole text has to be the number: "5s" stops at the "s" and is refused, and so is "5 ".
// from_chars also reads "inf" and "nan", hence isfinite. A refused "-3" has already been written
// to seconds, so only the result tells whether the value counts.
bool ParseSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, seconds);
    return error == std::errc() && rest == end && std::isfinite(seconds) && seconds > 0;
}

// The long options' codes past the range of single characters.
enum Code : int {
    // Starting at 256 also lets Offending tell these codes from a letter when one arrives in
    // optopt.
    kHeadless = 256,
    kDemo,
    kVersion,
    kDevtools,
    kProfile,
    kQuitAfter,
    kScript,
};

// The null flag pointers make getopt_long return the code itself. "help" and "verbose" share the
// codes of -h and -v, so both spellings reach the same case in Apply. The row of zeros ends the
// table.
constexpr option kOptions[] = {
    {"headless", no_argument, nullptr, kHeadless},
    {"help", no_argument, nullptr, 'h'},
    {"verbose", no_argument, nullptr, 'v'},
    {"demo", no_argument, nullptr, kDemo},
    {"version", no_argument, nullptr, kVersion},
    {"devtools", no_argument, nullptr, kDevtools},
    {"profile", required_argument, nullptr, kProfile},
    {"quit-after", required_argument, nullptr, kQuitAfter},
    {"script", required_argument, nullptr, kScript},
    {nullptr, 0, nullptr, 0},
};

// An option given twice keeps its last value.
void Apply(CommandLine& line, int code, const std::string& value) {
    switch (code) {
    case kHeadless: line.headless = true; break;
    case 'h': line.help = true; break;
    case 'v': line.verbose = true; break;
    case kDemo: line.demo = true; break;
    case kVersion: line.version = true; break;
    case kDevtools: line.devtools = true; break;
    case kProfile:
        if (value.empty())
            line.error = "--profile needs a folder";
        else
            line.profile = value;
        break;
    case kQuitAfter:
        if (!ParseSeconds(value, line.quitAfter))
            line.error = "--quit-after needs a positive number of seconds, not \"" + value + "\"";
        break;
    case kScript: line.script = value; break;
    }
}

// The option getopt stopped at, for the message: a long one's name, else the letter.
std::string Offending(const std::vector<char*>& argv, int index, int letter) {
    if (index > 0 && index < static_cast<int>(argv.size()) && argv[index]) {
        std::string word = argv[index];
        // "--bogus=3" is reported as "--bogus".
        if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
    }
    if (letter > 0 && letter < 256) return std::string("-") + static_cast<char>(letter);
    return index > 0 && index < static_cast<int>(argv.size()) && argv[index] ? argv[index] : "?";
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    // getopt_long works on a writable argv with the program's name first; it keeps its
    // place in globals, which optind = 0 resets for each parse.
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.emplace_back("ovra");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not grow or change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // Keeps getopt from printing its own message; the caller gets the text in error instead.
    opterr = 0;
    optind = 0;
    // "+": stop at the first word that is not an option, so a stray word is refused
    // below rather than silently moved; ":" tells a missing value from an unknown option.
    const char* shortOptions = "+:hv";
    while (line.error.empty()) {
        // The index of the word about to be read; after the reset it is 1, as 0 is the program's
        // name.
        const int before = optind == 0 ? 1 : optind;
        int code = getopt_long(argc, argv.data(), shortOptions, kOptions, nullptr);
        if (code == -1) break;
        // In "-xh" the unknown x leaves optind on the same word, so before is the index; after a
        // lone "-x" optind has moved on, so it is optind - 1.
        if (code == '?') {
            // An unknown option: optind has moved past it (or past its word).
            line.error = "unknown option \"" + Offending(argv, optind > before ? optind - 1 : before, optopt) + "\"";
        } else if (code == ':') {
            line.error = Offending(argv, optind - 1, optopt) + " needs a value";
        } else {
            // optarg is null for an option without a value, and a std::string cannot be made from
            // null.
            Apply(line, code, optarg ? optarg : "");
        }
    }
    // Words left over are refused, also those after "--". With "+" nothing was reordered, so
    // optind indexes words as well as argv.
    if (line.error.empty() && optind < argc) line.error = "unknown option \"" + words[optind] + "\"";
    optind = 0;
    return line;
}

std::string CommandLine::Usage() {
    return "Usage: ovra [OPTION]...\n"
           "\n"
           "  --headless              run without a window (virtual display, no drawing)\n"
           "  --profile=DIR           keep everything in DIR: data/ (storage), prefs.json,\n"
           "                          config.json, ovra.log and cache/\n"
           "  --quit-after=SECONDS    quit cleanly after that much time\n"
           "  --script=FILE           run the steps of a script file (see README)\n"
           "  --demo                  walk through the client as a new user: sign in with the\n"
           "                          demo account, download a course, and quit, narrated\n"
           "  --devtools              open the developer scene: the service driver panel,\n"
           "                          frame time, capture and the video-tool test\n"
           "  -v, --verbose           show every log line on the terminal, not only warnings\n"
           "                          and errors\n"
           "  --version               print the version and the build's commit\n"
           "  -h, --help              show this text\n"
           "\n"
           "A value may follow its option after '=' or as the next word; '--' ends the options.\n";
}
