// Reads a file the service was pointed at (its catalogue, the demo marker, a faults
// file): opened without blocking and taken only when it is a regular file within
// its cap, so a FIFO, a device or a huge file in its place fails at once instead of
// holding the start (and the signals waiting for it) for good.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class RegularFileRead { Read, Missing, Refused };

struct RegularFile {
    static constexpr std::uint64_t kDefaultCap = 256ull * 1024 * 1024;
    // `text` holds the content when Read; `problem` says why when Refused.
    static RegularFileRead Read(const std::string& path, std::string& text, std::string& problem,
                                std::uint64_t cap = kDefaultCap);
    // Opens for reading without blocking, or -1 (with errno) when it cannot be opened or
    // is not a regular file (errno EINVAL then).
    static int OpenForReading(const std::string& path);
};
