// The XAPO effect interface a voice's effect chain holds: registration
// properties, format checks, the lock for processing and the processing
// pass over interleaved buffers, in published slot order.
#pragma once

#include "platform/audio/XAudio2.h"

#include <cwchar>

// Declares the contract between a voice's effect chain and one effect. The host reads the effect's
// properties, settles the formats, fixes them together with the largest frame count in
// LockForProcess, and then calls Process for each block until UnlockForProcess. Buffers travel as
// untyped pointers, so the formats given at the lock tell both sides how to read them.
#define XAPO_MAX_CHARACTERS 256
#define XAPO_E_FORMAT_UNSUPPORTED (static_cast<HRESULT>(0x88970001u))

#define XAPO_FLAG_CHANNELS_MUST_MATCH 0x00000001u
#define XAPO_FLAG_FRAMERATE_MUST_MATCH 0x00000002u
#define XAPO_FLAG_BITSPERSAMPLE_MUST_MATCH 0x00000004u
#define XAPO_FLAG_BUFFERCOUNT_MUST_MATCH 0x00000008u
#define XAPO_FLAG_INPLACE_SUPPORTED 0x00000010u
#define XAPO_FLAG_INPLACE_REQUIRED 0x00000020u

struct XAPO_REGISTRATION_PROPERTIES {
    CLSID clsid;
    wchar_t FriendlyName[XAPO_MAX_CHARACTERS];
    wchar_t CopyrightInfo[XAPO_MAX_CHARACTERS];
    UINT32 MajorVersion;
    UINT32 MinorVersion;
    UINT32 Flags;
    UINT32 MinInputBufferCount;
    UINT32 MaxInputBufferCount;
    UINT32 MinOutputBufferCount;
    UINT32 MaxOutputBufferCount;
};

// MaxFrameCount is the upper bound for ValidFrameCount in later passes, so an effect can size its
// work memory at the lock.
struct XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS {
    const WAVEFORMATEX* pFormat;
    UINT32 MaxFrameCount;
};

// A silent buffer counts as zeros whatever its memory holds, so the flag has to be looked at
// before the samples.
enum XAPO_BUFFER_FLAGS : UINT32 { XAPO_BUFFER_SILENT = 0, XAPO_BUFFER_VALID = 1 };

struct XAPO_PROCESS_BUFFER_PARAMETERS {
    void* pBuffer;
    XAPO_BUFFER_FLAGS BufferFlags;
    // Counts frames, not samples: 480 stereo frames are 960 interleaved values.
    UINT32 ValidFrameCount;
};

// The order of declaration fixes the virtual slots, so a method added or moved in the middle
// shifts those after it.
struct IXAPO : IUnknown {
    virtual HRESULT GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES** properties) = 0;
    virtual HRESULT IsInputFormatSupported(const WAVEFORMATEX* outputFormat, const WAVEFORMATEX* requestedInputFormat,
                                           WAVEFORMATEX** supportedInputFormat) = 0;
    virtual HRESULT IsOutputFormatSupported(const WAVEFORMATEX* inputFormat, const WAVEFORMATEX* requestedOutputFormat,
                                            WAVEFORMATEX** supportedOutputFormat) = 0;
    virtual HRESULT Initialize(const void* data, UINT32 dataByteSize) = 0;
    virtual void Reset() = 0;
    virtual HRESULT LockForProcess(UINT32 inputCount, const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* inputs,
                                   UINT32 outputCount, const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* outputs) = 0;
    virtual void UnlockForProcess() = 0;
    // The outputs aren't const because the effect also sets the flags and the frame count of what
    // it wrote.
    virtual void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                         XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) = 0;
    virtual UINT32 CalcInputFrames(UINT32 outputFrameCount) = 0;
    virtual UINT32 CalcOutputFrames(UINT32 inputFrameCount) = 0;

protected:
    // Protected and not virtual: an effect can't be deleted through this pointer, its life ends
    // through Release, and no slot is added to the table.
    ~IXAPO() = default;
};

extern const IID IID_IXAPO;
