// Over our own Microsoft ADPCM decoder and plain sample copies: AudioToolbox's
// audio converter (AudioConverter.h).
#include "AudioToolbox/AudioConverter.h"

#include "MsAdpcmDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Converts 16-bit PCM or Microsoft ADPCM into 16-bit PCM at the same sample rate, pulling source
// packets from a callback as output is needed. AudioConverterNew admits only the formats the other
// code can handle, so the later steps divide and index by the stored format without checking it
// again. Each refill decodes whole packets into the pending samples, and the fill loop copies from
// there. Frames that do not fit the caller's buffer stay pending for the next call, so one
// converter serves one continuous stream.
struct OpaqueAudioConverter {
    AudioStreamBasicDescription source{};
    AudioStreamBasicDescription destination{};
    bool adpcm = false;
    std::vector<int16_t> pending; // decoded source frames not yet handed out
    size_t pendingFrame = 0;
};

namespace {

bool IsPcm16(const AudioStreamBasicDescription& d)
{
    const UInt32 required = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    // The size fields must agree with each other, because later code steps through buffers by
    // them: stereo needs 4 bytes per frame and 4 per packet.
    return d.mFormatID == kAudioFormatLinearPCM && (d.mFormatFlags & required) == required &&
           !(d.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) && d.mBitsPerChannel == 16 &&
           d.mChannelsPerFrame > 0 && d.mFramesPerPacket == 1 && d.mBytesPerFrame == 2 * d.mChannelsPerFrame &&
           d.mBytesPerPacket == d.mBytesPerFrame;
}

bool IsMsAdpcm(const AudioStreamBasicDescription& d)
{
    // The declared frame count may not exceed what a block of this size holds, so the resize after
    // decoding only ever trims.
    return d.mFormatID == kMicrosoftADPCMFormat && (d.mChannelsPerFrame == 1 || d.mChannelsPerFrame == 2) &&
           d.mFramesPerPacket > 0 && d.mFramesPerPacket <= MacStandIn::MsAdpcmFramesPerBlock(d.mBytesPerPacket, d.mChannelsPerFrame);
}

// Decodes the packets the input procedure handed over into pending frames.
OSStatus TakeInput(OpaqueAudioConverter* c, const AudioBufferList& input, UInt32 packets)
{
    const AudioStreamBasicDescription& s = c->source;
    if (input.mNumberBuffers < 1 || (packets > 0 && !input.mBuffers[0].mData))
        return kAudioConverterErr_InvalidInputSize;
    const auto* bytes = static_cast<const uint8_t*>(input.mBuffers[0].mData);
    // The product is taken in 64 bits, so a huge packet count cannot wrap round and pass the size
    // check.
    if (uint64_t(packets) * s.mBytesPerPacket > input.mBuffers[0].mDataByteSize)
        return kAudioConverterErr_InvalidInputSize;
    // pendingFrame counts frames while the vector holds single samples, hence the multiplication
    // by the channel count. Used frames are dropped only here, at a refill, not after each copy.
    c->pending.erase(c->pending.begin(), c->pending.begin() + c->pendingFrame * s.mChannelsPerFrame);
    c->pendingFrame = 0;
    if (!c->adpcm) {
        const size_t samples = size_t(packets) * s.mChannelsPerFrame;
        const size_t old = c->pending.size();
        c->pending.resize(old + samples);
        // Samples are put together byte by byte as little-endian, so the input needs no alignment:
        // bytes 0x34 0x12 become 0x1234.
        for (size_t i = 0; i < samples; ++i)
            c->pending[old + i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        return 0;
    }
    for (UInt32 p = 0; p < packets; ++p) {
        const size_t old = c->pending.size();
        if (!MacStandIn::DecodeMsAdpcmBlock(bytes + size_t(p) * s.mBytesPerPacket, s.mBytesPerPacket, s.mChannelsPerFrame, c->pending))
            return kAudioConverterErr_InvalidInputSize;
        // A block may declare fewer frames than its bytes could hold.
        c->pending.resize(old + size_t(s.mFramesPerPacket) * s.mChannelsPerFrame);
    }
    return 0;
}

} // namespace

OSStatus AudioConverterNew(const AudioStreamBasicDescription* source, const AudioStreamBasicDescription* destination,
                           AudioConverterRef* outConverter)
{
    if (!source || !destination || !outConverter)
        return kAudio_ParamError;
    const bool adpcm = IsMsAdpcm(*source);
    // There is no resampling and no upmixing: rates must be equal, and the destination may have
    // fewer channels than the source but not more.
    if ((!adpcm && !IsPcm16(*source)) || !IsPcm16(*destination) || source->mSampleRate != destination->mSampleRate ||
        destination->mChannelsPerFrame > source->mChannelsPerFrame)
        return kAudioConverterErr_FormatNotSupported;
    auto* converter = new (std::nothrow) OpaqueAudioConverter;
    if (!converter)
        return kAudio_ParamError;
    converter->source = *source;
    converter->destination = *destination;
    converter->adpcm = adpcm;
    *outConverter = converter;
    return 0;
}

OSStatus AudioConverterDispose(AudioConverterRef converter)
{
    if (!converter)
        return kAudio_ParamError;
    delete converter;
    return 0;
}

OSStatus AudioConverterFillComplexBuffer(AudioConverterRef converter, AudioConverterComplexInputDataProc inputProc,
                                         void* userData, UInt32* ioOutputDataPacketSize, AudioBufferList* outOutputData,
                                         AudioStreamPacketDescription*)
{
    if (!converter || !inputProc || !ioOutputDataPacketSize || !outOutputData || outOutputData->mNumberBuffers < 1 ||
        !outOutputData->mBuffers[0].mData)
        return kAudio_ParamError;
    const UInt32 sourceChannels = converter->source.mChannelsPerFrame;
    const UInt32 destinationChannels = converter->destination.mChannelsPerFrame;
    // On entry mDataByteSize is the room in the buffer, and the smaller of the two limits wins. It
    // is overwritten with the bytes produced, so a caller reusing the list must set it again
    // before the next call.
    const UInt32 capacity = std::min(*ioOutputDataPacketSize, outOutputData->mBuffers[0].mDataByteSize / converter->destination.mBytesPerFrame);
    auto* out = static_cast<int16_t*>(outOutputData->mBuffers[0].mData);
    UInt32 written = 0;
    OSStatus status = 0;
    while (written < capacity) {
        size_t available = converter->pending.size() / sourceChannels - converter->pendingFrame;
        if (available == 0) {
            const UInt32 framesPerPacket = converter->source.mFramesPerPacket;
            // Rounds up to whole packets: 1000 missing frames at 512 per packet ask for (1000 +
            // 511) / 512 = 2 packets, and the 24 surplus frames stay pending.
            UInt32 packets = (capacity - written + framesPerPacket - 1) / framesPerPacket;
            AudioBufferList input{};
            input.mNumberBuffers = 1;
            input.mBuffers[0].mNumberChannels = sourceChannels;
            AudioStreamPacketDescription* descriptions = nullptr;
            status = inputProc(converter, &packets, &input, &descriptions, userData);
            if (status == 0)
                status = TakeInput(converter, input, packets);
            // Zero packets with a zero status means the input has ended for now. On an error too,
            // the frames already written are still reported, together with the status.
            if (status != 0 || packets == 0)
                break;
            available = converter->pending.size() / sourceChannels - converter->pendingFrame;
        }
        const size_t frames = std::min<size_t>(available, capacity - written);
        const int16_t* from = converter->pending.data() + converter->pendingFrame * sourceChannels;
        // Copies the first destinationChannels samples of each frame, so stereo to mono keeps the
        // first channel and drops the second; nothing is mixed.
        for (size_t f = 0; f < frames; ++f)
            std::memcpy(out + (written + f) * destinationChannels, from + f * sourceChannels, destinationChannels * sizeof(int16_t));
        converter->pendingFrame += frames;
        written += UInt32(frames);
    }
    *ioOutputDataPacketSize = written;
    outOutputData->mBuffers[0].mDataByteSize = written * converter->destination.mBytesPerFrame;
    return status;
}
