#include "platform/core/NextFrameQueue.h"

#include <cstdint>
#include <utility>

void NextFrameQueue::StartChunk() {
    if (inUse == chunks.size()) chunks.push_back(std::make_unique<Entry[]>(kChunkEntries));
    end = chunks[inUse].get();
    limit = end + kChunkEntries;
    ++inUse;
}

void NextFrameQueue::Clear() {
    inUse = 0;
    end = limit = nullptr;
    if (!chunks.empty()) StartChunk();
}

// Compared as addresses: a stale place may point into a chunk of another queue, or
// one that has been freed.
bool NextFrameQueue::Holds(const Entry* slot) const {
    auto at = reinterpret_cast<std::uintptr_t>(slot);
    for (std::size_t i = 0; i < inUse; ++i)
        if (at >= reinterpret_cast<std::uintptr_t>(ChunkBegin(i)) && at < reinterpret_cast<std::uintptr_t>(ChunkEnd(i)))
            return true;
    return false;
}

void NextFrameQueue::SwapWith(NextFrameQueue& other) noexcept {
    std::swap(chunks, other.chunks);
    std::swap(inUse, other.inUse);
    std::swap(end, other.end);
    std::swap(limit, other.limit);
}
