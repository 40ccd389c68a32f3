#pragma once
// File streams of the core library over the C standard streams. Names are
// mapped with JovMapPath before they are opened.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads a file and keeps count of the bytes left to read.
class JovInFile {
public:
    JovInFile() = default;
    ~JovInFile() { Close(); }
    JovInFile(const JovInFile&) = delete;
    JovInFile& operator=(const JovInFile&) = delete;

    bool Open(const char* fileName);         // false when it cannot be opened or measured (or is 2 GiB or larger)
    size_t Read(void* buffer, size_t n);     // bytes read; lowers the remaining count by them
    bool Seek(int32_t offset);               // absolute; false (remaining unchanged) when the seek fails
    bool Skip(int32_t offset);               // relative to the current position
    int32_t BytesLeft() const { return mRemaining; }
    bool IsOpen() const { return mStream != nullptr; }
    void Close();
    void CloseFile() { Close(); }

private:
    int32_t mRemaining = 0;
    std::FILE* mStream = nullptr;
};

// Writes a file and counts the bytes written.
class JOVOutFile {
public:
    JOVOutFile() = default;
    ~JOVOutFile() { Close(); }
    JOVOutFile(const JOVOutFile&) = delete;
    JOVOutFile& operator=(const JOVOutFile&) = delete;

    bool Open(const char* fileName, int pathKind);   // "wb"; missing parent folders are created
    size_t Write(const void* data, size_t n);        // bytes written; added to the total
    void Flush();
    uint32_t BytesWritten() const { return mTotal; }
    bool IsOpen() const { return mStream != nullptr; }
    void Close();
    void CloseFile() { Close(); }

private:
    std::FILE* mStream = nullptr;
    uint32_t mTotal = 0;
};

bool JovFileExists(const char* fileName);   // JovInFile::Open succeeds
