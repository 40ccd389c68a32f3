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
