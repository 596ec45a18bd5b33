// The client's configuration file (config.json): one JSON object of documented keys.
// A missing file means every default. An unknown key is logged and ignored; text
// that is not JSON, or a key of the wrong type, is an error naming the file, the
// place and the problem.
#pragma once

#include <optional>
#include <string>

struct Configuration {
    // "embedded": start the reference course service in this process on a free
    // loopback port; otherwise the scheme and host of the service, e.g.
    // "https://api.example.com".
    std::string apiBase = "embedded";
    // The password-reset page; empty: the API base followed by "/forgot-password".
    std::string passwordResetUrl;
    std::string copyrightNotice = "\u00a9 Studiora and Lernix";
    // The key of the store's expansion-file service (Android only).
    std::string expansionKey;
    // "info", or "debug": the log also keeps debug lines, such as whole service
    // replies (otherwise logged as a summary).
    std::string logLevel = "info";

    struct LoadResult;
    static LoadResult Load(const std::string& path);
    // The same for the text of such a file; `path` names it in errors.
    static LoadResult Parse(const std::string& text, const std::string& path);

    std::string PasswordResetPage(const std::string& resolvedApiBase) const;
};

struct Configuration::LoadResult {
    std::optional<Configuration> configuration;
    std::string error; // set when configuration is empty
};
