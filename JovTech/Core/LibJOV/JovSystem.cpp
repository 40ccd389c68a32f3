/*
 * Answers the runtime's questions about processors and folders and puts threads to sleep, using
 * POSIX calls and the Multiprocessing library. The folder functions return false when the path
 * does not fit the buffer.
 */
#include "JovTech/Core/LibJOV/JovSystem.h"

#include <CoreServices/Multiprocessing.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace jov::sys {

int CpuCoreCount()
{
    // What the shell's GetCpuCoreCount reports: the processors the process
    // may run on, so a process held to 4 cores sizes its pools for 4.
    const ItemCount n = MPLibraryIsLoaded() ? MPProcessors() : 1;
    return n < 1 ? 1 : (n > 255 ? 255 : int(n));
}

void SleepFor(uint32_t seconds, uint32_t nanoseconds)
{
    if (seconds == 0 && nanoseconds == 0) {
        Yield();
        return;
    }
    timespec request{time_t(seconds), long(nanoseconds)};
    // nanosleep writes the unslept time back into the request, so a signal leads to sleeping the
    // remainder, not the whole time again.
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

void Yield() { sched_yield(); }

bool TemporaryFolder(char* buffer, size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    size_t length = std::strlen(folder);
    // Stopping at one character keeps the root folder "/" intact, while "/tmp//" becomes "/tmp".
    while (length > 1 && folder[length - 1] == '/')
        --length;
    // The terminator counts too: "/tmp" needs a buffer of 5 bytes.
    if (length + 1 > size)
        return false;
    std::memcpy(buffer, folder, length);
    buffer[length] = '\0';
    return true;
}

bool CurrentFolder(char* buffer, size_t size)
{
    if (!buffer || size == 0 || !getcwd(buffer, size))
        return false;
    size_t length = std::strlen(buffer);
    while (length > 1 && buffer[length - 1] == '/')
        buffer[--length] = '\0';
    return true;
}

} // namespace jov::sys
