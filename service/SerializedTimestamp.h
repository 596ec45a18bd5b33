// A point in time as stored in the login file: 100-nanosecond ticks since
// 1601-01-01 00:00:00 UTC (the Windows file-time scale). A value record; 0, the
// default, is 1601-01-01. Converts implicitly to and from points in time; the whole
// int64 range maps onto FileTimePoint without overflow (system_clock's nanoseconds
// would not reach back to 1601). A point before 1601 cannot be stored: the checked
// FromTime says so with an empty result, the implicit conversion logs an error and
// gives 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <ratio>

namespace OVRA {

using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using FileTimePoint = std::chrono::time_point<std::chrono::system_clock, FileTimeTicks>;

struct SerializedTimestamp {
    // Ticks from 1601-01-01 to the Unix epoch.
    static constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

    std::int64_t value = 0;

    SerializedTimestamp() = default;
    template <class Duration>
    SerializedTimestamp(std::chrono::time_point<std::chrono::system_clock, Duration> point)
        : SerializedTimestamp(Convert(std::chrono::floor<FileTimeTicks>(point))) {}

    static SerializedTimestamp FromValue(std::int64_t ticks);
    // Empty for a point before 1601-01-01 UTC (or past the scale's end).
    static std::optional<SerializedTimestamp> FromTime(FileTimePoint point);
    // A wall-clock reading in the system's time zone; empty when it has no UTC point.
    static std::optional<SerializedTimestamp> FromLocal(const std::tm& local);

    // The stored value as a point in time (UTC); saturates below the scale's start.
    FileTimePoint ToTime() const;
    operator FileTimePoint() const { return ToTime(); }

    friend bool operator==(const SerializedTimestamp&, const SerializedTimestamp&) = default;

private:
    static SerializedTimestamp Convert(FileTimePoint point);
};

// later - earlier in file-time ticks, saturating instead of overflowing.
FileTimeTicks SaturatingDifference(FileTimePoint later, FileTimePoint earlier);

} // namespace OVRA
