/*
 * Parses the arguments, answers errors, help and version itself, and otherwise runs the client and
 * returns its result. Errors come first, so a faulty line exits with 2 even if it asks for help.
 */
#include "app/ClientApp.h"
#include "app/CommandLine.h"

#include <OvraVersion.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine line = CommandLine::Parse(arguments);
    if (!line.error.empty()) {
        std::fprintf(stderr, "ovra: %s\n\n%s", line.error.c_str(), CommandLine::Usage().c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s\n", OvraVersionLine("ovra").c_str());
        return 0;
    }
    return ClientApp().Run(line);
}
