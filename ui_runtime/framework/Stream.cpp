/*
 * Moves raw bytes between memory and C files and turns each value's bytes around when the stream's
 * order differs from the host's. The value calls are built on the virtual Read and Write, so a
 * stream that replaces Read, as the buffered one does, keeps the order handling. Open records the
 * host's order, which the value calls compare with the one given to SetBigEndian. The buffered
 * reader serves its reads from a pool block and refills it from the file when it runs dry.
 */
#include "ui_runtime/framework/Stream.h"

#include "platform/win32/CRuntimeFiles.h"
#include "ui_runtime/kernel/MemoryPool.h"

#include <bit>
#include <cstring>

namespace Kivra {

bool COrderedStream::HostIsBigEndian() { return std::endian::native == std::endian::big; }

// Fills the destination from its last byte to its first: stream bytes 01 02 03 04 land in memory
// as 04 03 02 01. The result adds up the one-byte reads, so a stream that ends early gives less
// than size.
uint32_t COrderedStream::ReadValue(void* destination, uint32_t size)
{
    if (mBigEndian == mHostBigEndian)
        return Read(destination, size);
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    uint32_t read = 0;
    for (uint32_t i = size; i > 0; --i)
        read += Read(bytes + i - 1, 1);
    return read;
}

// Reversal stays inside each value and the values keep their places: with size 2, the bytes 01 02
// A0 B0 become 02 01 B0 A0.
uint32_t COrderedStream::ReadValues(void* destination, uint32_t size, uint32_t count)
{
    if (mBigEndian == mHostBigEndian)
        return Read(destination, size * count);
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    uint32_t read = 0;
    for (uint32_t v = 0; v < count; ++v)
        read += ReadValue(bytes + size_t(v) * size, size);
    return read;
}

uint32_t COrderedStream::WriteValue(const void* source, uint32_t size)
{
    if (mBigEndian == mHostBigEndian)
        return Write(source, size);
    // Sending the bytes from last to first leaves the caller's source untouched and needs no
    // swapped copy.
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    uint32_t written = 0;
    for (uint32_t i = size; i > 0; --i)
        written += Write(bytes + i - 1, 1);
    return written;
}

uint32_t COrderedStream::WriteValues(const void* source, uint32_t size, uint32_t count)
{
    if (mBigEndian == mHostBigEndian)
        return Write(source, size * count);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    uint32_t written = 0;
    for (uint32_t v = 0; v < count; ++v)
        written += WriteValue(bytes + size_t(v) * size, size);
    return written;
}

bool CFileStream::Open(const char* path, uint32_t modeFlags)
{
    Close();
    // Zero-filled, so the letters end in a terminator however many flags are set; four letters at
    // most fit easily. kRead with kBinary gives "rb".
    char mode[10] = {};
    int n = 0;
    if (modeFlags & kRead)
        mode[n++] = 'r';
    if (modeFlags & kWrite)
        mode[n++] = 'w';
    if (modeFlags & kAppend)
        mode[n++] = 'a';
    if (modeFlags & kBinary)
        mode[n++] = 'b';
    mFile = path ? QEL::fopen(path, mode) : nullptr;
    mHostBigEndian = HostIsBigEndian();
    return mFile != nullptr;
}

void CFileStream::Close()
{
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
}

uint32_t CFileStream::Read(void* destination, uint32_t count)
{
    return mFile && count ? uint32_t(std::fread(destination, 1, count, mFile)) : 0;
}

uint32_t CFileStream::Write(const void* source, uint32_t count)
{
    return mFile && count ? uint32_t(std::fwrite(source, 1, count, mFile)) : 0;
}

int32_t CFileStream::Seek(int32_t origin, int32_t offset)
{
    if (!mFile)
        return -1;
    const int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekEnd ? SEEK_END : SEEK_CUR;
    return std::fseek(mFile, offset, whence);
}

int32_t CFileStream::Tell() { return mFile ? int32_t(std::ftell(mFile)) : -1; }

CBufferedInputStream::CBufferedInputStream(const char* path, uint32_t bufferSize)
    : CInputFileStream(path), mBufferSize(bufferSize > kMaxBufferSize ? kMaxBufferSize : bufferSize)
{
    // A size of 0 takes no block, and Read then passes straight through to the file.
    if (mBufferSize)
        mBuffer = static_cast<uint8_t*>(PoolAlloc(mBufferSize, "UINT8[]", __FILE__, "CBufferedInputStream", __LINE__));
}

CBufferedInputStream::~CBufferedInputStream()
{
    if (mBuffer)
        PoolFree(mBuffer, mBufferSize);
}

// Copies what is buffered, then refills until the request is met: with 3 bytes left and 10 wanted,
// it copies 3, refills and copies 7 more.
uint32_t CBufferedInputStream::Read(void* destination, uint32_t count)
{
    if (!mBuffer)
        return CInputFileStream::Read(destination, count);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    while (copied < count) {
        const uint32_t available = mValid - mPosition;
        const uint32_t rest = count - copied;
        if (rest <= available) {
            std::memcpy(out + copied, mBuffer + mPosition, rest);
            mPosition += rest;
            copied = count;
            break;
        }
        if (available)
            std::memcpy(out + copied, mBuffer + mPosition, available);
        copied += available;
        // Emptied before the refill, so a failed one leaves nothing stale for the next call to
        // hand out.
        mPosition = mValid = 0;
        if (!mFile)
            break;
        const size_t got = std::fread(mBuffer, 1, mBufferSize, mFile);
        ++mRefills;
        if (std::ferror(mFile) || got == 0)
            break;
        mValid = uint32_t(got);
    }
    return copied;
}

} // namespace Kivra
