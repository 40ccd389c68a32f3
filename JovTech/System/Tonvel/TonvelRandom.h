#pragma once
// The sound library's own draws: a cue's playback chance, a random child's
// weight, a playlist's shuffle, a buffer's start delay. Sounds start and end
// at the pace of real time (the timer thread, the device's buffers), so their
// draws come from a generator of the library's own: taken from the C
// library's rand(), they moved the game's own draws from that sequence by as
// many as the sounds had made, and a frame-for-frame replay of the game
// differed from run to run.

#include <cstdint>

namespace Tonvel {

uint32_t RandomBits();           // uniform in [0, 2^31), as rand() gives; any thread
float RandomUnit();              // uniform in [0, 1)
void ResetRandom();              // back to the first draw: each start of the library draws the same sequence

} // namespace Tonvel
