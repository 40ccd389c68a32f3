// Ties the audio library's tick counter to its audio clock for a test's
// lifetime, so that silences and delayed starts follow the frame steps the
// test gives instead of the wall clock.
#pragma once

#include "JovTech/System/Tonvel/TonvelTimer.h"

#include <cstdint>

class AudioClockTicks {
public:
    AudioClockTicks() { Tonvel::SetTickSource(&Now); }
    ~AudioClockTicks() { Tonvel::SetTickSource(nullptr); }
    AudioClockTicks(const AudioClockTicks&) = delete;
    AudioClockTicks& operator=(const AudioClockTicks&) = delete;

    static uint32_t Now()
    {
        float seconds = 0.0f;
        Tonvel::GetAudioTime(&seconds);
        return 1000u + uint32_t(double(seconds) * 1000.0);
    }
};
