#pragma once
// N constructed element slots and a count; push_back on a full vector is
// ignored.

#include <cstdint>

template <class T, uint32_t N>
class JOVFixedSizeVector {
public:
    JOVFixedSizeVector() = default;  // constructs all N slots, count 0

    void push_back(const T& value);      // ignored when full
    void remove_fast(const T& value);    // removes every equal element; order not kept
    void clear() { mCount = 0; }

    uint32_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    bool full() const { return mCount == N; }
    static constexpr uint32_t capacity() { return N; }

    T& operator[](uint32_t i) { return mSlots[i]; }
    const T& operator[](uint32_t i) const { return mSlots[i]; }
    T* begin() { return mSlots; }
    T* end() { return mSlots + mCount; }
    const T* begin() const { return mSlots; }
    const T* end() const { return mSlots + mCount; }

private:
    T mSlots[N]{};
    uint32_t mCount = 0;
    uint32_t mReserved = 0;
};

template <class T, uint32_t N>
void JOVFixedSizeVector<T, N>::push_back(const T& value)
{
    if (mCount < N)
        mSlots[mCount++] = value;
}

template <class T, uint32_t N>
void JOVFixedSizeVector<T, N>::remove_fast(const T& value)
{
    uint32_t i = 0;
    while (i < mCount) {
        if (mSlots[i] == value) {
            mSlots[i] = mSlots[mCount - 1];
            --mCount;  // look at the replaced position again
        } else {
            ++i;
        }
    }
}
