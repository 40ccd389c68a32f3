// Our own Microsoft ADPCM decoder (the published block format: per-channel
// headers, then 4-bit codes high nibble first) for the audio converter stand-in.
#include "MsAdpcmDecoder.h"

#include <algorithm>
#include <climits>

namespace MacStandIn {

namespace {

constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kCoefficient1[7] = {256, 512, 0, 192, 240, 460, 392};
constexpr int kCoefficient2[7] = {0, -256, 0, 64, 0, -208, -232};
constexpr int kLargestDelta = INT_MAX / 768;

struct ChannelState {
    int coefficient1 = 0;
    int coefficient2 = 0;
    int delta = 0;
    int sample1 = 0;
    int sample2 = 0;

    int16_t Decode(unsigned code)
    {
        const int signedCode = code >= 8 ? int(code) - 16 : int(code);
        const int predicted = (sample1 * coefficient1 + sample2 * coefficient2) >> 8;
        const int sample = std::clamp(predicted + signedCode * delta, -32768, 32767);
        sample2 = sample1;
        sample1 = sample;
        // Long runs of large codes keep growing the step; it is capped so that
        // the products above stay within an int.
        delta = std::clamp((kAdaptation[code] * delta) >> 8, 16, kLargestDelta);
        return int16_t(sample);
    }
};

int16_t ReadInt16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

} // namespace

uint32_t MsAdpcmFramesPerBlock(uint32_t blockAlign, uint32_t channels)
{
    if (channels == 0 || blockAlign < 7 * channels)
        return 0;
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

bool DecodeMsAdpcmBlock(const uint8_t* block, size_t size, uint32_t channels, std::vector<int16_t>& out)
{
    if (channels == 0 || channels > 2 || size < 7u * channels)
        return false;
    ChannelState state[2];
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t index = block[c];
        if (index > 6)
            return false;
        state[c].coefficient1 = kCoefficient1[index];
        state[c].coefficient2 = kCoefficient2[index];
        state[c].delta = ReadInt16(block + channels + 2 * c);
        state[c].sample1 = ReadInt16(block + 3 * channels + 2 * c);
        state[c].sample2 = ReadInt16(block + 5 * channels + 2 * c);
    }
    // The header's two samples come out oldest first.
    for (uint32_t c = 0; c < channels; ++c)
        out.push_back(int16_t(state[c].sample2));
    for (uint32_t c = 0; c < channels; ++c)
        out.push_back(int16_t(state[c].sample1));
    // Codes alternate between the channels (mono: consecutive samples).
    uint32_t channel = 0;
    for (size_t i = 7u * channels; i < size; ++i) {
        out.push_back(state[channel].Decode(block[i] >> 4));
        channel = (channel + 1) % channels;
        out.push_back(state[channel].Decode(block[i] & 0x0F));
        channel = (channel + 1) % channels;
    }
    return true;
}

} // namespace MacStandIn
