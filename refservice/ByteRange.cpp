/*
 * Works out which bytes of a file a Range header asks for, and words the Content-Range text of the
 * answer. Resolve peels the header from the outside in: blanks, unit, comma, then the two sides of
 * the dash. Header text that cannot be used becomes a RangeKind rather than an error, and offsets
 * are compared with the size before any subtraction, as the unsigned arithmetic would wrap.
 */
#include "refservice/ByteRange.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Decimal digits only; values too large for any file saturate, which the caller
// then finds past the end.
std::optional<std::uint64_t> ParseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::uint64_t kCeiling = std::uint64_t{1} << 62;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = std::min(kCeiling, value * 10 + static_cast<std::uint64_t>(c - '0'));
    }
    return value;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool StartsWithBytesUnit(const std::string& text) {
    static const std::string kUnit = "bytes=";
    if (text.size() < kUnit.size()) {
        return false;
    }
    return std::equal(kUnit.begin(), kUnit.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Both ends are inclusive, so 0 to 99 has length 100; `last` must not be below `first`.
ByteRange Partial(std::uint64_t first, std::uint64_t last) {
    return ByteRange{RangeKind::Partial, first, last - first + 1};
}

ByteRange Unsatisfiable() { return ByteRange{RangeKind::Unsatisfiable, 0, 0}; }

// For "-200" of 1000 bytes this gives 800 to 999; a count above the size gives the whole file,
// still as Partial.
ByteRange Suffix(std::uint64_t count, std::uint64_t size) {
    if (count == 0 || size == 0) {
        return Unsatisfiable();
    }
    return Partial(size - std::min(count, size), size - 1);
}

} // namespace

ByteRange ByteRange::Resolve(const std::string& header, std::uint64_t size) {
    const std::string text = Trim(header);
    if (!StartsWithBytesUnit(text)) {
        return {};
    }
    const std::string spec = Trim(text.substr(6));
    const auto dash = spec.find('-');
    if (spec.find(',') != std::string::npos) {
        return {};
    }
    if (dash == std::string::npos) {
        return Unsatisfiable();
    }
    const std::string firstText = Trim(spec.substr(0, dash));
    const std::string lastText = Trim(spec.substr(dash + 1));
    if (firstText.empty()) {
        const auto count = ParseNumber(lastText);
        return count ? Suffix(*count, size) : Unsatisfiable();
    }
    const auto first = ParseNumber(firstText);
    // An open end such as "500-" becomes the largest number, which the final min cuts to the last
    // byte.
    const auto last = lastText.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : ParseNumber(lastText);
    // A byte range that is not one (bad digits, the last byte before the first) is
    // refused rather than guessed at.
    if (!first || !last || *last < *first) {
        return Unsatisfiable();
    }
    // An empty file stops here too, so `size - 1` below cannot wrap.
    if (*first >= size) {
        return Unsatisfiable();
    }
    return Partial(*first, std::min(*last, size - 1));
}

std::string ByteRange::ContentRange(std::uint64_t size) const {
    if (kind == RangeKind::Unsatisfiable) {
        return "bytes */" + std::to_string(size);
    }
    return "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" + std::to_string(size);
}
