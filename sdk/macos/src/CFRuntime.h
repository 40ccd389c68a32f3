// Inside of our CoreFoundation stand-in: every CF object is a C++ object with an atomic reference count.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <atomic>

struct __CFType {
    explicit __CFType(CFTypeID type) : typeID(type) {}
    __CFType(const __CFType&) = delete;
    __CFType& operator=(const __CFType&) = delete;
    virtual ~__CFType() = default;
    virtual bool Equal(const __CFType& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return CFHashCode(reinterpret_cast<uintptr_t>(this)); }

    const CFTypeID typeID;
    std::atomic<long> references { 1 };
    bool immortal = false;  // constant strings: retain and release do nothing
};

namespace QEL::CF {

// Type ids handed out to each CF class of the stand-in.
enum : CFTypeID {
    kStringTypeID = 7,
    kFirstFreeTypeID = 32
};

inline const __CFType* Object(CFTypeRef object)
{
    return static_cast<const __CFType*>(object);
}

}  // namespace QEL::CF
