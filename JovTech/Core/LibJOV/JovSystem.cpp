#include "JovTech/Core/LibJOV/JovSystem.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace jov::sys {

bool ProgramPath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || size_t(n) >= size - 1) {
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

bool RemoveFile(const char* path) { return path && std::remove(path) == 0; }

bool DebuggerAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    int tracer = 0;
    while (std::fgets(line, sizeof(line), status))
        if (std::sscanf(line, "TracerPid: %d", &tracer) == 1)
            break;
    std::fclose(status);
    return tracer != 0;
}

int CpuCoreCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

void SleepFor(uint32_t seconds, uint32_t nanoseconds)
{
    if (seconds == 0 && nanoseconds == 0) {
        Yield();
        return;
    }
    timespec request{time_t(seconds), long(nanoseconds)};
    while (nanosleep(&request, &request) != 0) {
    }
}

void Yield() { sched_yield(); }

int64_t TimerTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t TimerFrequency() { return 1000000000; }

namespace {

bool ToSystemPath(const char* gamePath, char* out, size_t size)
{
    const char* colon = std::strchr(gamePath, ':');
    const char* rest = colon ? colon + 1 : gamePath;  // drive letters such as "C:"
    const size_t length = std::strlen(rest);
    if (length + 1 > size)
        return false;
    for (size_t i = 0; i <= length; ++i)
        out[i] = rest[i] == '\\' ? '/' : rest[i];
    return true;
}

bool MakeParentFolders(char* path)
{
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        const bool made = mkdir(path, 0777) == 0 || errno == EEXIST;
        *p = '/';
        if (!made)
            return false;
    }
    return true;
}

} // namespace

std::FILE* OpenFile(const char* gamePath, const char* mode)
{
    char path[1024];
    if (!gamePath || !mode || !ToSystemPath(gamePath, path, sizeof(path)))
        return nullptr;
    std::FILE* f = std::fopen(path, mode);
    if (!f && (std::strchr(mode, 'w') || std::strchr(mode, 'a')) && std::strchr(path, '/') && MakeParentFolders(path))
        f = std::fopen(path, mode);
    return f;
}

bool TemporaryFolder(char* buffer, size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/')
        --length;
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
