// Signal sources: what a playable plays, its format, where its bytes are, how
// many there are and how long they last. A wave file is a RIFF wave read from
// a loose file, or a sample held in a resident bank's memory.
#pragma once

#include "platform/audio/MMIO.h"
#include "platform/audio/XAudio2.h"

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

} // namespace Tonvel
