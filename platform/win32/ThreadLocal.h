// Thread-local variables of the platform layer: each registered once (by a
// static initialiser) with its size and initial bytes at a 16-byte-aligned
// offset of a per-thread block. Code keeps the offset and asks for the
// address each time:
//
//     static const uint32_t gDepth = QEL::RegisterThreadLocal(sizeof(int), &kZero);
//     int& depth = *static_cast<int*>(QEL::ThreadLocalAddress(gDepth));
//
// Every thread gets its block on first use, whoever created the thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QEL {

uint32_t RegisterThreadLocal(size_t size, const void* initialValue);  // the variable's offset
void* ThreadLocalAddress(uint32_t offset);                             // in the calling thread's block
bool HasThreadLocals();                                                // true once the storage index exists
size_t ThreadLocalTemplateSize();                                      // bytes of the template block

}  // namespace QEL
