/*
 * Supplies sound data from two kinds of source. CWaveFile parses a RIFF wave file, loads its whole
 * data chunk and drops the file, or wraps a block the caller already has; either way it then
 * serves Read and FillBuffer from memory. ADPCMFile instead issues overlapped reads on a handle it
 * is given, with offsets counted from the start of the sound data.
 */
#include "JovTech/System/Tonvel/TonvelSignalSource.h"

#include "platform/win32/LastError.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tonvel {

namespace {

constexpr HRESULT kWaveNotInitialized = static_cast<HRESULT>(0x800401F0u); // CO_E_NOTINITIALIZED
constexpr DWORD kPcmFormatBytes = 16;                                     // the PCMWAVEFORMAT part of "fmt "

} // namespace

CWaveFile::~CWaveFile()
{
    Close();
}

void CWaveFile::Close()
{
    // Only OpenFromFile allocates; blocks taken by OpenFromMemory belong to the caller and are
    // merely forgotten. The format was allocated as bytes and is deleted as such.
    if (mOwning) {
        delete[] mData;
        delete[] reinterpret_cast<BYTE*>(mFormat);
    }
    mData = nullptr;
    mFormat = nullptr;
    mOwning = false;
    if (mMmio) {
        mmioClose(mMmio, 0);
        mMmio = nullptr;
    }
    mReadAddress = nullptr;
    mMemory = false;
    mMode = 0;
    mDataSize = 0;
    mSignalSize = 0;
    mRiff = MMCKINFO{};
    mChunk = MMCKINFO{};
}

HRESULT CWaveFile::OpenFromFile(const char* path)
{
    Close();
    if (!path)
        return E_INVALIDARG;
    mMmio = mmioOpen(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!mMmio)
        return E_FAIL;
    mMode = 1;
    // Set before the header is read, so that Close frees the format block on every failure below.
    mOwning = true;
    HRESULT result = ReadHeader();
    if (result == S_OK)
        result = ResetFile();
    if (result != S_OK) {
        Close();
        return result;
    }
    BYTE* data = new (std::nothrow) BYTE[std::max<DWORD>(mChunk.cksize, 1)];
    if (!data) {
        Close();
        return E_OUTOFMEMORY;
    }
    // Kept aside because Read lowers mChunk.cksize as it consumes the chunk.
    const DWORD size = mChunk.cksize;
    DWORD read = 0;
    result = Read(data, size, &read);
    if (result != S_OK || read != size) {
        delete[] data;
        Close();
        return result != S_OK ? result : E_FAIL;
    }
    mmioClose(mMmio, 0);
    mMmio = nullptr;
    mData = data;
    mReadAddress = data;
    mDataSize = mSignalSize = size;
    // Set only after the load, since it switches Read from the file to mReadAddress.
    mMemory = true;
    mMode = 0;
    return S_OK;
}

HRESULT CWaveFile::OpenFromMemory(const BYTE* data, DWORD size, const WAVEFORMATEX* format, DWORD mode)
{
    Close();
    // Both pointers are borrowed without a copy, so the caller must keep the blocks alive while
    // this object uses them.
    mFormat = const_cast<WAVEFORMATEX*>(format);
    mData = const_cast<BYTE*>(data);
    mReadAddress = data;
    mDataSize = mSignalSize = size;
    mMemory = true;
    mMode = mode;
    return mode == 1 ? S_OK : E_NOTIMPL;
}

HRESULT CWaveFile::ReadHeader()
{
    if (mmioDescend(mMmio, &mRiff, nullptr, 0) != 0 || mRiff.ckid != mmioFOURCC('R', 'I', 'F', 'F') ||
        mRiff.fccType != mmioFOURCC('W', 'A', 'V', 'E'))
        return E_FAIL;
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(mMmio, &fmt, &mRiff, MMIO_FINDCHUNK) != 0 || fmt.cksize < kPcmFormatBytes)
        return E_FAIL;
    BYTE pcm[kPcmFormatBytes];
    if (mmioRead(mMmio, reinterpret_cast<HPSTR>(pcm), LONG(kPcmFormatBytes)) != LONG(kPcmFormatBytes))
        return E_FAIL;
    WORD tag = 0;
    std::memcpy(&tag, pcm, sizeof tag);
    WORD extra = 0;
    if (tag != WAVE_FORMAT_PCM && mmioRead(mMmio, reinterpret_cast<HPSTR>(&extra), LONG(sizeof extra)) != LONG(sizeof extra))
        return E_FAIL;
    // The 16 PCM bytes and the 2-byte extra size make up WAVEFORMATEX, with the extra bytes after
    // it: an extra size of 32 gives a block of 50. For PCM the size field is not read and stays 0.
    BYTE* block = new (std::nothrow) BYTE[sizeof(WAVEFORMATEX) + extra];
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, pcm, kPcmFormatBytes);
    std::memcpy(block + kPcmFormatBytes, &extra, sizeof extra);
    if (extra && mmioRead(mMmio, reinterpret_cast<HPSTR>(block + sizeof(WAVEFORMATEX)), LONG(extra)) != LONG(extra)) {
        delete[] block;
        return E_FAIL;
    }
    if (mmioAscend(mMmio, &fmt, 0) != 0) {
        delete[] block;
        return E_FAIL;
    }
    mFormat = reinterpret_cast<WAVEFORMATEX*>(block);
    return S_OK;
}

HRESULT CWaveFile::ResetFile()
{
    if (!mMmio)
        return kWaveNotInitialized;
    // Goes back to just behind the form type, which is byte 12 for a RIFF chunk at the start of
    // the file. Descending again also restores the chunk size that Read has used up.
    if (mmioSeek(mMmio, LONG(mRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
        return E_FAIL;
    mChunk = MMCKINFO{};
    mChunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    return mmioDescend(mMmio, &mChunk, &mRiff, MMIO_FINDCHUNK) == 0 ? S_OK : E_FAIL;
}

HRESULT CWaveFile::Read(BYTE* destination, DWORD length, DWORD* read)
{
    // A memory read does not advance: each call copies from mReadAddress again, which is why
    // FillBuffer needs no reset in this mode.
    if (mMemory) {
        const DWORD count = std::min(length, mDataSize);
        if (count && destination && mReadAddress)
            std::memcpy(destination, mReadAddress, count);
        if (read)
            *read = destination ? count : 0;
        return S_OK;
    }
    if (!mMmio)
        return kWaveNotInitialized;
    if (!destination || !read)
        return E_INVALIDARG;
    *read = 0;
    MMIOINFO info{};
    if (mmioGetInfo(mMmio, &info, 0) != 0)
        return E_FAIL;
    const DWORD count = std::min(length, mChunk.cksize);
    mChunk.cksize -= count;
    DWORD done = 0;
    while (done < count) {
        // The buffer is used up and has to be refilled; if it is still empty afterwards, the file
        // ends before its chunk does.
        if (info.pchNext == info.pchEndRead) {
            if (mmioAdvance(mMmio, &info, MMIO_READ) != 0 || info.pchNext == info.pchEndRead)
                return E_FAIL;
        }
        const DWORD take = std::min<DWORD>(count - done, DWORD(info.pchEndRead - info.pchNext));
        std::memcpy(destination + done, info.pchNext, take);
        info.pchNext += take;
        done += take;
    }
    // Hands the advanced position back to the file handle; without it the next Read would repeat
    // these bytes.
    if (mmioSetInfo(mMmio, &info, 0) != 0)
        return E_FAIL;
    *read = count;
    return S_OK;
}

float CWaveFile::GetSignalDuration()
{
    if (!mFormat || mFormat->nAvgBytesPerSec == 0)
        return 0.0f;
    // 176400 bytes at 88200 bytes per second give 2 seconds.
    return float(double(mSignalSize) / double(mFormat->nAvgBytesPerSec));
}

HRESULT CWaveFile::FillBuffer(BYTE* destination, DWORD length, bool, bool, bool)
{
    if (!destination)
        return E_INVALIDARG;
    HRESULT result = mMemory ? S_OK : ResetFile();
    if (result != S_OK)
        return result;
    DWORD read = 0;
    result = Read(destination, length, &read);
    if (result != S_OK)
        return result;
    // 8-bit samples are unsigned with their midpoint at 128; for other widths silence is 0. A
    // 1000-byte buffer with 600 bytes of sound gets 400 bytes of it.
    const BYTE silence = mFormat && mFormat->wBitsPerSample == 8 ? 128 : 0;
    std::memset(destination + read, silence, length - read);
    return S_OK;
}

HRESULT ADPCMFile::Open(HANDLE file, LPOVERLAPPED_COMPLETION_ROUTINE routine, DWORD dataSize)
{
    mFile = file;
    mRoutine = routine;
    mDataSize = dataSize;
    mBaseOffset = mDataOffset;
    return S_OK;
}

HRESULT ADPCMFile::Read(DWORD offset, void* buffer, DWORD count, OVERLAPPED* record)
{
    if (!record)
        return E_INVALIDARG;
    std::memset(record, 0, sizeof *record);
    // OffsetHigh stays 0 from the clearing above, so the sum must fit in 32 bits. The record and
    // the buffer must outlive the call, until the read completes.
    record->Offset = mBaseOffset + offset;
    if (ReadFileEx(mFile, buffer, count, record, mRoutine))
        return S_OK;
    const DWORD error = GetLastError();
    // Wraps the system error as an HRESULT: error 38 becomes 0x80070026.
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

BOOL ADPCMFile::GetResult(OVERLAPPED* record, DWORD* bytes)
{
    // FALSE means no waiting: a read still pending makes this return FALSE at once.
    return GetOverlappedResult(mFile, record, bytes, FALSE);
}

void ADPCMFile::Close()
{
    // The handle is forgotten, not closed; that stays with whoever passed it to Open.
    mFile = INVALID_HANDLE_VALUE;
    mRoutine = nullptr;
}

} // namespace Tonvel
