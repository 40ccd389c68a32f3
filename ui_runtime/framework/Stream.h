// Byte streams the runtime reads its files through. A stream carries the
// byte order of its data: value reads and writes reverse each value's bytes
// when that order differs from the host's. The file streams open through the
// platform's file-open replacement; the buffered one turns many small value
// reads into few large file reads.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Kivra {

class IStream {
public:
    enum ESeekOrigin : int32_t { kSeekStart = 1, kSeekEnd = 3 };   // any other value: the current position

    virtual ~IStream() = default;
    virtual uint32_t Read(void* destination, uint32_t count) = 0;   // raw bytes
    virtual uint32_t Write(const void* source, uint32_t count) = 0;
    virtual int32_t Seek(int32_t origin, int32_t offset) = 0;      // the C library's answer: 0 on success
    virtual int32_t Tell() = 0;
    virtual void SetBigEndian(bool bigEndian) = 0;
    virtual bool IsBigEndian() const = 0;
    // One value of size bytes, byte-reversed when the stream's order is not the host's.
    virtual uint32_t ReadValue(void* destination, uint32_t size) = 0;
    virtual uint32_t ReadValues(void* destination, uint32_t size, uint32_t count) = 0;   // each reversed on its own
    virtual uint32_t WriteValue(const void* source, uint32_t size) = 0;
    virtual uint32_t WriteValues(const void* source, uint32_t size, uint32_t count) = 0;
};

// The order-aware value operations over Read and Write, for any stream
// that knows whether its order differs from the host's.
class COrderedStream : public IStream {
public:
    void SetBigEndian(bool bigEndian) override { mBigEndian = bigEndian; }
    bool IsBigEndian() const override { return mBigEndian; }
    uint32_t ReadValue(void* destination, uint32_t size) override;
    uint32_t ReadValues(void* destination, uint32_t size, uint32_t count) override;
    uint32_t WriteValue(const void* source, uint32_t size) override;
    uint32_t WriteValues(const void* source, uint32_t size, uint32_t count) override;

    static bool HostIsBigEndian();

protected:
    bool mBigEndian = false;
    bool mHostBigEndian = false;
};

class CFileStream : public COrderedStream {
public:
    enum EMode : uint32_t { kRead = 1, kWrite = 2, kAppend = 4, kBinary = 8 };

    CFileStream() = default;
    CFileStream(const char* path, uint32_t modeFlags) { Open(path, modeFlags); }
    ~CFileStream() override { Close(); }
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    bool Open(const char* path, uint32_t modeFlags);   // closes a file already open
    void Close();
    bool IsOpen() const { return mFile != nullptr; }

    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t Write(const void* source, uint32_t count) override;
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override;

protected:
    FILE* mFile = nullptr;
};

class CInputFileStream : public CFileStream {
public:
    explicit CInputFileStream(const char* path) : CFileStream(path, kRead | kBinary) {}
    uint32_t Write(const void*, uint32_t) override { return 0; }
};

class CBufferedInputStream : public CInputFileStream {
public:
    static constexpr uint32_t kMaxBufferSize = 0x80000;
    static constexpr uint32_t kReaderBufferSize = 0x4000;

    CBufferedInputStream(const char* path, uint32_t bufferSize);   // sizes above 512 KiB are cut to it
    ~CBufferedInputStream() override;

    // Seek and Tell are the file's and ignore what is buffered: read strictly forwards.
    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t GetBufferSize() const { return mBufferSize; }
    uint32_t GetRefillCount() const { return mRefills; }

private:
    uint8_t* mBuffer = nullptr;
    uint32_t mBufferSize;
    uint32_t mPosition = 0;
    uint32_t mValid = 0;
    uint32_t mRefills = 0;
};

} // namespace Kivra
