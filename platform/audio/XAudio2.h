// The XAudio2 interface the game's sound system is written against: wave
// formats, the engine, voices and their callbacks, in published slot order.
#pragma once

#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

// Declares the types and abstract interfaces through which the game and the audio layer talk.
// XAudio2Create hands out an IXAudio2, which makes source, submix and mastering voices; a source
// voice takes XAUDIO2_BUFFER entries and reports back through IXAudio2VoiceCallback. The engine
// and the effects are counted through IUnknown, while voices are not and end with DestroyVoice.
// Struct layouts and the order of virtual methods are part of the interface, so neither can be
// rearranged freely.
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef float FLOAT32;

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_ADPCM 2
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
// Packed to 18 bytes, the size it has in wave files; natural alignment would pad it to 20. For
// PCM, nBlockAlign is channels times bytes per sample and nAvgBytesPerSec is that times the rate:
// 16-bit stereo at 44100 gives 4 and 176400. cbSize counts the bytes that follow this struct in a
// longer format.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct ADPCMCOEFSET {
    int16_t iCoef1;
    int16_t iCoef2;
};

// The extra part holds two WORDs and seven coefficient pairs, 4 + 28 = 32 bytes, which is what
// cbSize says for this format. wSamplesPerBlock is per channel: a mono block of 70 bytes has a
// 7-byte header that already holds two samples, and 63 bytes with two samples each, so 128.
struct ADPCMWAVEFORMAT {
    WAVEFORMATEX wfx;
    WORD wSamplesPerBlock;
    WORD wNumCoef;
    ADPCMCOEFSET aCoef[7];
};

// Extends WAVEFORMATEX by 2 + 4 + 16 = 22 bytes, the cbSize to expect with WAVE_FORMAT_EXTENSIBLE.
// Check the tag and cbSize before casting a WAVEFORMATEX pointer to this type, since a plain
// format ends after 18 bytes.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    // One WORD read according to the format: valid bits for PCM, samples per block for compressed
    // data.
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

// The top bit is set in these codes, so as an HRESULT they are negative and FAILED catches them.
#define XAUDIO2_E_INVALID_CALL (static_cast<HRESULT>(0x88960001u))
#define XAUDIO2_E_XMA_DECODER_ERROR (static_cast<HRESULT>(0x88960002u))
#define XAUDIO2_E_XAPO_CREATION_FAILED (static_cast<HRESULT>(0x88960003u))
#define XAUDIO2_E_DEVICE_INVALIDATED (static_cast<HRESULT>(0x88960004u))

#define XAUDIO2_DEBUG_ENGINE 0x0001u
#define XAUDIO2_VOICE_NOPITCH 0x0002u
#define XAUDIO2_VOICE_NOSRC 0x0004u
#define XAUDIO2_VOICE_USEFILTER 0x0008u
// Belongs in XAUDIO2_BUFFER::Flags, unlike the voice creation flags above it.
#define XAUDIO2_END_OF_STREAM 0x0040u
// A value for LoopCount; finite counts therefore end at 254.
#define XAUDIO2_LOOP_INFINITE 255u
#define XAUDIO2_COMMIT_NOW 0u
#define XAUDIO2_COMMIT_ALL 0u
#define XAUDIO2_DEFAULT_CHANNELS 0u
#define XAUDIO2_DEFAULT_SAMPLERATE 0u
#define XAUDIO2_DEFAULT_FREQ_RATIO 2.0f
// The two limits mirror each other: a ratio of 2 is one octave up, so 1024 is ten octaves up and
// 1/1024 ten down.
#define XAUDIO2_MIN_FREQ_RATIO (1.0f / 1024.0f)
#define XAUDIO2_MAX_FREQ_RATIO 1024.0f

typedef UINT32 XAUDIO2_PROCESSOR;
#define XAUDIO2_DEFAULT_PROCESSOR 0x00000001u

// The roles are bits that can be combined; GlobalDefaultDevice is 1 + 2 + 4 + 8 = 15.
enum XAUDIO2_DEVICE_ROLE : UINT32 {
    NotDefaultDevice = 0x0,
    DefaultConsoleDevice = 0x1,
    DefaultMultimediaDevice = 0x2,
    DefaultCommunicationsDevice = 0x4,
    DefaultGameDevice = 0x8,
    GlobalDefaultDevice = 0xF,
    InvalidDeviceRole = ~0u,
};

// The 256 characters include the terminating zero, so the longest name has 255.
struct XAUDIO2_DEVICE_DETAILS {
    WCHAR DeviceID[256];
    WCHAR DisplayName[256];
    XAUDIO2_DEVICE_ROLE Role;
    WAVEFORMATEXTENSIBLE OutputFormat;
};

struct XAUDIO2_VOICE_DETAILS {
    UINT32 CreationFlags;
    UINT32 InputChannels;
    UINT32 InputSampleRate;
};

struct IXAudio2Voice;

struct XAUDIO2_SEND_DESCRIPTOR {
    UINT32 Flags;
    IXAudio2Voice* pOutputVoice;
};

// SendCount is the number of entries behind pSends; the array carries no end mark of its own.
struct XAUDIO2_VOICE_SENDS {
    UINT32 SendCount;
    XAUDIO2_SEND_DESCRIPTOR* pSends;
};

// pEffect is a bare IUnknown, so the processing and parameter interfaces have to be asked for
// through QueryInterface.
struct XAUDIO2_EFFECT_DESCRIPTOR {
    IUnknown* pEffect;
    BOOL InitialState;
    UINT32 OutputChannels;
};

struct XAUDIO2_EFFECT_CHAIN {
    UINT32 EffectCount;
    XAUDIO2_EFFECT_DESCRIPTOR* pEffectDescriptors;
};

enum XAUDIO2_FILTER_TYPE : UINT32 { LowPassFilter = 0, BandPassFilter = 1, HighPassFilter = 2, NotchFilter = 3 };

// Frequency isn't in Hz but is 2 * sin(pi * cutoff / sample rate): 8000 Hz at 48000 gives 2 *
// sin(30 degrees) = 1. OneOverQ is the reciprocal of Q, so a smaller value means a sharper
// resonance.
struct XAUDIO2_FILTER_PARAMETERS {
    XAUDIO2_FILTER_TYPE Type;
    float Frequency;
    float OneOverQ;
};

// AudioBytes counts bytes while the play and loop fields count sample frames. One second of 16-bit
// stereo at 44100 has 176400 bytes but a PlayLength of 44100. pContext is the caller's own value,
// by which a callback can tell the buffers apart.
struct XAUDIO2_BUFFER {
    UINT32 Flags;
    UINT32 AudioBytes;
    const BYTE* pAudioData;
    UINT32 PlayBegin;
    UINT32 PlayLength;
    UINT32 LoopBegin;
    UINT32 LoopLength;
    UINT32 LoopCount;
    void* pContext;
};

// Running totals, not single sizes: three packets that decode to 4096 bytes each give 4096, 8192,
// 12288, so the last entry is the whole decoded size.
struct XAUDIO2_BUFFER_WMA {
    const UINT32* pDecodedPacketCumulativeBytes;
    UINT32 PacketCount;
};

// SamplesPlayed has 64 bits because a 32-bit count at 44100 Hz would wrap after about 27 hours.
struct XAUDIO2_VOICE_STATE {
    void* pCurrentBufferContext;
    UINT32 BuffersQueued;
    UINT64 SamplesPlayed;
};

struct XAUDIO2_PERFORMANCE_DATA {
    UINT64 AudioCyclesSinceLastQuery;
    UINT64 TotalCyclesSinceLastQuery;
    UINT32 MinimumCyclesPerQuantum;
    UINT32 MaximumCyclesPerQuantum;
    UINT32 MemoryUsageInBytes;
    UINT32 CurrentLatencyInSamples;
    UINT32 GlitchesSinceEngineStarted;
    UINT32 ActiveSourceVoiceCount;
    UINT32 TotalSourceVoiceCount;
    UINT32 ActiveSubmixVoiceCount;
    UINT32 ActiveResamplerCount;
    UINT32 ActiveMatrixMixCount;
    UINT32 ActiveXmaSourceVoices;
    UINT32 ActiveXmaStreams;
};

struct XAUDIO2_DEBUG_CONFIGURATION {
    UINT32 TraceMask;
    UINT32 BreakMask;
    BOOL LogThreadID;
    BOOL LogFileline;
    BOOL LogFunctionName;
    BOOL LogTiming;
};

// IXAudio2_Mac::RegisterForCallbacks accepts such an object without keeping it, so no work may
// depend on these calls.
struct IXAudio2EngineCallback {
    virtual void OnProcessingPassStart() = 0;
    virtual void OnProcessingPassEnd() = 0;
    virtual void OnCriticalError(HRESULT error) = 0;

protected:
    ~IXAudio2EngineCallback() = default;
};

// Of these the layer calls only OnBufferEnd.
struct IXAudio2VoiceCallback {
    virtual void OnVoiceProcessingPassStart(UINT32 bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* bufferContext) = 0;
    // The point where a streaming caller learns that a buffer is done; the other methods are pure
    // virtual, so an implementation still has to define them.
    virtual void OnBufferEnd(void* bufferContext) = 0;
    virtual void OnLoopEnd(void* bufferContext) = 0;
    virtual void OnVoiceError(void* bufferContext, HRESULT error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

// The common base of the three voice kinds. Methods added by a derived interface come after these
// slots, so a change here moves those of IXAudio2SourceVoice as well.
struct IXAudio2Voice {
    virtual void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) = 0;
    virtual HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* sendList) = 0;
    virtual HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain) = 0;
    virtual HRESULT EnableEffect(UINT32 effectIndex, UINT32 operationSet) = 0;
    virtual HRESULT DisableEffect(UINT32 effectIndex, UINT32 operationSet) = 0;
    virtual void GetEffectState(UINT32 effectIndex, BOOL* enabled) = 0;
    // The block is untyped: effect and caller have to agree on its struct, and the byte size is
    // the one thing that can be checked.
    virtual HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize, UINT32 operationSet) = 0;
    virtual HRESULT GetEffectParameters(UINT32 effectIndex, void* parameters, UINT32 parametersByteSize) = 0;
    virtual HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet) = 0;
    virtual void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* parameters) = 0;
    virtual HRESULT SetOutputFilterParameters(IXAudio2Voice* destination, const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet) = 0;
    virtual void GetOutputFilterParameters(IXAudio2Voice* destination, XAUDIO2_FILTER_PARAMETERS* parameters) = 0;
    virtual HRESULT SetVolume(float volume, UINT32 operationSet) = 0;
    virtual void GetVolume(float* volume) = 0;
    virtual HRESULT SetChannelVolumes(UINT32 channels, const float* volumes, UINT32 operationSet) = 0;
    virtual void GetChannelVolumes(UINT32 channels, float* volumes) = 0;
    // The level from source channel s to destination channel d is at levelMatrix[sourceChannels *
    // d + s]; from stereo to stereo, index 2 is left into right. The array needs sourceChannels *
    // destinationChannels entries.
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                                    const float* levelMatrix, UINT32 operationSet) = 0;
    virtual void GetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels, float* levelMatrix) = 0;
    // There is no reference count, so the pointer is dead after this call, even for others who
    // still hold it.
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

struct IXAudio2SourceVoice : IXAudio2Voice {
    virtual HRESULT Start(UINT32 flags, UINT32 operationSet) = 0;
    virtual HRESULT Stop(UINT32 flags, UINT32 operationSet) = 0;
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWma = nullptr) = 0;
    virtual HRESULT FlushSourceBuffers() = 0;
    virtual HRESULT Discontinuity() = 0;
    virtual HRESULT ExitLoop(UINT32 operationSet) = 0;
    virtual void GetState(XAUDIO2_VOICE_STATE* state) = 0;
    virtual HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet) = 0;
    virtual void GetFrequencyRatio(float* ratio) = 0;
    virtual HRESULT SetSourceSampleRate(UINT32 newSourceSampleRate) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

// Adds no methods; being a type of its own, it keeps the compiler from accepting one kind of voice
// for another.
struct IXAudio2SubmixVoice : IXAudio2Voice {
protected:
    ~IXAudio2SubmixVoice() = default;
};

struct IXAudio2MasteringVoice : IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

// Counted through IUnknown, unlike the voices it makes. Initialize has to succeed before voices
// are created, because it opens the device and the context.
struct IXAudio2 : IUnknown {
    virtual HRESULT GetDeviceCount(UINT32* count) = 0;
    virtual HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* details) = 0;
    virtual HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) = 0;
    virtual HRESULT RegisterForCallbacks(IXAudio2EngineCallback* callback) = 0;
    virtual void UnregisterForCallbacks(IXAudio2EngineCallback* callback) = 0;
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                                      float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                                      const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain) = 0;
    virtual HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** submixVoice, UINT32 inputChannels, UINT32 inputSampleRate,
                                      UINT32 flags, UINT32 processingStage, const XAUDIO2_VOICE_SENDS* sendList,
                                      const XAUDIO2_EFFECT_CHAIN* effectChain) = 0;
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels, UINT32 inputSampleRate,
                                         UINT32 flags, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effectChain) = 0;
    virtual HRESULT StartEngine() = 0;
    virtual void StopEngine() = 0;
    virtual HRESULT CommitChanges(UINT32 operationSet) = 0;
    virtual void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* data) = 0;
    virtual void SetDebugConfiguration(const XAUDIO2_DEBUG_CONFIGURATION* configuration, void* reserved) = 0;

protected:
    ~IXAudio2() = default;
};

// The parameter interface of an effect (XAPO).
struct IXAPOParameters : IUnknown {
    virtual void SetParameters(const void* parameters, UINT32 parameterByteSize) = 0;
    virtual void GetParameters(void* parameters, UINT32 parameterByteSize) = 0;

protected:
    ~IXAPOParameters() = default;
};

// The extern matters: a const at namespace scope is otherwise private to its source file, and the
// definitions in XAudio2Engine.cpp would not be found by the linker.
extern const IID IID_IXAudio2;
extern const IID IID_IXAPOParameters;

// Creates the engine through CoCreateInstance and initialises it; a failed
// initialisation releases the engine and returns its error.
HRESULT XAudio2Create(IXAudio2** engine, UINT32 flags = 0, XAUDIO2_PROCESSOR processor = XAUDIO2_DEFAULT_PROCESSOR);

namespace QEL {

// The category of the next voice created (see XAudio2Voice.h); a name it
// does not know gives 0.
void SetNextVoiceName(const char* name);

} // namespace QEL
