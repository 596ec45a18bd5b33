// Fixed-size blocks cut one after another from 64 KiB chunks, for objects made by
// the thousand and walked in the order they were made (coroutine frames, scene
// components): blocks made in a row lie in a row, so a walk over them reads memory
// in order. Sizes are rounded up to a multiple of the pool's unit; a freed block goes
// back to the list of its size. Sizes above `largest` use the global heap. Chunks are
// kept for the life of the process (reachable, so no leak checker reports them).
// Under AddressSanitizer every block comes from the global heap, so use after free
// is still caught.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

class BlockPool {
public:
    static constexpr std::size_t kLargest = 1024;
    static constexpr std::size_t kChunkAlignment = 64;

    // unit: a power of two from 16 to 64, the step of block sizes and their alignment.
    explicit BlockPool(std::size_t unit) : unit(unit) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Take(std::size_t size);
    void Give(void* block, std::size_t size) noexcept;
    // False in sanitizer builds, where every block is the global heap's.
    static bool Pooling();

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Cursor {
        char* next = nullptr;
        char* end = nullptr;
    };
    static constexpr std::size_t kClasses = kLargest / 16;

    static bool Pooled(std::size_t size) { return Pooling() && size != 0 && size <= kLargest; }
    std::size_t ClassOf(std::size_t size) const { return (size + unit - 1) / unit - 1; }
    void* Cut(std::size_t index);

    const std::size_t unit;
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> freeLists{};
    std::array<Cursor, kClasses> cursors{};
    std::vector<char*> chunks;
};
