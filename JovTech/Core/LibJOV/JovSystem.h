#pragma once
// The few services of the core library's runtime that the platform layer
// does not offer: the processor count, sleeping in the core library's own
// way, and the temporary and current folders as game paths. Everything else
// (threads, synchronisation, files, clocks) comes from the platform layer.

#include <cstddef>
#include <cstdint>

namespace jov::sys {

int CpuCoreCount();                               // at least 1
void SleepFor(uint32_t seconds, uint32_t nanoseconds);
void Yield();
bool TemporaryFolder(char* buffer, size_t size);  // the user's temporary folder, as a game path without the final separator
bool CurrentFolder(char* buffer, size_t size);    // the current working directory, without the final separator

} // namespace jov::sys
