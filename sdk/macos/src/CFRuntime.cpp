// Over C++ objects with atomic counts: CFRetain, CFRelease, CFEqual and friends.
#include "sdk/macos/src/CFRuntime.h"

// Keeps CF objects alive by an atomic count and hands equality and hashing to each object's
// virtual methods. Objects start with one reference; null is accepted throughout, and immortal
// objects skip counting.
const CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object != nullptr && !QEL::CF::Object(object)->immortal)
        const_cast<__CFType*>(QEL::CF::Object(object))->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

// The thread that takes the count from 1 to 0 deletes the object. The acquire-release order makes
// other threads' earlier writes visible to the destructor.
void CFRelease(CFTypeRef object)
{
    if (object == nullptr)
        return;
    auto* type = const_cast<__CFType*>(QEL::CF::Object(object));
    if (type->immortal)
        return;
    if (type->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete type;
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return object == nullptr ? 0 : QEL::CF::Object(object)->references.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    return object == nullptr ? 0 : QEL::CF::Object(object)->typeID;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const __CFType& left = *QEL::CF::Object(a);
    const __CFType& right = *QEL::CF::Object(b);
    // Type ids are compared first because an Equal override may cast its argument to its own type,
    // as __CFString does.
    return left.typeID == right.typeID && left.Equal(right);
}

CFHashCode CFHash(CFTypeRef object)
{
    return object == nullptr ? 0 : QEL::CF::Object(object)->Hash();
}
