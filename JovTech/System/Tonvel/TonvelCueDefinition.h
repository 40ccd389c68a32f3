// What the cue layer reads of a cue definition until cues are built into
// playable trees from it: whether it loops, how long it plays and whether a
// sample streams, read from the definition block; the waves its samples name
// are described by the banks that hold them. Temporary: goes with the tree
// build and the banks.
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

// A cue that names no wave of known length, and no silence, lasts this long.
constexpr float kDefaultCueSeconds = 1.0f;

bool TonvelCueDefHasLoop(const DefTonvelCue* definition);      // its mbIsLoop, or a Loop node; false for none
float TonvelCueDefSeconds(const DefTonvelCue* definition);     // its longest wave or silence; 0 when it loops
bool TonvelCueDefStreams(const DefTonvelCue* definition);      // a sample names a streamed wave

// Defaults of a cue definition that gives no value.
constexpr int kTonvelCueDefaultPriority = 80;
constexpr float kTonvelCueDefaultMinDistance = 25.0f;
constexpr float kTonvelCueDefaultMaxDistance = 50.0f;

} // namespace Morvek
