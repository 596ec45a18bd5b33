// The token store's file: each live grant as the SHA-256 digest of its token, its
// kind, its account and its expiry in wall-clock seconds, never the token itself.
// Written whole to a temporary file (mode 0600), flushed and renamed over the old
// one, so a crash leaves the old grants or the new ones, never a torn file. A file
// that cannot be read or parsed counts as empty. One running service per file.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct StoredGrant {
    enum class Kind { Access, Refresh };
    Kind kind = Kind::Access;
    std::string digest;  // TokenDigest of the token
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
    // Replaces the file by one holding exactly these grants; false with an error in
    // the log when that failed (the file then keeps what it held).
    bool Save(const std::vector<StoredGrant>& grants) const;

private:
    static std::optional<std::vector<StoredGrant>> Parse(const std::string& text, std::string& problem);
    static std::string Format(const std::vector<StoredGrant>& grants);

    std::string path;
};
