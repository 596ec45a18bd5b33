// The record mapping of every service reply and stored record (sign-in and refresh
// replies, course-data replies, course-data and login files): no input crashes it,
// and a record read and written once reads back to the same text.
#include "platform/core/Log.h"
#include "service/JsonMapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <class Record>
void RoundTrip(std::string_view text) {
    std::optional<Record> record = OVRA::JsonMapper::FromText<Record>(text);
    if (!record) return;
    const std::string written = OVRA::JsonMapper::ToText(*record);
    std::optional<Record> again = OVRA::JsonMapper::FromText<Record>(written);
    if (!again || OVRA::JsonMapper::ToText(*again) != written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetStandardOutput(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<OVRA::UserResponse>(text);
    RoundTrip<OVRA::LessonResponse>(text);
    RoundTrip<OVRA::LessonData>(text);
    RoundTrip<OVRA::LessonSource>(text);
    return 0;
}
