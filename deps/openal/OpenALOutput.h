// Opening OpenAL Soft's default output, the one way the program reaches a
// sound device: the movie sound and the XAudio2 emulation both open theirs
// here, so a machine without a sound card hears one line about it, not the
// error streams of OpenAL Soft and of ALSA under it.
#pragma once

#include <AL/alc.h>

namespace OpenALOutput {

// The default output device, or null when none opens. Unless the user set
// ALSOFT_LOGLEVEL, OpenAL Soft logs nothing and ALSA's error messages are
// dropped while the device opens; the first failure in the process says on
// standard error that sound is off. Call it before any other OpenAL call of
// the process: OpenAL Soft reads its log level once, at its first call.
ALCdevice* OpenDefaultDevice();

} // namespace OpenALOutput
