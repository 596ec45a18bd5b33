/*
 * Serves blocks by size class: Take reuses the block of that class freed last, or else has Cut
 * carve a fresh one from the class's current chunk. A freed block holds the list link in its own
 * first bytes. Give needs the size passed to Take, since size alone picks the list or the global
 * heap.
 */
#include "platform/core/BlockPool.h"

#include <new>

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_BLOCK_POOL_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_BLOCK_POOL_OFF 1
#endif

#ifdef OVRA_BLOCK_POOL_OFF
constexpr bool kPoolOn = false;
#else
constexpr bool kPoolOn = true;
#endif
} // namespace

bool BlockPool::Pooling() { return kPoolOn; }

void* BlockPool::Take(std::size_t size) {
    if (!Pooled(size)) return ::operator new(size);
    std::size_t index = ClassOf(size);
    std::lock_guard lock(mutex);
    if (FreeBlock* block = freeLists[index]) {
        freeLists[index] = block->next;
        return block;
    }
    return Cut(index);
}

void BlockPool::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!Pooled(size)) {
        ::operator delete(block);
        return;
    }
    std::size_t index = ClassOf(size);
    std::lock_guard lock(mutex);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = freeLists[index];
    freeLists[index] = freed;
}

void* BlockPool::Cut(std::size_t index) {
    std::size_t blockBytes = (index + 1) * unit;
    Cursor& cursor = cursors[index];
    // Also true on first use, when both pointers are null. A tail too short for one block is
    // abandoned: 48-byte blocks leave 16 bytes of each chunk unused.
    if (static_cast<std::size_t>(cursor.end - cursor.next) < blockBytes) {
        char* chunk = static_cast<char*>(::operator new (kChunkBytes, std::align_val_t{kChunkAlignment}));
        chunks.push_back(chunk);
        cursor.next = chunk;
        cursor.end = chunk + kChunkBytes;
    }
    void* block = cursor.next;
    cursor.next += blockBytes;
    return block;
}
