// The pool behind TaskPromiseBase::operator new: frames are cut in blocks of a
// multiple of 16 bytes, packed, so a walk over frames made in a row reads no gaps.
#include "platform/core/BlockPool.h"
#include "platform/core/TaskPromise.h"

namespace {
// Never destroyed: frames of tasks alive at exit may still be freed after main.
BlockPool& Pool() {
    static BlockPool* pool = new BlockPool(16);
    return *pool;
}
} // namespace

void* TaskPromiseBase::operator new(std::size_t size) { return Pool().Take(size); }

void TaskPromiseBase::operator delete(void* frame, std::size_t size) noexcept { Pool().Give(frame, size); }
