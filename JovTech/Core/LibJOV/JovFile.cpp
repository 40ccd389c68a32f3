/*
 * Reads and writes files through C streams. Both Open methods close the previous stream, map the
 * name into a stack buffer and open the result. The reader measures the file once, then Read, Seek
 * and Skip move the stream and the count of bytes left together. On a closed stream the transfers
 * give 0 and the moves give false.
 */
#include "JovTech/Core/LibJOV/JovFile.h"

#include "JovTech/Core/LibJOV/JovPath.h"
#include "platform/win32/CRuntimeFiles.h"

#include <climits>

bool JovInFile::Open(const char* fileName)
{
    Close();
    char path[kJovMaxPath];
    // Kind 0 has an empty base directory, so reads never get one put in front.
    if (!JovMapPath(path, sizeof(path), fileName, 0))
        return false;
    mStream = QEL::fopen(path, "rb");
    if (!mStream)
        return false;
    long size = -1;
    if (std::fseek(mStream, 0, SEEK_END) == 0)
        size = std::ftell(mStream);
    // The size is checked before it is narrowed to 32 bits, and the stream must be back at the
    // start before the first Read.
    if (size < 0 || size > INT32_MAX || std::fseek(mStream, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    mRemaining = int32_t(size);
    return true;
}

size_t JovInFile::Read(void* buffer, size_t n)
{
    if (!mStream || !buffer)
        return 0;
    const size_t count = std::fread(buffer, 1, n, mStream);
    mRemaining -= int32_t(count);
    return count;
}

bool JovInFile::Seek(int32_t offset)
{
    if (!mStream)
        return false;
    const long old = std::ftell(mStream);
    if (old == offset)
        return true;
    if (old < 0 || std::fseek(mStream, offset, SEEK_SET) != 0)
        return false;
    // With 100 bytes, position 30 and 70 left, Seek(10) adds 20 and leaves 90.
    mRemaining += int32_t(old - offset);
    return true;
}

bool JovInFile::Skip(int32_t offset)
{
    if (!mStream || std::fseek(mStream, offset, SEEK_CUR) != 0)
        return false;
    // A negative offset moves back and raises the count.
    mRemaining -= offset;
    return true;
}

void JovInFile::Close()
{
    if (mStream)
        std::fclose(mStream);
    mStream = nullptr;
}

bool JOVOutFile::Open(const char* fileName, int pathKind)
{
    Close();
    char path[kJovMaxPath];
    if (!JovMapPath(path, sizeof(path), fileName, pathKind))
        return false;
    mStream = QEL::fopen(path, "wb");
    return mStream != nullptr;
}

size_t JOVOutFile::Write(const void* data, size_t n)
{
    if (!mStream || !data)
        return 0;
    const size_t count = std::fwrite(data, 1, n, mStream);
    mTotal += uint32_t(count);
    return count;
}

void JOVOutFile::Flush()
{
    if (mStream)
        std::fflush(mStream);
}

void JOVOutFile::Close()
{
    if (mStream)
        std::fclose(mStream);
    mStream = nullptr;
}

bool JovFileExists(const char* fileName)
{
    JovInFile file;
    return file.Open(fileName);
}
