// The token file of earlier versions (JSON): each live grant as the SHA-256 digest
// of its token, its kind, its account and its expiry in wall-clock seconds. Only
// read now, once, when the token database takes its place. A file that cannot be
// read or parsed counts as empty.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct StoredGrant {
    enum class Kind { Access, Refresh };
    Kind kind = Kind::Access;
    std::string digest; // TokenDigest of the token
    int accountId = 0;
    std::chrono::sys_seconds expires{};
};

class TokenFile {
public:
    explicit TokenFile(std::string path);

    const std::string& Path() const { return path; }
    // The grants in the file: none when there is no file yet, and none with a
    // warning when it is unreadable or malformed in any part.
    std::vector<StoredGrant> Load() const;

private:
    static std::optional<std::vector<StoredGrant>> Parse(const std::string& text, std::string& problem);

    std::string path;
};
