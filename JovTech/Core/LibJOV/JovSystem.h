#pragma once
// The operating-system services of the core library's runtime that the
// platform layer does not offer yet: program path, file removal, processor
// count, sleeping, the tick timer and opening game paths. Threads,
// semaphores and critical sections come from the platform layer.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace jov::sys {

bool ProgramPath(char* buffer, size_t size);      // full path of the running program
bool RemoveFile(const char* path);                // false when nothing was removed
bool DebuggerAttached();                          // a tracer is attached to the process
int CpuCoreCount();                               // at least 1
void SleepFor(uint32_t seconds, uint32_t nanoseconds);
void Yield();
int64_t TimerTicks();
int64_t TimerFrequency();                         // ticks per second

} // namespace jov::sys

namespace jov::sys {

// Opens a Windows-style game path ('\' separators, optional drive letter)
// with the C library; a mode that writes creates missing parent folders.
std::FILE* OpenFile(const char* gamePath, const char* mode);
bool TemporaryFolder(char* buffer, size_t size);  // the user's temporary folder, as a game path without the final separator
bool CurrentFolder(char* buffer, size_t size);    // the current working directory, without the final separator

} // namespace jov::sys
