// The lists of erasers, fields and emitters that effect objects keep: a
// pointer field, a capacity and a count. With capacity 1 the pointer field
// is the one element itself, so one-element lists need no second block;
// with capacity 2 or more it points to a counted, 16-byte aligned array of
// capacity element pointers. The list does not own the elements.
#pragma once

#include "JovTech/Core/LibJOV/NewArray.h"

#include <cstdint>

namespace Morvek::fx {

template <class T>
struct EffectObjectList {
    void* items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    EffectObjectList() = default;
    EffectObjectList(const EffectObjectList&) = delete;
    EffectObjectList& operator=(const EffectObjectList&) = delete;
    ~EffectObjectList() { Release(); }

    T* At(int32_t i) const { return capacity > 1 ? static_cast<T**>(items)[i] : static_cast<T*>(items); }
    int32_t Count() const { return count; }

    // Room for n elements; the elements already listed stay.
    void Reserve(int32_t n)
    {
        if (n <= capacity)
            return;
        if (n == 1) {
            capacity = 1;
            return;
        }
        T** array = NewArray<T*>(uint32_t(n), 16, __FILE__, __LINE__);
        for (int32_t i = 0; i < count; ++i)
            array[i] = At(i);
        for (int32_t i = count; i < n; ++i)
            array[i] = nullptr;
        if (capacity > 1)
            DeleteArray(static_cast<T**>(items));
        items = array;
        capacity = n;
    }
    // Appends at index count; a full list grows first.
    void Add(T* item)
    {
        if (count == capacity)
            Reserve(capacity < 1 ? 1 : capacity * 2);
        if (capacity > 1)
            static_cast<T**>(items)[count] = item;
        else
            items = item;
        ++count;
    }
    // Frees the array (not the elements): capacity and count 0, null pointer.
    void Release()
    {
        if (capacity > 1)
            DeleteArray(static_cast<T**>(items));
        items = nullptr;
        capacity = 0;
        count = 0;
    }
};

} // namespace Morvek::fx
