// The size caps of every file the client writes and reads back, in one place. A
// read refuses a longer file (it is not ours, or it is hostile); each writer checks
// the same cap before it writes, so nothing the client writes is refused by its own
// read at the next start. The caps follow from what may be written:
// - the login file and a course-data file re-serialise a service reply, which the
//   HTTP client takes into memory only up to kReply; the record drops unknown keys
//   but may spell a number or an escape longer than the reply did, hence twice;
// - a stored cover is a PNG of at most kCoverSide x kCoverSide pixels (covers are
//   scaled down to that before they are kept), whose worst case (no compression
//   at all) is bounded by the pixels plus the format's per-row and per-block bytes;
// - the preferences are small values the client sets itself.
#pragma once

#include <cstdint>
#include <string>

struct StoredFileCaps {
    static constexpr std::uint64_t kMiB = 1024 * 1024;
    // The largest service reply body kept in memory.
    static constexpr std::uint64_t kReply = 64 * kMiB;
    static constexpr std::uint64_t kLoginFile = 2 * kReply;
    static constexpr std::uint64_t kCourseDataFile = 2 * kReply;
    // Covers as stored: the largest side the screens draw a cover at.
    static constexpr int kCoverSide = 1024;
    // RGBA rows with their filter byte, then stored deflate blocks (5 bytes a 64 KiB
    // block), zlib's and the chunks' framing: far below this.
    static constexpr std::uint64_t kStoredCover = std::uint64_t(kCoverSide) * (std::uint64_t(kCoverSide) * 4 + 1) *
                                                      101 / 100 +
                                                  64 * 1024;
    static constexpr std::uint64_t kPreferences = kMiB;
    // The configuration is the user's own file, never written by the client.
    static constexpr std::uint64_t kConfiguration = kMiB;

    // True when `size` bytes may be written under `cap`; otherwise a warning that
    // names the file and nothing should be written.
    static bool Fits(std::uint64_t size, std::uint64_t cap, const std::string& path);
};
