/*
 * Drives the AudioConverter calls with small in-memory streams and compares the 16-bit samples
 * that come out. Most tests build packets byte by byte and pass them to Convert, which creates a
 * converter, feeds it through an input callback and returns the samples. ADPCM is checked against
 * a block worked out by hand, against an encoder that mirrors the decoder's state, and at its
 * error and saturation edges. The PCM tests cover dropped channels and input that runs out, and
 * the last test covers formats refused at creation.
 */
#include "AudioToolbox/AudioConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The fields go by position. PCM has one frame per packet, so packet and frame have the same size:
// 4 bytes for stereo.
AudioStreamBasicDescription Pcm16(UInt32 channels, double rate = 22050)
{
    return {rate, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2 * channels, 1, 2 * channels, channels, 16, 0};
}

// One packet is one whole block; bytes per frame and bits per channel are 0 because the format is
// compressed.
AudioStreamBasicDescription MsAdpcm(UInt32 channels, UInt32 blockAlign, UInt32 framesPerBlock, double rate = 22050)
{
    return {rate, kMicrosoftADPCMFormat, 0, blockAlign, framesPerBlock, 0, channels, 0, 0};
}

// Points at the caller's bytes without owning them, so they must outlive the conversion.
struct Input {
    const std::vector<uint8_t>* bytes;
    UInt32 bytesPerPacket;
    UInt32 nextPacket = 0;
};

OSStatus HandOutPackets(AudioConverterRef, UInt32* packets, AudioBufferList* data, AudioStreamPacketDescription**, void* user)
{
    auto* in = static_cast<Input*>(user);
    // Rounds down, so a partial packet at the end is not handed out.
    const UInt32 total = UInt32(in->bytes->size() / in->bytesPerPacket);
    // Once the input is used up this is 0, and the callback still returns 0: no packets without an
    // error means the end of the input.
    const UInt32 count = std::min(*packets, total - in->nextPacket);
    data->mBuffers[0].mData = const_cast<uint8_t*>(in->bytes->data()) + size_t(in->nextPacket) * in->bytesPerPacket;
    data->mBuffers[0].mDataByteSize = count * in->bytesPerPacket;
    in->nextPacket += count;
    *packets = count;
    return 0;
}

// Converts everything and returns the samples, or the error in *status.
std::vector<int16_t> Convert(const AudioStreamBasicDescription& source, const AudioStreamBasicDescription& destination,
                             const std::vector<uint8_t>& bytes, UInt32 outputFrames, OSStatus* status)
{
    AudioConverterRef converter = nullptr;
    *status = AudioConverterNew(&source, &destination, &converter);
    if (*status != 0)
        return {};
    std::vector<int16_t> out(size_t(outputFrames) * destination.mChannelsPerFrame);
    Input input{&bytes, source.mBytesPerPacket};
    // The buffer size is in bytes, two per sample.
    AudioBufferList list{1, {{destination.mChannelsPerFrame, UInt32(out.size() * 2), out.data()}}};
    // Holds the frames wanted going in and the frames produced coming out.
    UInt32 frames = outputFrames;
    *status = AudioConverterFillComplexBuffer(converter, HandOutPackets, &input, &frames, &list, nullptr);
    AudioConverterDispose(converter);
    // Cut to what was produced, so that a short conversion shows in the size of the result.
    out.resize(size_t(frames) * destination.mChannelsPerFrame);
    return out;
}

// Low byte first; negative values come out in two's complement, -1 as FF FF.
void Put16(std::vector<uint8_t>& b, int v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

TEST(MsAdpcmConversion, DecodesAHandComputedMonoBlock)
{
    // Predictor 0 (256, 0), delta 16, sample1 100, sample2 50; codes 1, -8, 7, 0.
    std::vector<uint8_t> block = {0};
    Put16(block, 16);
    Put16(block, 100);
    // The older sample comes second in the header but first in the output, hence 50, 100 in the
    // expected result.
    Put16(block, 50);
    // The high half of each byte is the earlier code: 0x18 is 1 and then 8, which as a signed
    // four-bit value is -8.
    block.push_back(0x18);
    block.push_back(0x70);
    OSStatus status = 0;
    // The block is 9 bytes, a 7-byte header and two bytes of codes; its 6 frames are the two
    // header samples and four codes.
    const auto pcm = Convert(MsAdpcm(1, 9, 6), Pcm16(1), block, 6, &status);
    ASSERT_EQ(0, status);
    // 100+16=116 (delta stays 16); 116-8*16=-12 (delta 48); -12+7*48=324 (delta 115); 324+0.
    EXPECT_EQ((std::vector<int16_t>{50, 100, 116, -12, 324, 324}), pcm);
}

// A small encoder of our own: it tracks the decoder's state, so the samples
// it reconstructs are exactly what a correct decoder must give back.
struct TestEncoder {
    // Indexed by the raw four bits, so code -8 uses entry 8: a delta of 16 becomes (768 * 16) >> 8
    // = 48.
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    // Weights of the last two samples in 1/256ths; one index picks the pair from both tables.
    static constexpr int kC1[7] = {256, 512, 0, 192, 240, 460, 392};
    static constexpr int kC2[7] = {0, -256, 0, 64, 0, -208, -232};

    // Encodes frames [first, first + count) of interleaved input into one block.
    static void EncodeBlock(const std::vector<int16_t>& in, size_t first, size_t count, int channels, int predictor,
                            std::vector<uint8_t>& block, std::vector<int16_t>& reference)
    {
        // s1 is the newer sample and s2 the older. Both come straight from the input, so a block
        // needs at least two frames.
        int delta[2] = {16, 16}, s1[2], s2[2];
        for (int c = 0; c < channels; ++c) {
            s2[c] = in[first * channels + c];
            s1[c] = in[(first + 1) * channels + c];
        }
        for (int c = 0; c < channels; ++c) block.push_back(uint8_t(predictor));
        for (int c = 0; c < channels; ++c) Put16(block, delta[c]);
        for (int c = 0; c < channels; ++c) Put16(block, s1[c]);
        for (int c = 0; c < channels; ++c) Put16(block, s2[c]);
        // The reference is in playing order, older sample first, the reverse of the header.
        for (int c = 0; c < channels; ++c) reference.push_back(int16_t(s2[c]));
        for (int c = 0; c < channels; ++c) reference.push_back(int16_t(s1[c]));
        std::vector<int> codes;
        for (size_t f = first + 2; f < first + count; ++f)
            for (int c = 0; c < channels; ++c) {
                // Example: pair 1 (512, -256) continues a straight line, so 100 after 50 predicts
                // (51200 - 12800) >> 8 = 150.
                const int predicted = (s1[c] * kC1[predictor] + s2[c] * kC2[predictor]) >> 8;
                // The rounded error in steps of delta, held to what four signed bits can carry.
                const int code = std::clamp(int(std::lround(double(in[f * channels + c] - predicted) / delta[c])), -8, 7);
                const int sample = std::clamp(predicted + code * delta[c], -32768, 32767);
                s2[c] = s1[c];
                // Carries on from the reconstructed sample and not the input, since a decoder
                // knows nothing else; otherwise the two would drift apart.
                s1[c] = sample;
                // The floor keeps the step from shrinking away: (230 * 16) >> 8 is 14 and becomes
                // 16.
                delta[c] = std::max(16, (kAdapt[code & 15] * delta[c]) >> 8);
                reference.push_back(int16_t(sample));
                codes.push_back(code & 15);
            }
        // Reads codes in pairs, so their number must be even, which two channels guarantee. In
        // stereo the left code takes the high half.
        for (size_t i = 0; i < codes.size(); i += 2)
            block.push_back(uint8_t((codes[i] << 4) | codes[i + 1]));
    }
};

TEST(MsAdpcmConversion, StereoFixtureDecodesToItsReferencePcm)
{
    constexpr int kChannels = 2;
    constexpr UInt32 kBlockAlign = 512;
    // 512 bytes less a 14-byte header leave 498 bytes, or 996 codes: 498 frames, plus the two in
    // the header.
    const UInt32 framesPerBlock = (kBlockAlign - 7 * kChannels) * 2 / kChannels + 2; // 500
    const size_t blocks = 7; // one per coefficient pair
    std::vector<int16_t> original(framesPerBlock * blocks * kChannels);
    for (size_t f = 0; f < framesPerBlock * blocks; ++f) {
        original[f * 2] = int16_t(12000 * std::sin(f * 0.05));
        original[f * 2 + 1] = int16_t(9000 * std::sin(f * 0.021 + 1.0));
    }
    std::vector<uint8_t> bytes;
    std::vector<int16_t> reference;
    // The block number doubles as the coefficient index, so each of the seven pairs is used once.
    for (size_t b = 0; b < blocks; ++b)
        TestEncoder::EncodeBlock(original, b * framesPerBlock, framesPerBlock, kChannels, int(b), bytes, reference);
    ASSERT_EQ(blocks * kBlockAlign, bytes.size());

    OSStatus status = 0;
    const auto pcm = Convert(MsAdpcm(2, kBlockAlign, framesPerBlock), Pcm16(2), bytes, framesPerBlock * blocks, &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(reference, pcm);
    // The fixture is a fair copy of the signal, not noise that happens to agree.
    double error = 0;
    // Looks at the first block alone, 500 frames of two channels, which uses coefficient pair 0.
    for (size_t i = 0; i < 2 * framesPerBlock; ++i)
        error = std::max(error, std::abs(double(pcm[i]) - original[i]));
    EXPECT_LT(error, 2000.0);
}

TEST(MsAdpcmConversion, BadCoefficientIndexStopsWithAnError)
{
    // There are seven pairs, 0 to 6, so 7 is the first index out of range. The rest of the block
    // is well formed, which leaves the index as the one reason to fail.
    std::vector<uint8_t> block = {7};
    Put16(block, 16);
    Put16(block, 0);
    Put16(block, 0);
    block.push_back(0);
    OSStatus status = 0;
    Convert(MsAdpcm(1, 8, 4), Pcm16(1), block, 4, &status);
    EXPECT_NE(0, status);
}

TEST(MsAdpcmConversion, LongRunOfLargeCodesSaturatesInsteadOfWrapping)
{
    // Predictor 2 (0, 0) and every code -8, whose step grows threefold: the
    // output must sit at the negative limit rather than jump back once the
    // step outgrows an int.
    std::vector<uint8_t> block = {2};
    Put16(block, 32767);
    Put16(block, 0);
    Put16(block, 0);
    // Each 0x88 byte is two codes of -8, so 64 bytes give 128 samples after the two in the header.
    block.insert(block.end(), 64, 0x88);
    const UInt32 frames = UInt32(2 + 2 * 64);
    OSStatus status = 0;
    const auto pcm = Convert(MsAdpcm(1, UInt32(block.size()), frames), Pcm16(1), block, frames, &status);
    ASSERT_EQ(0, status);
    ASSERT_EQ(frames, pcm.size());
    // Starts past the two header samples, which are 0. The first code already gives -8 * 32767 =
    // -262136, far below the limit.
    for (size_t i = 2; i < pcm.size(); ++i)
        ASSERT_EQ(-32768, pcm[i]) << "sample " << i;
}

TEST(PcmConversion, SixChannelsKeepTheFrontPairAsStereo)
{
    // Each sample is frame * 100 + channel, so the expected values show which channels were kept.
    std::vector<uint8_t> bytes;
    for (int frame = 0; frame < 4; ++frame)
        for (int c = 0; c < 6; ++c)
            Put16(bytes, frame * 100 + c);
    OSStatus status = 0;
    const auto pcm = Convert(Pcm16(6), Pcm16(2), bytes, 4, &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ((std::vector<int16_t>{0, 1, 100, 101, 200, 201, 300, 301}), pcm);
}

TEST(PcmConversion, OutputStopsShortWhenTheInputEnds)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3 * 4; ++i)
        Put16(bytes, -i);
    OSStatus status = 0;
    // Asks for 10 frames when the input holds 3. The result must be those 3 frames and no error,
    // without silence filling the rest.
    const auto pcm = Convert(Pcm16(4), Pcm16(2), bytes, 10, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ((std::vector<int16_t>{0, -1, -4, -5, -8, -9}), pcm);
}

// Each pair breaks one condition: a change of rate, more channels out than in, 8-bit samples, and
// a block too small for its header. A null format is a parameter error instead.
TEST(ConverterCreation, RefusesWhatItCannotConvert)
{
    AudioConverterRef converter = nullptr;
    const auto stereo = Pcm16(2);
    const auto mono = Pcm16(1);
    const auto otherRate = Pcm16(2, 44100);
    auto eightBit = Pcm16(1);
    eightBit.mBitsPerChannel = 8;
    eightBit.mBytesPerFrame = eightBit.mBytesPerPacket = 1;
    // A stereo header takes 14 bytes, more than this 10-byte block.
    const auto adpcmTooSmall = MsAdpcm(2, 10, 2);
    EXPECT_EQ(kAudioConverterErr_FormatNotSupported, AudioConverterNew(&stereo, &otherRate, &converter));
    EXPECT_EQ(kAudioConverterErr_FormatNotSupported, AudioConverterNew(&mono, &stereo, &converter));
    EXPECT_EQ(kAudioConverterErr_FormatNotSupported, AudioConverterNew(&eightBit, &mono, &converter));
    EXPECT_EQ(kAudioConverterErr_FormatNotSupported, AudioConverterNew(&adpcmTooSmall, &stereo, &converter));
    EXPECT_EQ(kAudio_ParamError, AudioConverterNew(nullptr, &stereo, &converter));
}

} // namespace
