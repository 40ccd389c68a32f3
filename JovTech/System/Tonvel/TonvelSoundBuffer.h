// A leaf of the playable tree that plays one sample on a source voice. What
// the timer thread and the cue need of it; the voice, the sample and the
// mix routing complete it.
#pragma once

#include "JovTech/System/Tonvel/TonvelPlayable.h"

#include <cstdint>

namespace Tonvel {

class SoundBuffer : public IPlayable {
public:
    virtual Result StartSound() = 0;       // starts the voice now, under the current operation set
    virtual Result Set3DPosition(const float position[3]) = 0;
    virtual Result Set3DVelocity(const float velocity[3]) = 0;
    uint32_t GetDueTick() const { return mDueTick; }   // when the timer thread starts it
    void SetDueTick(uint32_t tick) { mDueTick = tick; }

private:
    uint32_t mDueTick = 0;
};

} // namespace Tonvel
