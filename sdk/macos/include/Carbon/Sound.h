// The Sound Manager's channel subset over OpenAL Soft: one source per
// channel, sampled sound played from CmpSoundHeader buffers (8-bit offset or
// 16-bit 'twos' data, mono or stereo), levels, a rate multiplier, and
// callback commands that run once every buffer queued before them has been
// taken by the output (the last of them playing), so that what a callback
// queues follows without a gap. Callbacks run on the Sound Manager's own
// service thread.
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

typedef SInt32 Fixed;
typedef UInt32 UnsignedFixed;

struct extended80 {
    UInt16 exp;
    UInt16 man[4];
};

enum {
    notEnoughHardwareErr = -201,
    badChannel = -205,
    badFormat = -206,
};

// Commands (the ones the channels here carry out; others are ignored).
enum : UInt16 {
    nullCmd = 0,
    quietCmd = 3,
    flushCmd = 4,
    callBackCmd = 13,
    volumeCmd = 46,
    bufferCmd = 81,
    rateMultiplierCmd = 86,
};

enum : short { sampledSynth = 5 };

enum : long {
    initMono = 0x0080,
    initStereo = 0x00C0,
    initNoInterp = 0x0004,
};

enum : UInt8 { stdSH = 0x00, extSH = 0xFF, cmpSH = 0xFE };

enum : OSType {
    kSoundNotCompressed = 0x4E4F4E45,   // 'NONE': 8-bit offset binary
    k16BitBigEndianFormat = 0x74776F73, // 'twos': 16-bit two's complement (in this system's byte order)
};

struct SndCommand {
    UInt16 cmd;
    short param1;
    long param2;
};

struct SndChannel;
typedef SndChannel* SndChannelPtr;
typedef void (*SndCallBackProcPtr)(SndChannelPtr chan, SndCommand* cmd);
typedef SndCallBackProcPtr SndCallBackUPP;

struct SndChannel {
    SndChannelPtr nextChan;
    Ptr firstMod;
    SndCallBackUPP callBack;
    long userInfo;
    void* standIn;   // the stand-in's own state of the channel
};

struct CmpSoundHeader {
    Ptr samplePtr;
    unsigned long numChannels;
    UnsignedFixed sampleRate;
    unsigned long loopStart;
    unsigned long loopEnd;
    UInt8 encode;
    UInt8 baseFrequency;
    unsigned long numFrames;
    extended80 AIFFSampleRate;
    Ptr markerChunk;
    OSType format;
    unsigned long futureUse2;
    void* stateVars;
    void* leftOverSamples;
    short compressionID;
    unsigned short packetSize;
    unsigned short snthID;
    unsigned short sampleSize;
    UInt8 sampleArea[1];
};

struct SCStatus {
    UnsignedFixed scStartTime;
    UnsignedFixed scEndTime;
    UnsignedFixed scCurrentTime;
    Boolean scChannelBusy;
    Boolean scChannelDisposed;
    Boolean scChannelPaused;
    Boolean scUnused;
    unsigned long scChannelAttributes;
    long scCPULoad;
};

// A new channel for the sampled synthesizer: *chan null asks the Sound
// Manager to allocate it. notEnoughHardwareErr when no sound device opens.
OSErr SndNewChannel(SndChannelPtr* chan, short synth, long init, SndCallBackUPP userRoutine);
// Stops the channel at once (quietNow true or false: nothing here waits for
// queued sound to finish), waits for a callback of the channel under way on
// the service thread (unless called from it) and frees what it allocated.
OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow);
// Commands take effect in the order they are given, immediate or queued:
// bufferCmd (param2 a CmpSoundHeader*) converts the samples with the levels
// of the moment and queues them on the source; volumeCmd (param2: right
// level in the high 16 bits, left in the low, 256 full) sets the levels for
// the buffers that follow; rateMultiplierCmd (param2 16.16 fixed) sets the
// pitch at once; callBackCmd runs the channel's callback once every buffer
// queued before it has started playing (immediate: on the service thread's
// next pass); flushCmd drops the callbacks still waiting; quietCmd stops the
// source and drops its buffers.
OSErr SndDoImmediate(SndChannelPtr chan, const SndCommand* cmd);
OSErr SndDoCommand(SndChannelPtr chan, const SndCommand* cmd, Boolean noWait);
// theLength must be at least the record's 24 bytes. Busy while buffers are
// queued or playing.
OSErr SndChannelStatus(SndChannelPtr chan, short theLength, SCStatus* theStatus);

namespace MacStandIn {

// The 16-bit stereo frames a buffer command turns the header's samples into,
// with the channel's left and right levels (256 full) applied; false for a
// header the channels do not play (not 8 or 16 bits, not 1 or 2 channels).
bool SoundStereoFrames(const CmpSoundHeader& header, unsigned left, unsigned right, SInt16* out);

} // namespace MacStandIn
