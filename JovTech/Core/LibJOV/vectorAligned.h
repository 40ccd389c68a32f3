#pragma once
// A standard vector whose storage comes from the core allocator with
// 16-byte alignment, on the thread's current heap.

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstddef>
#include <vector>

namespace jov {

template <class T>
class AlctrAligned {
public:
    using value_type = T;

    AlctrAligned() = default;
    template <class U>
    AlctrAligned(const AlctrAligned<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(jov_alloc(Alignment(), n * sizeof(T), 18, "AlctrAligned", __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { jov_free(p); }

    template <class U>
    bool operator==(const AlctrAligned<U>&) const { return true; }

private:
    static constexpr size_t Alignment() { return alignof(T) > 16 ? alignof(T) : 16; }
};

template <class T>
using vectorAligned = std::vector<T, AlctrAligned<T>>;

template <class T>
using vectorAlignedChecked = vectorAligned<T>;

} // namespace jov
