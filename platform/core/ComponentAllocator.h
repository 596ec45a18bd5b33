// Where components live: AddComponent and Clone make them with allocate_shared and
// this allocator, so the components (with their shared counts) made one after another
// lie one after another in a block pool, and the frame's walk over the step lists
// reads memory in order instead of a cache miss per component.
#pragma once

#include <cstddef>
#include <new>

namespace ComponentStorage {
// Blocks of a multiple of 16 bytes, 16-aligned.
void* Take(std::size_t size);
void Give(void* block, std::size_t size) noexcept;
constexpr std::size_t kAlignment = 16;
} // namespace ComponentStorage

template <class T>
class ComponentAllocator {
public:
    using value_type = T;

    ComponentAllocator() = default;
    template <class U>
    ComponentAllocator(const ComponentAllocator<U>&) noexcept {} // NOLINT: rebinding, as allocators do

    T* allocate(std::size_t count) {
        if constexpr (alignof(T) > ComponentStorage::kAlignment)
            return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{alignof(T)}));
        else
            return static_cast<T*>(ComponentStorage::Take(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if constexpr (alignof(T) > ComponentStorage::kAlignment)
            ::operator delete (block, std::align_val_t{alignof(T)});
        else
            ComponentStorage::Give(block, count * sizeof(T));
    }

    template <class U>
    bool operator==(const ComponentAllocator<U>&) const noexcept {
        return true;
    }
};
