// The runtime's standard-container allocator over the global pool manager,
// its pooled string, and the small vector that grows through the game's
// reallocation hook.
#pragma once

#include "ui_runtime/kernel/MemoryPool.h"
#include "JovTech/System/UI/Alloc/KivraAlloc.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kivra {

template <class T>
class AK_ALLOCATOR {
public:
    using value_type = T;

    AK_ALLOCATOR() noexcept = default;
    template <class U>
    AK_ALLOCATOR(const AK_ALLOCATOR<U>&) noexcept {}

    T* allocate(size_t n)
    {
        return static_cast<T*>(CMemoryPoolManager::GetGlobalManager().Allocate(n * sizeof(T), "AK_ALLOCATOR", __FILE__,
                                                                               "allocate", __LINE__));
    }
    void deallocate(T* p, size_t n) noexcept { CMemoryPoolManager::GetGlobalManager().Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const AK_ALLOCATOR<U>&) const noexcept { return true; }
};

using AK_STRING = std::basic_string<char, std::char_traits<char>, AK_ALLOCATOR<char>>;
template <class T>
using AkVector = std::vector<T, AK_ALLOCATOR<T>>;
template <class K, class V>
using AkMap = std::map<K, V, std::less<K>, AK_ALLOCATOR<std::pair<const K, V>>>;
template <class K>
using AkSet = std::set<K, std::less<K>, AK_ALLOCATOR<K>>;

// Typed construction and destruction of single objects in the pools under a tag.
template <class T, class... Args>
T* PoolNew(const char* tag, Args&&... args)
{
    void* block = PoolAlloc(sizeof(T), tag, __FILE__, "PoolNew", __LINE__);
    try {
        return new (block) T(static_cast<Args&&>(args)...);
    } catch (...) {
        PoolFree(block, sizeof(T));
        throw;
    }
}

template <class T>
void PoolDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    PoolFree(object, sizeof(T));
}

// A pointer, a count and a capacity. Always at least one zeroed slot after
// the last element, so a list of pointers reads as null-terminated.
// Elements are moved as bytes: T must be trivially copyable.
template <class T>
class CLightweightVector {
public:
    CLightweightVector() = default;
    CLightweightVector(const CLightweightVector&) = delete;
    CLightweightVector& operator=(const CLightweightVector&) = delete;
    ~CLightweightVector() { Morvek::KivraAlloc(mData, 0, "AKLightweightUtils", "reallocate", 93); }

    void Capacity(uint32_t n);   // never below the count; new slots are zeroed
    void Push(const T& item);
    void Remove(uint32_t index);

    uint32_t Count() const { return mCount; }
    uint32_t GetCapacity() const { return mCapacity; }
    T* Data() { return mData; }
    const T* Data() const { return mData; }
    T& operator[](uint32_t i) { return mData[i]; }
    const T& operator[](uint32_t i) const { return mData[i]; }

private:
    T* mData = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

template <class T>
void CLightweightVector<T>::Capacity(uint32_t n)
{
    n = n < mCount ? mCount : n;
    T* data = static_cast<T*>(Morvek::KivraAlloc(mData, size_t(n) * sizeof(T), "AKLightweightUtils", "reallocate", 93));
    if (n > mCapacity)
        std::memset(static_cast<void*>(data + mCapacity), 0, size_t(n - mCapacity) * sizeof(T));
    mData = data;
    mCapacity = n;
}

template <class T>
void CLightweightVector<T>::Push(const T& item)
{
    if (mCount + 1 >= mCapacity)
        Capacity(mCapacity ? 2 * mCapacity : 2);
    std::memcpy(static_cast<void*>(mData + mCount), &item, sizeof(T));
    ++mCount;
}

template <class T>
void CLightweightVector<T>::Remove(uint32_t index)
{
    if (index >= mCount)
        return;
    // The zeroed slot after the last element moves down too, when there is
    // one (a capacity set to the count leaves none).
    const uint32_t moved = mCount < mCapacity ? mCount - index : mCount - index - 1;
    std::memmove(static_cast<void*>(mData + index), mData + index + 1, size_t(moved) * sizeof(T));
    --mCount;
    if (moved == mCount - index)
        std::memset(static_cast<void*>(mData + mCount), 0, sizeof(T));
}

} // namespace Kivra
