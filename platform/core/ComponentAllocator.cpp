#include "platform/core/ComponentAllocator.h"

#include "platform/core/BlockPool.h"

namespace {
// Never destroyed: components kept by a static may be freed after main.
BlockPool& Pool() {
    static BlockPool* pool = new BlockPool(ComponentStorage::kAlignment);
    return *pool;
}
} // namespace

void* ComponentStorage::Take(std::size_t size) { return Pool().Take(size); }

void ComponentStorage::Give(void* block, std::size_t size) noexcept { Pool().Give(block, size); }
