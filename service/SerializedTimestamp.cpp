/*
 * Shifts times between the Unix epoch and the 1601 scale with overflow-checked arithmetic.
 * FromLocal and Convert both go through FromTime, which holds the range check; FromValue takes its
 * ticks unchecked, negative ones included.
 */
#include "service/SerializedTimestamp.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"

#include <limits>

namespace OVRA {

SerializedTimestamp SerializedTimestamp::FromValue(std::int64_t ticks) {
    SerializedTimestamp stamp;
    stamp.value = ticks;
    return stamp;
}

std::optional<SerializedTimestamp> SerializedTimestamp::FromTime(FileTimePoint point) {
    std::int64_t sinceUnix = point.time_since_epoch().count();
    std::int64_t ticks = 0;
    // The Unix epoch gives 116444736000000000; one tick before 1601 gives -1 and is refused.
    if (__builtin_add_overflow(sinceUnix, kUnixEpochTicks, &ticks) || ticks < 0) return std::nullopt;
    return FromValue(ticks);
}

std::optional<SerializedTimestamp> SerializedTimestamp::FromLocal(const std::tm& local) {
    std::optional<Platform::TimePoint> utc = Platform::LocalToUtc(local);
    if (!utc) return std::nullopt;
    return FromTime(std::chrono::floor<FileTimeTicks>(*utc));
}

SerializedTimestamp SerializedTimestamp::Convert(FileTimePoint point) {
    if (std::optional<SerializedTimestamp> stamp = FromTime(point)) return *stamp;
    Log::Error("OVRA: a time before 1601-01-01 UTC cannot be stored as a timestamp");
    return {};
}

FileTimePoint SerializedTimestamp::ToTime() const {
    std::int64_t sinceUnix = 0;
    // Subtracting a positive constant can only overflow downwards, so the minimum is the one limit
    // needed.
    if (__builtin_sub_overflow(value, kUnixEpochTicks, &sinceUnix)) return FileTimePoint::min();
    return FileTimePoint(FileTimeTicks(sinceUnix));
}

FileTimeTicks SaturatingDifference(FileTimePoint later, FileTimePoint earlier) {
    std::int64_t difference = 0;
    std::int64_t a = later.time_since_epoch().count();
    std::int64_t b = earlier.time_since_epoch().count();
    // Overflow needs operands of opposite sign, so b alone tells the direction: 0 minus the int64
    // minimum gives the maximum, -2 minus the maximum gives the minimum.
    if (__builtin_sub_overflow(a, b, &difference))
        difference = b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return FileTimeTicks(difference);
}

} // namespace OVRA
