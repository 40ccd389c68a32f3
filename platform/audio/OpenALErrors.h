// OpenAL errors are read and dropped after every call: the XAudio2 layer
// never reports them.
#pragma once

#include <AL/al.h>

namespace QEL {

inline void DiscardALError()
{
    alGetError();
}

} // namespace QEL
