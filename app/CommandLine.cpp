/*
 * Turns the argument list into a CommandLine value in one pass from left to right. Flags set a
 * field, while options with a value fetch it through a small helper that moves the index on. The
 * first problem fills the error text and ends the loop, so the caller must look at that text
 * before trusting the other fields.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

// The whole text must be a finite number above zero: "1.5" passes, while "5s" fails because text
// is left over, and "inf", "0" and "-1" fail the last two tests. The target may have been written
// even when the result is false.
bool ParseSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, seconds);
    return error == std::errc() && rest == end && std::isfinite(seconds) && seconds > 0;
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& option = arguments[i];
        // Steps the index past the value so the loop does not read it as an option. Whatever comes
        // next is taken, so "--script --demo" names a file called "--demo".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                line.error = option + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (option == "--headless") {
            line.headless = true;
        } else if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--demo") {
            line.demo = true;
        } else if (option == "--version") {
            line.version = true;
        } else if (option == "--devtools") {
            line.devtools = true;
        } else if (option == "--profile") {
            if (auto dir = value()) {
                if (dir->empty())
                    line.error = "--profile needs a folder";
                else
                    line.profile = *dir;
            }
        } else if (option == "--quit-after") {
            // With no value the helper has already set the error, so the number is checked only
            // when there is a text.
            if (auto text = value(); text && !ParseSeconds(*text, line.quitAfter))
                line.error = "--quit-after needs a positive number of seconds, not \"" + *text + "\"";
        } else if (option == "--script") {
            if (auto file = value()) line.script = *file;
        } else {
            // Names must match exactly; a joined form such as "--profile=DIR" also ends up here.
            line.error = "unknown option \"" + option + "\"";
        }
    }
    return line;
}

// Written by hand, so an option added to Parse needs its line here too.
std::string CommandLine::Usage() {
    return "Usage: ovra [--headless] [--profile DIR] [--quit-after SECONDS] [--script FILE] [--demo]\n"
           "            [--devtools] [--version] [--help]\n"
           "\n"
           "  --headless            run without a window (virtual display, no drawing)\n"
           "  --profile DIR         keep everything in DIR: data/ (storage), prefs.json,\n"
           "                        config.json, ovra.log and cache/\n"
           "  --quit-after SECONDS  quit cleanly after that much time\n"
           "  --script FILE         run the steps of a script file (see README)\n"
           "  --demo                walk through the client as a new user: sign in with the\n"
           "                        demo account, download a course, and quit, narrated\n"
           "  --devtools            open the developer scene: the service driver panel,\n"
           "                        frame time, capture and the video-tool test\n"
           "  --version             print the version and the build's commit\n"
           "  --help                show this text\n";
}
