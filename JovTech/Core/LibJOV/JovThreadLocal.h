#pragma once
// A per-thread variable of the core library, kept in the platform layer's
// thread-local blocks: registered once with its initial value, every thread
// (whoever created it) starts with that value. Declare instances constinit
// and register them from a static initialiser of their module, so that they
// exist before the first thread is made:
//
//     constinit JovThreadLocal<int> gDepth{1};
//     [[maybe_unused]] const bool gDepthRegistered = gDepth.Register();

#include "platform/win32/ThreadLocal.h"

#include <atomic>
#include <mutex>
#include <type_traits>

namespace jov {

template <class T>
class JovThreadLocal {
    static_assert(std::is_trivially_copyable_v<T>, "thread-local blocks are copied bytewise");

public:
    constexpr explicit JovThreadLocal(const T& initial) : mInitial(initial) {}
    JovThreadLocal(const JovThreadLocal&) = delete;
    JovThreadLocal& operator=(const JovThreadLocal&) = delete;

    bool Register();  // once; later calls do nothing; always true
    T& Get();         // the calling thread's value; do not keep the reference across another Get

private:
    T mInitial;
    std::once_flag mRegistered;
    std::atomic<bool> mReady{false};  // set once the offset is known, so Get skips the one-time guard
    uint32_t mOffset = 0;
};

template <class T>
bool JovThreadLocal<T>::Register()
{
    std::call_once(mRegistered, [this] {
        mOffset = QEL::RegisterThreadLocal(sizeof(T), &mInitial);
        mReady.store(true, std::memory_order_release);
    });
    return true;
}

template <class T>
T& JovThreadLocal<T>::Get()
{
    if (!mReady.load(std::memory_order_acquire))
        Register();
    return *static_cast<T*>(QEL::ThreadLocalAddress(mOffset));
}

} // namespace jov
