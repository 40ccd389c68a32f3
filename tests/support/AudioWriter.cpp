/*
 * Builds audio bytes in memory as std::string values and turns them into waves or sound-bank
 * pairs. Numbers are appended lowest byte first by one helper, so the result does not depend on
 * the machine's byte order. The format headers and the ADPCM encoder feed PcmSample and
 * MsAdpcmSample, whose BankSample values WriteBankPair lays out as a payload and a directory that
 * points into it. The functions share no state, and only WriteBankFiles touches the disk, so a
 * pair can be altered in memory between the two calls.
 */
#include "tests/support/AudioWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace AudioWrite {

namespace {

// Appends the low `bytes` bytes of the value and drops the higher bits: 0x1234 with bytes 2
// appends 0x34, 0x12. `bytes` must not exceed 4, since a 32-bit value cannot be shifted by 32 or
// more.
void PutLittle(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string RiffChunk(const char (&id)[5], const std::string& body)
{
    std::string out(id, 4);
    // The size leaves out the pad byte: a 5-byte body states 5 but makes a chunk of 4 + 4 + 5 + 1
    // = 14 bytes.
    PutLittle(out, uint32_t(body.size()), 4);
    out += body;
    if (body.size() & 1)
        out.push_back('\0');
    return out;
}

std::string RiffFile(const char (&formType)[5], const std::string& chunks)
{
    std::string out("RIFF");
    // The added 4 counts the form type, which follows the size field; 36 bytes of chunks state 40
    // in a file of 48.
    PutLittle(out, uint32_t(chunks.size() + 4), 4);
    out.append(formType, 4);
    return out + chunks;
}

std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample)
{
    // Bytes of one frame over all channels: 2 channels of 16 bits give 4, and so 176400 bytes a
    // second at 44100.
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

std::string PcmFormatHeader(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample)
{
    std::string out = PcmFormatBody(channels, samplesPerSecond, bitsPerSample);
    PutLittle(out, 0, 2);
    return out;
}

std::string MsAdpcmFormatHeader(uint16_t channels, uint32_t samplesPerSecond, uint16_t blockAlign)
{
    static const int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    // Each channel spends 7 bytes on its block header, which already holds two samples; every
    // other byte holds two 4-bit codes. Mono with 256 bytes gives (256 - 7) * 2 + 2 = 500, stereo
    // (256 - 14) * 2 / 2 + 2 = 244. The subtraction is unsigned, so blockAlign must be at least 7
    // * channels.
    const uint32_t perBlock = channels ? (uint32_t(blockAlign) - 7u * channels) * 2u / channels + 2u : 0;
    std::string out;
    PutLittle(out, 2, 2);   // MS ADPCM
    PutLittle(out, channels, 2);
    PutLittle(out, samplesPerSecond, 4);
    // Widened to 64 bits because rate times block size can pass 32 bits. 22050 * 256 / 500 gives
    // 11289, rounded down.
    PutLittle(out, perBlock ? uint32_t(uint64_t(samplesPerSecond) * blockAlign / perBlock) : 0, 4);
    PutLittle(out, blockAlign, 2);
    PutLittle(out, 4, 2);
    // The 32 extra bytes are the two 2-byte fields below and seven pairs of 4 bytes; a change to
    // the table changes this number too.
    PutLittle(out, 32, 2);
    PutLittle(out, perBlock, 2);
    PutLittle(out, 7, 2);
    for (const auto& pair : kCoefficients) {
        PutLittle(out, uint16_t(pair[0]), 2);
        PutLittle(out, uint16_t(pair[1]), 2);
    }
    return out;
}

std::string SineTone16(uint16_t channels, uint32_t samplesPerSecond, double frequency, double seconds, double amplitude)
{
    const size_t frames = size_t(std::llround(seconds * samplesPerSecond));
    std::string out;
    out.reserve(frames * channels * 2);
    constexpr double kTwoPi = 6.283185307179586;
    for (size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index, not from a running sum, so rounding errors do not
        // build up over a long tone.
        const double v = amplitude * std::sin(kTwoPi * frequency * double(i) / samplesPerSecond);
        // Clamping comes before scaling, so an amplitude above 1 flattens the peaks instead of
        // wrapping to the other sign.
        const int16_t s = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        for (uint16_t c = 0; c < channels; ++c)
            PutLittle(out, uint16_t(s), 2);
    }
    return out;
}

BankSample PcmSample(const std::string& name, uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample,
                     const std::string& data)
{
    BankSample sample;
    sample.name = name;
    sample.format = PcmFormatHeader(channels, samplesPerSecond, bitsPerSample);
    sample.data = data;
    const double bytesPerSecond = double(samplesPerSecond) * channels * bitsPerSample / 8.0;
    sample.seconds = bytesPerSecond > 0 ? float(double(data.size()) / bytesPerSecond) : 0.0f;
    return sample;
}

namespace {

// Step multipliers in 256ths, indexed by the code's low four bits: 0 to 7 are the positive codes,
// 8 to 15 stand for -8 to -1. Small codes shrink the step (230/256), large ones grow it up to
// three times (768/256).
constexpr int kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// `index` counts single samples across the channels, not frames. The casts through uint8_t keep a
// negative char from spreading its sign into the high byte.
int16_t SampleAt(const std::string& samples, size_t index)
{
    if (index * 2 + 1 >= samples.size())
        return 0;   // past the end: silence pads the last block
    return int16_t(uint16_t(uint8_t(samples[index * 2]) | uint8_t(samples[index * 2 + 1]) << 8));
}

} // namespace

std::string MsAdpcmBlocks(const std::string& samples, uint16_t channels, uint16_t blockAlign)
{
    std::string out;
    // Also keeps the line below from dividing by zero or wrapping below zero.
    if (channels == 0 || blockAlign < 7u * channels)
        return out;
    const size_t perBlock = (size_t(blockAlign) - 7u * channels) * 2u / channels + 2u;
    const size_t frames = samples.size() / 2 / channels;
    // Predictor 0 (coefficients 256, 0) on every channel: each sample is
    // predicted by the one before it, and the step adapts as a decoder's does.
    for (size_t first = 0; first < frames; first += perBlock) {
        std::string block;
        // Every block starts afresh with the smallest step, 16, so it can be decoded without the
        // one before it.
        std::vector<int> older(channels), newer(channels), delta(channels, 16);
        for (uint16_t c = 0; c < channels; ++c) {
            older[c] = SampleAt(samples, first * channels + c);
            newer[c] = SampleAt(samples, (first + 1) * channels + c);
        }
        // The block header groups each field over all channels: predictor bytes, steps, second
        // samples, then first samples. A decoder expects the newer sample ahead of the older.
        for (uint16_t c = 0; c < channels; ++c)
            block += char(0);
        for (uint16_t c = 0; c < channels; ++c)
            PutLittle(block, uint16_t(delta[c]), 2);
        for (uint16_t c = 0; c < channels; ++c)
            PutLittle(block, uint16_t(int16_t(newer[c])), 2);
        for (uint16_t c = 0; c < channels; ++c)
            PutLittle(block, uint16_t(int16_t(older[c])), 2);
        int pending = -1;
        for (size_t f = first + 2; f < first + perBlock; ++f)
            for (uint16_t c = 0; c < channels; ++c) {
                const int predicted = newer[c];
                const int error = SampleAt(samples, f * channels + c) - predicted;
                // The error in steps, held to what four signed bits can say. With step 16 an error
                // of 100 gives code 6 and adds 96; an error of 200 would need 13 and is cut to 7,
                // adding 112.
                const int code = std::clamp(int(std::lround(double(error) / delta[c])), -8, 7);
                const int value = std::clamp(predicted + code * delta[c], -32768, 32767);
                older[c] = newer[c];
                // The next prediction starts from the decoded value, not the true sample, so the
                // encoder stays in line with a decoder and coding errors do not pile up.
                newer[c] = value;
                delta[c] = std::max(16, kAdpcmAdaptation[code & 0xF] * delta[c] / 256);
                // Two codes share a byte, the earlier in the high half. `pending` runs on across
                // channels and frames, so in stereo the first channel is high and the second low.
                if (pending < 0) {
                    pending = code & 0xF;
                } else {
                    block += char(pending << 4 | (code & 0xF));
                    pending = -1;
                }
            }
        block.resize(blockAlign, '\0');
        out += block;
    }
    return out;
}

BankSample MsAdpcmSample(const std::string& name, uint16_t channels, uint32_t samplesPerSecond, uint16_t blockAlign,
                         const std::string& samples)
{
    BankSample sample;
    sample.name = name;
    sample.format = MsAdpcmFormatHeader(channels, samplesPerSecond, blockAlign);
    sample.data = MsAdpcmBlocks(samples, channels, blockAlign);
    sample.seconds = channels && samplesPerSecond ? float(double(samples.size() / 2 / channels) / samplesPerSecond) : 0.0f;
    return sample;
}

namespace {

uint32_t SampleId(const std::string& name)
{
    const size_t cut = name.find_last_of("/\\");
    return NameCrc(cut == std::string::npos ? name.c_str() : name.c_str() + cut + 1);
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

BankPair WriteBankPair(const std::vector<BankSample>& samples, uint32_t stamp, uint32_t version, uint32_t payloadStamp)
{
    // Sorts indices, leaving the caller's samples alone; the stable sort keeps samples with equal
    // ids in the order given.
    std::vector<size_t> order(samples.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return SampleId(samples[a].name) < SampleId(samples[b].name); });

    BankPair pair;
    PutLittle(pair.payload, payloadStamp ? payloadStamp : stamp, 4);
    std::string entries, names;
    for (const size_t i : order) {
        const BankSample& s = samples[i];
        BankEntryLayout e;
        e.id = SampleId(s.name);
        // Offsets are taken before the bytes are appended. A first sample with an 18-byte header
        // and 100 data bytes gets header offset 4, data offset 22 and total 118; the payload then
        // grows from 122 to 124, where the next header starts. The total leaves out that padding.
        e.headerOffset = uint32_t(pair.payload.size());
        e.dataOffset = e.headerOffset + uint32_t(s.format.size());
        e.totalSize = uint32_t(s.format.size() + s.data.size());
        pair.payload += s.format;
        pair.payload += s.data;
        while (pair.payload.size() % 4)
            pair.payload.push_back('\0');
        PutLittle(entries, e.id, 4);
        PutLittle(entries, e.headerOffset, 4);
        PutLittle(entries, e.dataOffset, 4);
        PutLittle(entries, e.totalSize, 4);
        PutLittle(entries, 0, 4);
        PutLittle(entries, FloatBits(s.seconds), 4);
        PutLittle(entries, 0, 4);
        pair.entries.push_back(e);
    }
    // Names follow the caller's order, not the ids, so name i need not belong to entry i.
    for (const BankSample& s : samples) {
        PutLittle(names, uint32_t(s.name.size()), 4);
        names += s.name;
    }
    PutLittle(pair.directory, stamp, 4);
    PutLittle(pair.directory, version, 4);
    PutLittle(pair.directory, uint32_t(samples.size()), 4);
    PutLittle(pair.directory, uint32_t(names.size()), 4);
    pair.directory += entries;
    pair.directory += names;
    return pair;
}

// Stops at the end of the string and never lengthens it: at two bytes before the end, only two
// bytes change.
void PutLittle32(std::string& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

bool WriteBankFiles(const std::string& folder, const std::string& stem, const BankPair& pair)
{
    // A failure here is not reported by itself; it shows when the file cannot be opened.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& [ending, bytes] : {std::pair<const char*, const std::string*>{".pcd", &pair.directory},
                                        std::pair<const char*, const std::string*>{".pcp", &pair.payload}}) {
        std::FILE* file = std::fopen((folder + "/" + stem + ending).c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
        // Closing comes first so that the file is closed even after a short write, and because
        // buffered bytes may fail only then.
        if (std::fclose(file) != 0 || !written)
            return false;
    }
    return true;
}

} // namespace AudioWrite
