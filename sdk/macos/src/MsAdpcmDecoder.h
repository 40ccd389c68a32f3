// Microsoft ADPCM block decoding for the audio converter stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MacStandIn {

// Frames held by one block of blockAlign bytes; 0 when the block cannot hold
// the channel headers.
uint32_t MsAdpcmFramesPerBlock(uint32_t blockAlign, uint32_t channels);

// Appends the block's frames (interleaved 16-bit samples) to out. Returns
// false, appending nothing, for a short block or a coefficient index above 6.
bool DecodeMsAdpcmBlock(const uint8_t* block, size_t size, uint32_t channels, std::vector<int16_t>& out);

} // namespace MacStandIn
