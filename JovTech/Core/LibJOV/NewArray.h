#pragma once
// Counted arrays of plain records: a small header in front of the elements
// holds the element count (first 32-bit word) and the header size (the byte
// just before the first element). Elements are not constructed.

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace jov {

constexpr size_t NewArrayHeaderSize(size_t alignment)  // (alignment + 4) rounded down to the alignment: 5, 6, 8, 8, 16...
{
    // Never less than five bytes, so the size byte never lands on the count.
    return ((alignment + 4) / alignment) * alignment;
}

template <class T>
uint32_t NewArrayCount(const T* array);  // element count stored in front of the array

} // namespace jov

template <class T>
T* NewArray(uint32_t count, size_t alignment, const char* file, int line);  // count 0 gives null

template <class T>
void DeleteArray(T* array);  // null is ignored

// ---------------------------------------------------------------------------

template <class T>
T* NewArray(uint32_t count, size_t alignment, const char* file, int line)
{
    static_assert(std::is_trivially_destructible_v<T>, "counted arrays hold plain records");
    if (count == 0)
        return nullptr;
    if (alignment < alignof(T))
        alignment = alignof(T);
    const size_t header = jov::NewArrayHeaderSize(alignment);
    auto* block = static_cast<unsigned char*>(
        jov_alloc_heap(alignment, header + size_t(count) * sizeof(T), jov_current_heap(), jov::jov_current_alloc_name(), file, line));
    std::memcpy(block, &count, sizeof(count));
    block[header - 1] = static_cast<unsigned char>(header);
    return reinterpret_cast<T*>(block + header);
}

template <class T>
void DeleteArray(T* array)
{
    if (!array)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(array);
    jov_free_raw(bytes - bytes[-1]);
}

template <class T>
uint32_t jov::NewArrayCount(const T* array)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(array);
    uint32_t count;
    std::memcpy(&count, bytes - bytes[-1], sizeof(count));
    return count;
}
