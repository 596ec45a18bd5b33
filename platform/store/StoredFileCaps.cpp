/*
 * Lets a write through when its size is at most the cap, and otherwise logs a warning naming the
 * path.
 */
#include "platform/store/StoredFileCaps.h"

#include "platform/core/Log.h"

bool StoredFileCaps::Fits(std::uint64_t size, std::uint64_t cap, const std::string& path) {
    if (size <= cap) return true;
    Log::Warning("Not writing " + path + ": its " + std::to_string(size) + " bytes are more than the " +
                 std::to_string(cap) + " it may hold when it is read again");
    return false;
}
