// Signal sources: what a playable plays, its format, where its bytes are, how
// many there are and how long they last. A wave file is a RIFF wave read from
// a loose file, or a sample held in a resident bank's memory.
#pragma once

#include "platform/audio/MMIO.h"
#include "platform/audio/XAudio2.h"
#include "platform/win32/FileApi.h"

namespace Tonvel {

class SignalSource {
public:
    virtual ~SignalSource() = default;
    virtual DWORD GetSignalSize() = 0;             // bytes of sample data
    virtual DWORD GetSeekTableSize() { return 0; } // 1 marks a stream placeholder
    virtual const WAVEFORMATEX* GetPlatformFormatData() = 0;
    virtual const BYTE* GetSignalData() = 0; // the first data byte
    virtual float GetSignalDuration() = 0;   // seconds
    // Copies sample data into the destination; the three flags are unused by
    // the sources here.
    virtual HRESULT FillBuffer(BYTE* destination, DWORD length, bool first, bool second, bool third) = 0;
};

class CWaveFile : public SignalSource {
public:
    CWaveFile() = default;
    ~CWaveFile() override;
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Reads the RIFF wave at the game path whole: E_INVALIDARG for no path, E_FAIL for
    // a file that cannot be opened or is not a wave with "fmt " and "data" chunks.
    // On success the source is in memory mode and owns its format and data.
    HRESULT OpenFromFile(const char* path);
    // Borrows the data and the format. 0 for mode 1 (reading), E_NOTIMPL for any other.
    HRESULT OpenFromMemory(const BYTE* data, DWORD size, const WAVEFORMATEX* format, DWORD mode);
    void Close();

    DWORD GetSignalSize() override { return mSignalSize; }
    const WAVEFORMATEX* GetPlatformFormatData() override { return mFormat; }
    const BYTE* GetSignalData() override { return mData; }
    // Signal size over the format's average bytes per second; 0 without a format or rate.
    float GetSignalDuration() override;
    // From the start of the data: up to length bytes, then silence to the length
    // (128 for 8-bit samples, else 0). A failed read leaves the destination untouched.
    HRESULT FillBuffer(BYTE* destination, DWORD length, bool, bool, bool) override;

private:
    HRESULT ReadHeader();
    HRESULT ResetFile();
    HRESULT Read(BYTE* destination, DWORD length, DWORD* read);

    WAVEFORMATEX* mFormat = nullptr; // owned when mOwning
    HMMIO mMmio = nullptr;
    MMCKINFO mRiff{};
    MMCKINFO mChunk{}; // the "data" chunk while reading a file
    DWORD mMode = 0;   // 1 reading a file, 0 once loaded
    bool mMemory = false;
    BYTE* mData = nullptr; // owned when mOwning
    const BYTE* mReadAddress = nullptr;
    DWORD mDataSize = 0;
    DWORD mSignalSize = 0;
    bool mOwning = false;
};

// The reader of a streamed bank sample: asynchronous reads of its blocks from
// the bank's payload file, whose handle the bank owns. The blocks are handed to
// the source voice as they are; the voice decodes them.
class ADPCMFile : public SignalSource {
public:
    explicit ADPCMFile(DWORD dataOffset) : mDataOffset(dataOffset) {}

    // Keeps the handle and the completion routine; reads start at the data offset. 0.
    HRESULT Open(HANDLE file, LPOVERLAPPED_COMPLETION_ROUTINE routine, DWORD dataSize);
    void SetFormat(const WAVEFORMATEX* format) { mFormat = format; } // borrowed from the bank
    // Clears the record and queues a read of count bytes at the data offset + offset:
    // 0, or the Win32 error as an HRESULT (0x8007xxxx; 0 when there is no error number).
    HRESULT Read(DWORD offset, void* buffer, DWORD count, OVERLAPPED* record);
    // GetOverlappedResult without waiting: false while pending (ERROR_IO_INCOMPLETE, 996).
    BOOL GetResult(OVERLAPPED* record, DWORD* bytes);
    void Close(); // forgets the handle and routine; the bank closes the file

    DWORD GetSignalSize() override { return mSignalSize; }
    DWORD GetSeekTableSize() override { return mSeekTableSize; }
    const WAVEFORMATEX* GetPlatformFormatData() override { return mFormat; }
    const BYTE* GetSignalData() override { return mSignalData; }
    float GetSignalDuration() override { return 0.0f; } // a stream's length comes from its bank entry
    HRESULT FillBuffer(BYTE*, DWORD, bool, bool, bool) override { return S_OK; }

    HANDLE File() const { return mFile; }
    DWORD DataSize() const { return mDataSize; }

private:
    HANDLE mFile = INVALID_HANDLE_VALUE;
    DWORD mBaseOffset = 0;
    DWORD mDataSize = 0;
    LPOVERLAPPED_COMPLETION_ROUTINE mRoutine = nullptr;
    const WAVEFORMATEX* mFormat = nullptr;
    const BYTE* mSignalData = nullptr;
    DWORD mSignalSize = 0;
    DWORD mSeekTableSize = 0;
    DWORD mDataOffset;
};

class ADPCM2Stream;

// Carries a ready stream from the bank to the sample node build, which takes
// the stream out; destroying the placeholder leaves the stream alone.
class ADPCM2StreamSignalSource : public SignalSource {
public:
    explicit ADPCM2StreamSignalSource(ADPCM2Stream* stream) : mStream(stream) {}
    DWORD GetSignalSize() override { return 0; }
    DWORD GetSeekTableSize() override { return 1; }
    const WAVEFORMATEX* GetPlatformFormatData() override { return nullptr; }
    const BYTE* GetSignalData() override { return nullptr; }
    float GetSignalDuration() override { return 0.0f; }
    HRESULT FillBuffer(BYTE*, DWORD, bool, bool, bool) override { return S_OK; }
    ADPCM2Stream* GetStream() const { return mStream; }

private:
    ADPCM2Stream* mStream;
};

} // namespace Tonvel
