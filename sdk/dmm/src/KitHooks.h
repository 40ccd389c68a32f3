// The kit's use of its installed hooks, for the kit's own sources: every
// block asks the malloc-test, then malloc; arrays grow through realloc; and
// parallel work is one group of jobs that is waited for before returning.
#pragma once

#include "DMMTypes.h"

#include <cstring>

namespace Pixelux::kit {

void* Allocate(size_t size, size_t alignment, const char* tag);  // null when refused or when malloc gives null
void* Reallocate(void* block, size_t newSize);                     // null when refused; the block then stays
void Release(void* block);                                         // null is ignored

// Runs job(user, i) for i in [0, count) through the worker hooks as one
// group and returns once the group's wait hook has returned.
void RunJobs(uint32_t count, JobFunction job, void* user);

// Runs job(user, s) for s in [0, shares): shares 1 and on through the worker
// hooks as one group, share 0 on the calling thread meanwhile, and returns
// once the group's wait hook has returned. One share runs on the calling
// thread alone, without the hooks: each call of them wakes a worker.
void RunShares(uint32_t shares, JobFunction job, void* user);

inline constexpr uint32_t kMaxShares = 8;

// How many shares work of this size is worth: one for each workPerShare
// units or part of them, and no more than kMaxShares or the processors the
// calling thread may run on.
uint32_t ShareCount(uint64_t work, uint64_t workPerShare);

// Grows a kit array of trivially copyable entries to hold at least need
// entries (by doubling, at least 8); false when the block is refused.
template <typename T>
bool GrowArray(T*& data, uint32_t& capacity, uint32_t need, const char* tag)
{
    if (need <= capacity)
        return true;
    uint64_t wanted = capacity < 4 ? 8 : uint64_t(capacity) * 2;
    if (wanted < need)
        wanted = need;
    if (wanted > 0xFFFFFFFFu / sizeof(T))
        return false;
    const size_t bytes = size_t(wanted) * sizeof(T);
    void* block = data ? Reallocate(data, bytes) : Allocate(bytes, 16, tag);
    if (!block)
        return false;
    data = static_cast<T*>(block);
    capacity = uint32_t(wanted);
    return true;
}

}  // namespace Pixelux::kit
