#pragma once
// Reads what OpenAL Soft's wave-file output captured (16-bit PCM or 32-bit
// float, plain or extensible) and measures it per window: the level as the
// RMS of the first channel and the frequency from its rising zero crossings.

#include <cstdint>
#include <string>
#include <vector>

namespace AudioCapture {

struct Capture {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<float> first;   // the first channel, full scale 1
};

// False for a file that is not a wave of those formats. The data chunk is
// read to the end of the file, whatever size its header gives.
bool ReadCapture(const std::string& path, Capture* out);
float Rms(const Capture& capture, double fromSeconds, double seconds);          // 0 past the end
double Frequency(const Capture& capture, double fromSeconds, double seconds);   // Hz; 0 for silence

} // namespace AudioCapture
