// The client's command-line options, in the GNU form (getopt_long): `--profile DIR`
// or `--profile=DIR`, `--` ending the options. Parsing never exits: it reports what
// was wrong, and main prints the usage and exits 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool headless = false;
    bool help = false;
    bool demo = false;                  // --demo: the built-in walk of a new user
    bool version = false;               // --version
    bool devtools = false;              // --devtools: the developer scene
    bool verbose = false;               // -v, --verbose: every log line on the terminal
    std::optional<std::string> profile; // --profile DIR
    double quitAfter = 0;               // --quit-after SECONDS; 0: run until quit
    std::optional<std::string> script;  // --script FILE
    std::string error;                  // empty when the options were understood

    static CommandLine Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};
