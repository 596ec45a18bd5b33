// The scheduler's queue of frames waiting for the next frame, in the order they were
// queued. Entries live in fixed chunks that never move: a task's promise keeps the
// address of its entry, so a stop empties it (a null handle) without searching, and
// appending while a walk reads the queue moves nothing. Chunks are kept for reuse
// when the queue is cleared. A push is a store and a pointer bump; the full chunk's
// case is out of line.
#pragma once

#include <coroutine>
#include <cstddef>
#include <memory>
#include <vector>

class NextFrameQueue {
public:
    using Entry = std::coroutine_handle<>;
    static constexpr std::size_t kChunkEntries = 512;

    NextFrameQueue() = default;
    NextFrameQueue(const NextFrameQueue&) = delete;
    NextFrameQueue& operator=(const NextFrameQueue&) = delete;

    // Where the next entry goes, and the end of its chunk.
    Entry* Next() const { return end; }
    bool ChunkFull() const { return end == limit; }
    // Makes room at Next (a chunk kept from before, or a new one).
    void StartChunk();
    // Puts the frame at Next; the caller has made room.
    void Append(Entry frame) { *end++ = frame; }

    // Empties the queue and keeps its chunks.
    void Clear();
    bool IsEmpty() const { return inUse == 0 || (inUse == 1 && end == chunks[0].get()); }
    // Whether the address is one of the entries now (a stale address may be anything).
    bool Holds(const Entry* slot) const;
    void SwapWith(NextFrameQueue& other) noexcept;

    // The entries chunk by chunk: [ChunkBegin(i), ChunkEnd(i)) for i < ChunksInUse().
    std::size_t ChunksInUse() const { return inUse; }
    Entry* ChunkBegin(std::size_t chunk) const { return chunks[chunk].get(); }
    Entry* ChunkEnd(std::size_t chunk) const { return chunk + 1 == inUse ? end : chunks[chunk].get() + kChunkEntries; }

private:
    std::vector<std::unique_ptr<Entry[]>> chunks;
    std::size_t inUse = 0; // chunks holding entries; the last one is end's
    Entry* end = nullptr;
    Entry* limit = nullptr;
};
