// The block pool behind TaskPromiseBase::operator new: frames up to kLargest bytes
// are cut from 64 KiB chunks in blocks of a multiple of 64 bytes, and a freed block
// goes back to the list of its size. Larger frames use the global heap. Chunks are
// kept for the life of the process (reachable, so no leak checker reports them).
#include "platform/core/TaskPromise.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kBlockUnit = 64;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

class FramePool {
public:
    void* Take(std::size_t size) {
        std::size_t index = ClassOf(size);
        std::lock_guard lock(mutex);
        if (FreeBlock* block = freeLists[index]) {
            freeLists[index] = block->next;
            return block;
        }
        return Cut(index);
    }

    void Give(void* frame, std::size_t size) {
        std::size_t index = ClassOf(size);
        std::lock_guard lock(mutex);
        auto* block = static_cast<FreeBlock*>(frame);
        block->next = freeLists[index];
        freeLists[index] = block;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Cursor {
        char* next = nullptr;
        char* end = nullptr;
    };

    static std::size_t ClassOf(std::size_t size) { return (size + kBlockUnit - 1) / kBlockUnit - 1; }

    void* Cut(std::size_t index) {
        std::size_t blockBytes = (index + 1) * kBlockUnit;
        Cursor& cursor = cursors[index];
        if (static_cast<std::size_t>(cursor.end - cursor.next) < blockBytes) {
            char* chunk = static_cast<char*>(::operator new (kChunkBytes, std::align_val_t{kBlockUnit}));
            chunks.push_back(chunk);
            cursor.next = chunk;
            cursor.end = chunk + kChunkBytes;
        }
        void* block = cursor.next;
        cursor.next += blockBytes;
        return block;
    }

    std::mutex mutex;
    std::array<FreeBlock*, kLargest / kBlockUnit> freeLists{};
    std::array<Cursor, kLargest / kBlockUnit> cursors{};
    std::vector<char*> chunks;
};

// Never destroyed: frames of tasks alive at exit may still be freed after main.
FramePool& Pool() {
    static FramePool* pool = new FramePool;
    return *pool;
}

} // namespace

void* TaskPromiseBase::operator new(std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator new(size);
    return Pool().Take(size);
}

void TaskPromiseBase::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    if (size == 0 || size > kLargest) {
        ::operator delete(frame);
        return;
    }
    Pool().Give(frame, size);
}
