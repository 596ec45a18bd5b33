// The one byte range of a "Range: bytes=..." header, resolved against a file size.
// The unit is matched without regard to case; another unit, or several ranges, mean
// the whole file, as HTTP allows; a last byte past the end is clamped to it; a range
// starting past the end, or one that is not a valid byte range, is unsatisfiable.
#pragma once

#include <cstdint>
#include <string>

enum class RangeKind { Whole, Partial, Unsatisfiable };

struct ByteRange {
    RangeKind kind = RangeKind::Whole;
    std::uint64_t first = 0;  // first byte of a partial answer
    std::uint64_t length = 0; // bytes of a partial answer

    static ByteRange Resolve(const std::string& header, std::uint64_t size);
    // "bytes FIRST-LAST/SIZE" for a partial answer, "bytes */SIZE" for an unsatisfiable one.
    std::string ContentRange(std::uint64_t size) const;
};
