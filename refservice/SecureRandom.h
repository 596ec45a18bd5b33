// Random bytes from the operating system's random source, for tokens that must not
// be guessable. Never seeded by us, never falls back to a weaker generator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class SecureRandom {
public:
    // `byteCount` random bytes as lower-case hexadecimal, or nothing when the
    // system source fails (the caller refuses the request rather than issue a weak token).
    static std::optional<std::string> HexToken(std::size_t byteCount);
};
