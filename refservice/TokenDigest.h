// The SHA-256 digest of a token as 64 lower-case hex digits: what the token store
// keys its grants by and writes to disk, so neither a lookup's timing nor the token
// file gives away the token text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TokenDigest {
public:
    // Nothing when the digest cannot be computed (the caller treats the token as unknown).
    static std::optional<std::string> Of(std::string_view token);
    // True for text that has the form of a digest (64 lower-case hex digits).
    static bool IsDigest(std::string_view text);
};
