#pragma once
// Exactly N elements, all constructed.

#include <cstdint>

template <class T, uint32_t N>
class JOVFixedSizeArray {
public:
    T& operator[](uint32_t i) { return mElements[i]; }
    const T& operator[](uint32_t i) const { return mElements[i]; }
    static constexpr uint32_t size() { return N; }
    T* begin() { return mElements; }
    T* end() { return mElements + N; }
    const T* begin() const { return mElements; }
    const T* end() const { return mElements + N; }

private:
    T mElements[N]{};
};
