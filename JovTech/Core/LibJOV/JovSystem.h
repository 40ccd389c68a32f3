#pragma once
// The few operating-system services the core library's runtime needs:
// program path, file removal, processor count, sleeping, the tick timer,
// counting semaphores and threads. One seam, so that the rest of the
// library does not care what provides them.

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

// A counting semaphore with a maximum count.
struct Semaphore;
Semaphore* CreateSemaphore(int32_t initial, int32_t maximum);   // null for an invalid pair
void DestroySemaphore(Semaphore* s);
bool ReleaseSemaphore(Semaphore* s, int32_t count);             // false when the maximum would be passed
bool WaitSemaphore(Semaphore* s, bool block);                   // true when a count was taken

// Threads run until their routine returns; nobody joins them unless asked.
using ThreadRoutine = uint32_t (*)(void* parameter);
struct Thread;
Thread* StartThread(ThreadRoutine routine, void* parameter, size_t stackSize, const char* name, uint32_t* threadId);
void JoinThread(Thread* thread);                                // waits for the end and releases the record

} // namespace jov::sys

namespace jov::sys {

// Opens a Windows-style game path ('\' separators, optional drive letter)
// with the C library; a mode that writes creates missing parent folders.
std::FILE* OpenFile(const char* gamePath, const char* mode);
bool TemporaryFolder(char* buffer, size_t size);  // the user's temporary folder, as a game path without the final separator

} // namespace jov::sys
