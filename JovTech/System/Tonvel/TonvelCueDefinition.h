// What the cue hooks read of a cue definition without building it: whether
// it loops and whether a sample streams. Whether a wave streams is described
// here until the streams play from the banks. Temporary: goes with the
// streams.
#pragma once

#include <cstddef>
#include <cstdint>

struct DefTonvelCue;

namespace Morvek {

struct TonvelWaveDesc {
    float seconds = 0.0f;
    uint32_t channels = 1;
    bool streamed = false;
};

// Waves by the name CRC of their name.
void TonvelDescribeWave(uint32_t waveCrc, const TonvelWaveDesc& desc);
bool TonvelFindWaveDesc(uint32_t waveCrc, TonvelWaveDesc* out);   // false (and the default) for an unknown wave
void TonvelForgetWaveDescs();

bool TonvelCueDefHasLoop(const DefTonvelCue* definition);      // its mbIsLoop, or a Loop node; false for none
bool TonvelCueDefStreams(const DefTonvelCue* definition);      // a sample names a streamed wave

// Defaults of a cue definition that gives no value.
constexpr int kTonvelCueDefaultPriority = 80;
constexpr float kTonvelCueDefaultMinDistance = 25.0f;
constexpr float kTonvelCueDefaultMaxDistance = 50.0f;

} // namespace Morvek
