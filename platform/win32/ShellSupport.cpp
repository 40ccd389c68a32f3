/*
 * Gathers small helpers for text, process, pixel and vector work, plus the platform mutex and the
 * core-initialised flag, which are its shared state. InitPlatformMutex has to run before the mutex
 * is first locked, as PumpOneCarbonEvent does, because it initialises the mutex anew. The other
 * helpers work on their arguments alone, and PascalToCString builds on ConvertCString.
 */
#include "platform/win32/ShellSupport.h"

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace QEL {

pthread_mutex_t gPlatformMutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

std::atomic<bool> gCoreInitialised{false};

}  // namespace

bool IsCoreInitialised() { return gCoreInitialised.load(); }
void SetCoreInitialised(bool initialised) { gCoreInitialised.store(initialised); }

void InitPlatformMutex()
{
    static std::once_flag once;
    // Runs once however many threads call; the others wait until it is done. A second
    // initialisation could hit a mutex that is already locked.
    std::call_once(once, [] {
        pthread_mutexattr_t attributes;
        if (pthread_mutexattr_init(&attributes) != 0)
            return;  // stays the plain mutex it was initialised as
        // Recursive, so a thread that holds the mutex can lock it again without blocking itself.
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&gPlatformMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    });
}

bool ConvertCString(const char* source, char* destination, size_t destinationSize, CFStringEncoding sourceEncoding,
                    CFStringEncoding destinationEncoding)
{
    if (source == nullptr || destination == nullptr || destinationSize == 0)
        return false;
    if (source == destination && sourceEncoding == destinationEncoding)
        return true;
    CFStringRef text = CFStringCreateWithCString(nullptr, source, sourceEncoding);
    if (text == nullptr)
        return false;
    // Sized for UTF-8, at most 3 bytes per UTF-16 unit. Going through this buffer lets source and
    // destination be the same memory and leaves the destination unchanged on failure.
    std::vector<char> converted(size_t(CFStringGetLength(text)) * 3 + 1);
    const bool ok = CFStringGetCString(text, converted.data(), CFIndex(converted.size()), destinationEncoding);
    CFRelease(text);
    const size_t length = ok ? std::strlen(converted.data()) : 0;
    // The terminator must fit as well: a destination of 6 bytes takes at most 5 bytes of text.
    if (!ok || length >= destinationSize)
        return false;
    std::memcpy(destination, converted.data(), length + 1);
    return true;
}

bool PascalToCString(char* destination, const unsigned char* pascal, size_t size, CFStringEncoding sourceEncoding,
                     CFStringEncoding destinationEncoding)
{
    if (destination == nullptr || pascal == nullptr || size == 0)
        return false;
    // A Pascal string holds its length in the first byte and has no terminator: 3,'a','b','c' is
    // "abc". The copy supplies the terminator ConvertCString needs.
    const std::string text(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
    if (!ConvertCString(text.c_str(), destination, size, sourceEncoding, destinationEncoding)) {
        // Unlike ConvertCString, a failed conversion leaves an empty string, so the caller can
        // still read the destination.
        destination[0] = '\0';
        return false;
    }
    return true;
}

// The buffer may contain zero bytes and needs no terminator; the pattern is a C string. An empty
// pattern finds nothing here, whereas FindNoCase returns the start of the text.
const char* FindBytes(const char* buffer, size_t length, const char* pattern)
{
    if (buffer == nullptr || pattern == nullptr)
        return nullptr;
    const size_t size = std::strlen(pattern);
    if (size == 0 || size > length)
        return nullptr;
    for (size_t at = 0; at + size <= length; ++at) {
        if (std::memcmp(buffer + at, pattern, size) == 0)
            return buffer + at;
    }
    return nullptr;
}

const char* FindNoCase(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    if (pattern[0] == '\0')
        return text;
    for (const char* at = text; *at != '\0'; ++at) {
        size_t i = 0;
        // The casts matter because tolower is undefined for negative char values. Checking at[i]
        // stops the match at the end of the text.
        while (pattern[i] != '\0' && at[i] != '\0' &&
               std::tolower(static_cast<unsigned char>(at[i])) == std::tolower(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (pattern[i] == '\0')
            return at;
    }
    return nullptr;
}

// On success the caller owns the list and releases it with free. The size is in bytes, not
// entries.
int CopyProcessList(kinfo_proc** list, size_t* size)
{
    if (list == nullptr || size == nullptr)
        return EINVAL;
    *list = nullptr;
    *size = 0;
    int name[3] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL};
    for (;;) {
        size_t bytes = 0;
        // With no buffer, sysctl only reports how many bytes the list needs.
        if (sysctl(name, 3, nullptr, &bytes, nullptr, 0) != 0)
            return errno;
        void* buffer = std::calloc(1, bytes ? bytes : 1);
        if (buffer == nullptr)
            return ENOMEM;
        if (sysctl(name, 3, buffer, &bytes, nullptr, 0) == 0) {
            *list = static_cast<kinfo_proc*>(buffer);
            *size = bytes;
            return 0;
        }
        // Saved first, because free may change errno.
        const int error = errno;
        std::free(buffer);
        if (error != ENOMEM)
            return error;
        // The list grew between the two calls: ask again.
    }
}

void FlipRowsVertically(uint32_t* pixels, size_t rowWords, size_t rowCount, size_t strideBytes)
{
    if (pixels == nullptr)
        return;
    auto* base = reinterpret_cast<unsigned char*>(pixels);
    // Here bottom is one past the lower row, so zero rows cannot underflow. With 5 rows it swaps 0
    // with 4 and 1 with 3, and row 2 stays. Padding beyond rowWords is not moved.
    for (size_t top = 0, bottom = rowCount; top + 1 < bottom; ++top, --bottom) {
        auto* a = reinterpret_cast<uint32_t*>(base + top * strideBytes);
        auto* b = reinterpret_cast<uint32_t*>(base + (bottom - 1) * strideBytes);
        for (size_t w = 0; w < rowWords; ++w)
            std::swap(a[w], b[w]);
    }
}

bool ClampPointToRect(float left, float top, float width, float height, float* point)
{
    if (point == nullptr)
        return false;
    bool moved = false;
    auto clamp = [&moved](float& value, float low, float extent) {
        if (value < low) {
            value = low;
            moved = true;
        } else if (value >= low + extent) {
            // The far edge is outside: with low 0 and extent 640, 640 becomes 639, while 639.5 is
            // inside and stays.
            value = low + extent - 1.0f;
            moved = true;
        }
    };
    clamp(point[0], left, width);
    clamp(point[1], top, height);
    return moved;
}

bool QueryShaderFlag(uintptr_t, uintptr_t)
{
    return false;
}

// Elements are in OpenGL's column order, for column vectors. A quarter turn about Z has matrix[1]
// = 1 and matrix[4] = -1, so it takes (1,0,0) to (0,1,0).
void MakeRotationMatrix(char axis, float radians, float matrix[16])
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    std::memcpy(matrix, identity, sizeof(identity));
    switch (axis) {
    case 'X':
    case 'x':
        matrix[5] = c, matrix[6] = s, matrix[9] = -s, matrix[10] = c;
        break;
    case 'Y':
    case 'y':
        matrix[0] = c, matrix[2] = -s, matrix[8] = s, matrix[10] = c;
        break;
    case 'Z':
    case 'z':
        matrix[0] = c, matrix[1] = s, matrix[4] = -s, matrix[5] = c;
        break;
    default: break;  // another letter: the identity
    }
}

float* NormalizeVector3(float* vector)
{
    if (vector == nullptr)
        return vector;
    const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
    // A zero vector stays zero instead of being divided by zero; (3,0,4) has length 5 and becomes
    // (0.6,0,0.8).
    for (int i = 0; i < 3; ++i)
        vector[i] = length > 0.0f ? vector[i] / length : 0.0f;
    return vector;
}

}  // namespace QEL
