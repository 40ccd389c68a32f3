// AudioToolbox's audio converter: Microsoft ADPCM and 16-bit PCM to 16-bit
// PCM with the same or fewer channels, at one sample rate (our own decoder).
#pragma once

#include "CoreServices/MacTypes.h"

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

struct AudioStreamPacketDescription {
    SInt64 mStartOffset;
    UInt32 mVariableFramesInPacket;
    UInt32 mDataByteSize;
};

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

constexpr UInt32 AudioFourCC(char a, char b, char c, char d)
{
    return (UInt32(uint8_t(a)) << 24) | (UInt32(uint8_t(b)) << 16) | (UInt32(uint8_t(c)) << 8) | UInt32(uint8_t(d));
}

enum : UInt32 {
    kAudioFormatLinearPCM = AudioFourCC('l', 'p', 'c', 'm'),
    kMicrosoftADPCMFormat = AudioFourCC('m', 's', 0, 2),
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
};

enum : OSStatus {
    kAudioConverterErr_FormatNotSupported = int32_t(AudioFourCC('f', 'm', 't', '?')),
    kAudioConverterErr_InvalidInputSize = int32_t(AudioFourCC('i', 'n', 's', 'z')),
    kAudioConverterErr_InvalidOutputSize = int32_t(AudioFourCC('i', 'n', 'o', 's')),
    kAudioConverterErr_BadPropertySizeError = int32_t(AudioFourCC('!', 's', 'i', 'z')),
    kAudio_ParamError = -50,
};

typedef struct OpaqueAudioConverter* AudioConverterRef;

// Hands the converter up to *ioNumberDataPackets input packets in ioData's
// first buffer and sets *ioNumberDataPackets to the count given (0 = no more).
typedef OSStatus (*AudioConverterComplexInputDataProc)(AudioConverterRef converter, UInt32* ioNumberDataPackets,
                                                       AudioBufferList* ioData,
                                                       AudioStreamPacketDescription** outDataPacketDescription,
                                                       void* userData);

// Supported: source Microsoft ADPCM (1 or 2 channels, the seven standard
// coefficient pairs) or packed signed 16-bit little-endian PCM; destination
// packed signed 16-bit PCM at the source rate with at most the source's
// channels. Dropping channels keeps the first ones (front left and right of
// the WAVE channel order).
OSStatus AudioConverterNew(const AudioStreamBasicDescription* source, const AudioStreamBasicDescription* destination,
                           AudioConverterRef* outConverter);
OSStatus AudioConverterDispose(AudioConverterRef converter);
// Fills up to *ioOutputDataPacketSize frames; on return it holds the count
// written. An error from the input procedure or from a bad packet is returned
// with the frames converted before it counted.
OSStatus AudioConverterFillComplexBuffer(AudioConverterRef converter, AudioConverterComplexInputDataProc inputProc,
                                         void* userData, UInt32* ioOutputDataPacketSize, AudioBufferList* outOutputData,
                                         AudioStreamPacketDescription* outPacketDescription);
