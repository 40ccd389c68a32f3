#pragma once
// Unaligned loads and stores of the values inside blocks and blobs.

#include <cstring>

namespace Def {

template <class T>
T DefLoad(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void DefStore(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace Def
