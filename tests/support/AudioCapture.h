#pragma once
// Reads what OpenAL Soft's wave-file output captured (16-bit PCM or 32-bit
// float, plain or extensible) and measures it per window: the level as the
// RMS of a channel and the frequency of the first from its rising zero
// crossings. Runs a test program again with that output, since OpenAL Soft
// reads its output settings once a process.

#include <cstdint>
#include <string>
#include <vector>

namespace AudioCapture {

struct Capture {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<float> first;    // the first channel, full scale 1
    std::vector<float> second;   // the second channel, when there is one
};

// False for a file that is not a wave of those formats. The data chunk is
// read to the end of the file, whatever size its header gives.
bool ReadCapture(const std::string& path, Capture* out);
// Of the first channel, or of the second when `second` is set (0 without one). 0 past the end.
float Rms(const Capture& capture, double fromSeconds, double seconds, bool second = false);
double Frequency(const Capture& capture, double fromSeconds, double seconds);   // Hz; 0 for silence
// The tone's own frequency from the median period between rising crossings,
// so that a short gap in a real-time feed (a late refill on a loaded machine)
// moves it no more than one period does. 0 for silence.
double ToneFrequency(const Capture& capture, double fromSeconds, double seconds);

// The level (RMS) of the first channel's component at `hz`, as a sine of
// amplitude A gives A/sqrt(2) however many other tones share the window: one
// Goertzel filter over the window. 0 past the end.
float ToneLevel(const Capture& capture, double fromSeconds, double seconds, double hz);

// Runs this test program again for the one test `test` names (a disabled
// one, as "Suite.DISABLED_Name"), with OpenAL Soft's wave-file output
// writing to `capture` (its configuration file written beside it) and the
// environment entries `settings` ("NAME=value") added or replacing the
// program's. Its exit status; -1 when it did not run or end.
int RunWithWaveOutput(const std::string& test, const std::string& capture, const std::vector<std::string>& settings);

} // namespace AudioCapture
