// Small routines of the shell that several parts of the platform layer
// share: the platform mutex, C-string encoding changes, searches, and a few
// pixel and vector helpers.
#pragma once

#include <CoreFoundation/CFString.h>

#include <pthread.h>
#include <sys/sysctl.h>

#include <cstddef>
#include <cstdint>

namespace QEL {

// The one recursive mutex of the platform layer: every user of the system
// event loop and of the game pads holds it. Created by InitPlatformMutex,
// which every holder calls before its first lock.
extern pthread_mutex_t gPlatformMutex;
void InitPlatformMutex();

// The shell core's initialised flag: set at the end of QEL::InitCore and
// cleared by QEL::ShutdownCore. CreateThread makes no thread while it is
// clear.
bool IsCoreInitialised();
void SetCoreInitialised(bool initialised);

// Sets the flag for its lifetime and puts the old value back (test programs
// that make threads without starting the shell).
class CoreInitialisedForTest {
public:
    CoreInitialisedForTest() : mWas(IsCoreInitialised()) { SetCoreInitialised(true); }
    ~CoreInitialisedForTest() { SetCoreInitialised(mWas); }
    CoreInitialisedForTest(const CoreInitialisedForTest&) = delete;
    CoreInitialisedForTest& operator=(const CoreInitialisedForTest&) = delete;

private:
    const bool mWas;
};

bool ConvertCString(const char* source, char* destination, size_t destinationSize, CFStringEncoding sourceEncoding,
                    CFStringEncoding destinationEncoding);
bool PascalToCString(char* destination, const unsigned char* pascal, size_t size, CFStringEncoding sourceEncoding,
                     CFStringEncoding destinationEncoding);  // the destination is empty on failure
const char* FindBytes(const char* buffer, size_t length, const char* pattern);  // null for an empty pattern
const char* FindNoCase(const char* text, const char* pattern);                 // the text for an empty pattern
// The kernel's list of every process in a new zeroed buffer of the size the
// kernel asks for (the query is repeated when the list grew in between);
// 0 or the errno value. The caller frees *list with free.
int CopyProcessList(kinfo_proc** list, size_t* size);
void FlipRowsVertically(uint32_t* pixels, size_t rowWords, size_t rowCount, size_t strideBytes);
bool ClampPointToRect(float left, float top, float width, float height, float* point);  // true when it moved
bool QueryShaderFlag(uintptr_t first, uintptr_t second);                           // always false
void MakeRotationMatrix(char axis, float radians, float matrix[16]);
float* NormalizeVector3(float* vector);  // zero length gives zero

}  // namespace QEL
