/*
 * Copies morph data into a pitched texture level as rows of floats. Positions go in unchanged and
 * mask bytes become floats from 0 to 1; both writers find their place through RowOf, which steps
 * rows by pitch.
 */
#include "JovTech/System/MorvekRenderer/MorphTextures.h"

#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kFloatsPerRow = kMorphRowBytes / 4;

float* RowOf(uint8_t* level, int pitch, uint32_t floatIndex)
{
    return reinterpret_cast<float*>(level + size_t(floatIndex / kFloatsPerRow) * size_t(pitch)) +
           floatIndex % kFloatsPerRow;
}

} // namespace

uint32_t MorphRowCount(uint32_t dataBytes)
{
    // Summed in 64 bits so sizes near the uint32_t limit don't wrap. 0 bytes give 0 rows.
    return uint32_t((uint64_t(dataBytes) + kMorphRowBytes - 1) / kMorphRowBytes);
}

// count is in floats, not vertices.
void WriteMorphPositions(uint8_t* level, int pitch, const float* positions, uint32_t count)
{
    for (uint32_t first = 0; first < count; first += kFloatsPerRow) {
        const uint32_t n = count - first < kFloatsPerRow ? count - first : kFloatsPerRow;
        std::memcpy(RowOf(level, pitch, first), positions + first, n * sizeof(float));
    }
}

void WriteMorphMasks(uint8_t* level, int pitch, const uint8_t* masks, uint32_t byteCount)
{
    for (uint32_t i = 0; i < byteCount; i += 4) {
        // Zeroes pad a short last group: of 6 bytes, the second group writes byte 5, 0, 0, byte 4.
        uint8_t group[4] = {};
        std::memcpy(group, masks + i, byteCount - i < 4 ? byteCount - i : 4);
        // Four floats never straddle a row: rows hold a multiple of four.
        float* out = RowOf(level, pitch, i);
        out[0] = float(group[1]) / 255.0f;
        out[1] = float(group[2]) / 255.0f;
        out[2] = float(group[3]) / 255.0f;
        out[3] = float(group[0]) / 255.0f;
    }
}

} // namespace Morvek
