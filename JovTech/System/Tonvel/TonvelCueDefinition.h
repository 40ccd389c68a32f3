// Cue definitions as the audio system reads them: a cue's XML definition
// ("TonvelCue") says whether it is 3-D, its distances and priority, whether
// it loops or streams and how long it plays; the waves its samples name are
// described by the banks that hold them. Reading a definition describes its
// cue (TonvelDescribeCue) unless the cue has a description already.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Reads the definition's text (not necessarily terminated). False, and no
// description, for bytes that are no cue definition; true when the cue is
// described, by this definition or before it.
bool TonvelReadCueDefinition(uint32_t cueCrc, const void* data, size_t size);

// Defaults of a cue definition that gives no value.
constexpr int kTonvelCueDefaultPriority = 80;
constexpr float kTonvelCueDefaultMinDistance = 25.0f;
constexpr float kTonvelCueDefaultMaxDistance = 50.0f;

} // namespace Morvek

// The length of the wave of the name CRC: false, with 0, before start-up or
// for a wave no loaded bank describes.
bool TonvelGetDurationFromWavName(uint32_t waveCrc, float* seconds);
