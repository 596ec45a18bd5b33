// ovra-refservice: serves a catalogue folder, or writes the demo catalogue.
//   ovra-refservice --catalogue DIR [--host 127.0.0.1] [--port N] [--faults FILE] [--tokens FILE]
//   ovra-refservice --make-demo DIR [--seed N] [--large]
//   ovra-refservice --version | --help
#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"
#include "refservice/RefService.h"

#include "platform/core/Log.h"

#include <OvraVersion.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Arguments {
    std::string catalogue;
    std::string makeDemo;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string faults;
    std::string tokens;
    unsigned seed = DemoCatalogue::kDefaultSeed;
    bool large = false;
    long signInsPerSecond = static_cast<long>(RefServiceOptions::kProgramSignInsPerSecond);
};

const char* const kUsage =
    "usage: ovra-refservice --catalogue DIR [--host 127.0.0.1] [--port N] [--faults FILE] [--tokens FILE]\n"
    "                       [--sign-ins-per-second N (10; 0: no limit)]\n"
    "       ovra-refservice --make-demo DIR [--seed N] [--large]\n"
    "       ovra-refservice --version | --help\n";

std::optional<long> ParseNumber(const std::string& text, long low, long high) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used != text.size() || value < low || value > high) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Fail(const std::string& message) {
    std::fprintf(stderr, "ovra-refservice: %s\n%s", message.c_str(), kUsage);
    return false;
}

bool ParseOption(const std::string& name, const std::string& value, Arguments& arguments) {
    if (name == "--catalogue") {
        arguments.catalogue = value;
    } else if (name == "--make-demo") {
        arguments.makeDemo = value;
    } else if (name == "--host") {
        arguments.host = value;
    } else if (name == "--faults") {
        arguments.faults = value;
    } else if (name == "--tokens") {
        arguments.tokens = value;
    } else if (name == "--port") {
        const auto port = ParseNumber(value, 0, 65535);
        if (!port) {
            return Fail("--port needs a number from 0 to 65535");
        }
        arguments.port = static_cast<int>(*port);
    } else if (name == "--sign-ins-per-second") {
        const auto rate = ParseNumber(value, 0, 1000000);
        if (!rate) {
            return Fail("--sign-ins-per-second needs a number from 0 to 1000000");
        }
        arguments.signInsPerSecond = *rate;
    } else if (name == "--seed") {
        const auto seed = ParseNumber(value, 0, 4294967295L);
        if (!seed) {
            return Fail("--seed needs a number from 0 to 4294967295");
        }
        arguments.seed = static_cast<unsigned>(*seed);
    } else {
        return Fail("unknown option " + name);
    }
    return true;
}

// The options that take a value (ParseOption reads them); flags are matched before.
bool TakesValue(const std::string& name) {
    static const char* const kNames[] = {"--catalogue", "--make-demo", "--host", "--port",
                                         "--faults",    "--tokens",    "--seed", "--sign-ins-per-second"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool ParseArguments(int argc, char** argv, Arguments& arguments) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--large") {
            arguments.large = true;
            continue;
        }
        if (words[i] == "--help" || words[i] == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (words[i] == "--version") {
            std::printf("%s\n", OvraVersionLine("ovra-refservice").c_str());
            std::exit(0);
        }
        if (!TakesValue(words[i])) {
            return Fail(words[i].rfind("-", 0) == 0 ? "unknown option " + words[i] : "unexpected argument " + words[i]);
        }
        if (i + 1 >= words.size() || TakesValue(words[i + 1])) {
            return Fail(words[i] + " needs a value");
        }
        if (!ParseOption(words[i], words[i + 1], arguments)) {
            return false;
        }
        ++i;
    }
    if (arguments.catalogue.empty() == arguments.makeDemo.empty()) {
        return Fail("give either --catalogue DIR or --make-demo DIR");
    }
    return true;
}

int MakeDemo(const Arguments& arguments) {
    if (!MakeDemoCatalogue(arguments.makeDemo, arguments.seed, arguments.large)) {
        return 1;
    }
    Log::Info(std::string("Demo account: ") + DemoAccounts::kDemoEmail + " / " + DemoAccounts::kDemoPassword);
    return 0;
}

// Waits for SIGINT or SIGTERM with the signals blocked, so no handler runs inside
// the service's threads.
int Serve(const Arguments& arguments) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    RefServiceOptions options;
    options.catalogueDir = arguments.catalogue;
    options.host = arguments.host;
    options.port = arguments.port;
    options.faultsFile = arguments.faults;
    options.tokenFile = arguments.tokens;
    options.signInsPerSecond = static_cast<double>(arguments.signInsPerSecond);
    // A signal while the catalogue and the token file load (which can take long, or
    // meet a file that never answers) ends the process at once: nothing is served
    // or written yet.
    std::atomic<bool> serving{false};
    std::atomic<int> received{0};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        received = signal;
        if (!serving) {
            Log::Info("RefService: stopped by a signal while starting");
            std::_Exit(0);
        }
    });
    RefService service;
    if (!service.Start(options)) {
        std::_Exit(1); // the waiter still waits for a signal that will not come
    }
    serving = true;
    // One machine-readable line for scripts that started us on a free port.
    std::printf("Listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);
    waiter.join();
    service.Stop();
    return 0;
}

} // namespace

// Standard output carries only the "Listening on" line (and --help, --version);
// every log line goes to standard error.
void LogToStandardError() {
    Log::SetStandardOutput(false);
    Log::AddSink([](LogLevel level, std::string_view message) {
        // One line per message, and no request text can send the terminal an escape.
        const std::string printable = Log::EscapeControls(message);
        std::fprintf(stderr, "%s %s\n", LogLevelName(level), printable.c_str());
    });
}

// Each connection holds a descriptor: take what the system allows, not the soft limit.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int main(int argc, char** argv) {
    LogToStandardError();
    RaiseDescriptorLimit();
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments)) {
        return 2;
    }
    return arguments.makeDemo.empty() ? Serve(arguments) : MakeDemo(arguments);
}
