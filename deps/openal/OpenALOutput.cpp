#include "deps/openal/OpenALOutput.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace OpenALOutput {
namespace {

// ALSA's error handler type and its documented setter, reached through the
// library OpenAL Soft itself loads (dlopen hands back the same instance), so
// the program does not link ALSA and runs where it is missing.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::once_flag gConfigured;
bool gQuiet = false;
std::atomic<bool> gToldSoundIsOff{false};

// The user who sets ALSOFT_LOGLEVEL asks to hear the libraries' reasons.
void Configure()
{
    if (std::getenv("ALSOFT_LOGLEVEL"))
        return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    gQuiet = true;
}

class QuietAlsa {
public:
    QuietAlsa()
    {
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library_)
            set_ = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (set_)
            set_(DropAlsaError);
    }
    ~QuietAlsa()
    {
        // Null puts ALSA's own handler back: errors of a playing device are the user's to see.
        if (set_)
            set_(nullptr);
        if (library_)
            dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    void* library_ = nullptr;
    AlsaSetErrorHandler set_ = nullptr;
};

} // namespace

ALCdevice* OpenDefaultDevice()
{
    std::call_once(gConfigured, Configure);
    ALCdevice* device = nullptr;
    if (gQuiet) {
        const QuietAlsa quiet;
        device = alcOpenDevice(nullptr);
    } else {
        device = alcOpenDevice(nullptr);
    }
    if (!device && !gToldSoundIsOff.exchange(true))
        std::fputs("sound: no sound device could be opened; sound is off (ALSOFT_LOGLEVEL=2 shows why)\n", stderr);
    return device;
}

} // namespace OpenALOutput
