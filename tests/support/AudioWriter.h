#pragma once
// Audio files for tests and data tools: RIFF chunks and whole RIFF WAVE files
// with PCM samples, each piece given as it stands so that damaged files are as
// easy to write as sound ones.

#include <cstdint>
#include <string>

namespace AudioWrite {

// One chunk: the four-character id, the little-endian size and the body, with a
// pad byte after an odd body.
std::string RiffChunk(const char (&id)[5], const std::string& body);
// "RIFF", the size of everything after it, the form type and the chunks.
std::string RiffFile(const char (&formType)[5], const std::string& chunks);
// The 16-byte body of a PCM "fmt " chunk.
std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
// A PCM wave: "fmt " then "data" holding the samples.
std::string PcmWave(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample, const std::string& samples);

} // namespace AudioWrite
