// The store's expansion-file downloader, as far as the client relies on it: set up
// with a key, the folder where this application's expansion files live (none when
// the device's external storage is not there), the main expansion file in that
// folder when it exists, and a fetch that starts the store's own download and
// returns at once. A service of the registry; without one installed, the desktop
// stand-in answers: no expansion folder, so only the marker file is waited for.
#pragma once

#include <optional>
#include <string>

class ExpansionFiles {
public:
    virtual ~ExpansionFiles() = default;
    virtual void Initialise(const std::string& key) = 0;
    virtual std::optional<std::string> ExpansionFolder() = 0;
    // "" when the file is not there.
    virtual std::string MainExpansionFile(const std::string& folder) = 0;
    virtual void Fetch() = 0;

    static ExpansionFiles& Installed();
};

// The desktop's: there are no expansion files.
class NoExpansionFiles : public ExpansionFiles {
public:
    void Initialise(const std::string&) override {}
    std::optional<std::string> ExpansionFolder() override { return std::nullopt; }
    std::string MainExpansionFile(const std::string&) override { return ""; }
    void Fetch() override {}
};
