#pragma once
// The few services of the core library's runtime that do not come straight
// from the platform layer's Win32 functions: the processor count, sleeping
// in the core library's own way, and the temporary and current folders as
// game paths. Threads, synchronisation, files and clocks are the platform's.

#include <cstddef>
#include <cstdint>

namespace jov::sys {

int CpuCoreCount();                               // at least 1
void SleepFor(uint32_t seconds, uint32_t nanoseconds);
void Yield();
bool TemporaryFolder(char* buffer, size_t size);  // $TMPDIR (or /tmp) without the final separator
bool CurrentFolder(char* buffer, size_t size);    // the current working directory, without the final separator

} // namespace jov::sys
