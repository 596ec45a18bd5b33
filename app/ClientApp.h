// The client program: resolves its folders, opens the log, reads the configuration
// and the preferences, picks the backend, builds the main scene and runs the loop.
#pragma once

#include "app/CommandLine.h"
#include "app/Configuration.h"
#include "platform/core/Platform.h"

#include <string>

struct ProfileFolders {
    PlatformFolders platform;
    std::string preferencesFile;
    std::string configurationFile;
    std::string logFile;
    // What the user knows as the profile, and where its lock is: DIR with --profile,
    // else the configuration folder.
    std::string profileFolder;
    // Set when no absolute folder can be found (no HOME): the start is refused.
    std::string error;

    // DIR/data, DIR/prefs.json, DIR/config.json, DIR/ovra.log, DIR/cache with a
    // profile; the user's XDG folders without one. Every folder is absolute.
    static ProfileFolders Resolve(const CommandLine& line);
};

class ClientApp {
public:
    // Exit codes: 0 after a normal end (also after a first SIGINT or SIGTERM), 1 when
    // the embedded service cannot start (its demo catalogue cannot be made, on a full
    // disk say), 2 for bad options or configuration (or no display for a window), 3
    // for a failed script step. A start on a profile another client is running
    // on is refused with one line and code 2.
    int Run(const CommandLine& line);
};
