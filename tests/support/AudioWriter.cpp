#include "tests/support/AudioWriter.h"

namespace AudioWrite {

namespace {

void PutLittle(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string RiffChunk(const char (&id)[5], const std::string& body)
{
    std::string out(id, 4);
    PutLittle(out, uint32_t(body.size()), 4);
    out += body;
    if (body.size() & 1)
        out.push_back('\0');
    return out;
}

std::string RiffFile(const char (&formType)[5], const std::string& chunks)
{
    std::string out("RIFF");
    PutLittle(out, uint32_t(chunks.size() + 4), 4);
    out.append(formType, 4);
    return out + chunks;
}

std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample)
{
    const uint32_t blockAlign = uint32_t(channels) * bitsPerSample / 8;
    std::string out;
    PutLittle(out, 1, 2); // PCM
    PutLittle(out, channels, 2);
    PutLittle(out, samplesPerSecond, 4);
    PutLittle(out, samplesPerSecond * blockAlign, 4);
    PutLittle(out, blockAlign, 2);
    PutLittle(out, bitsPerSample, 2);
    return out;
}

std::string PcmWave(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample, const std::string& samples)
{
    return RiffFile("WAVE", RiffChunk("fmt ", PcmFormatBody(channels, samplesPerSecond, bitsPerSample)) +
                                RiffChunk("data", samples));
}

} // namespace AudioWrite
