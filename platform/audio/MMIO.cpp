/*
 * Walks RIFF files through a C stdio FILE, whose position is the one cursor that the reads, seeks,
 * descents and ascents share. A caller descends into the outer RIFF chunk, then into the chunks
 * inside it, and reads data in one of two ways. mmioRead copies straight from the file. The
 * buffered way takes a copy of the stream's cursors with mmioGetInfo, uses up the bytes between
 * pchNext and pchEndRead, refills with mmioAdvance and hands the cursors back with mmioSetInfo.
 */
#include "platform/audio/MMIO.h"

#include "platform/win32/CRuntimeFiles.h"

#include <cstring>
#include <new>

// Owns both the FILE and the buffer behind info.pchBuffer, and mmioClose frees the two together.
// Without MMIO_ALLOCBUF all the buffer pointers stay null.
struct MMIOStream {
    FILE* file = nullptr;
    MMIOINFO info{};
    DWORD flags = 0;
};

namespace {

constexpr LONG kMmioBufferBytes = 8192; // the buffer MMIO_ALLOCBUF gives

// A seek or a chunk move makes what the buffer holds stale.
void DropBuffered(MMIOStream& stream)
{
    // Equal pchNext and pchEndRead mean that nothing is left to read, so a caller that compares
    // them asks mmioAdvance for new bytes.
    stream.info.pchNext = stream.info.pchEndRead = stream.info.pchBuffer;
}

// Builds the value from single bytes, lowest first, as RIFF stores it, so the host's byte order
// doesn't matter: 24 00 00 00 in hex gives 36. A short read leaves *value alone, but the file
// position has moved.
bool ReadDword(FILE* file, DWORD* value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    *value = DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
    return true;
}

// Measures by seeking to the end and back, so the caller's read position is kept; -1 when the
// position can't be read or the end can't be reached.
long FileSize(FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

// Reads a chunk header; false on a short read or a size beyond the file's end.
bool ReadChunkHeader(FILE* file, DWORD* id, DWORD* size, DWORD* dataOffset)
{
    if (!ReadDword(file, id) || !ReadDword(file, size))
        return false;
    const long offset = std::ftell(file);
    const long fileSize = FileSize(file);
    // Compared in 64 bits because a damaged size can be close to 4 GiB. In a 100-byte file with
    // the data at offset 20, a size of 80 passes and 81 is refused.
    if (offset < 0 || fileSize < 0 || int64_t(*size) > int64_t(fileSize) - offset)
        return false;
    *dataOffset = DWORD(offset);
    return true;
}

// A chunk's data is followed by a pad byte when its size is odd.
int64_t PaddedSize(DWORD size)
{
    // A size of 5 gives 6 and a size of 6 stays 6; the 64-bit sum keeps 0xFFFFFFFF from wrapping
    // to 0.
    return int64_t(size) + (size & 1);
}

} // namespace

HMMIO mmioOpen(const char* name, LPMMIOINFO, DWORD flags)
{
    if (!name)
        return nullptr;
    FILE* file = QEL::fopen(name, "rb");
    if (!file)
        return nullptr;
    auto* stream = new (std::nothrow) MMIOStream;
    if (!stream) {
        std::fclose(file);
        return nullptr;
    }
    stream->file = file;
    stream->flags = flags;
    // From here a failure has to undo the open file and the new stream, since the caller gets null
    // and has nothing to close.
    if (flags & MMIO_ALLOCBUF) {
        stream->info.pchBuffer = new (std::nothrow) char[kMmioBufferBytes];
        if (!stream->info.pchBuffer) {
            std::fclose(file);
            delete stream;
            return nullptr;
        }
        stream->info.cchBuffer = kMmioBufferBytes;
        stream->info.dwFlags = MMIO_ALLOCBUF;
        // The buffer starts empty, so the first buffered read goes through mmioAdvance; nothing is
        // read from the file yet.
        DropBuffered(*stream);
        stream->info.pchEndWrite = stream->info.pchBuffer + kMmioBufferBytes;
    }
    stream->info.hmmio = stream;
    return stream;
}

MMRESULT mmioClose(HMMIO stream, UINT)
{
    if (!stream)
        return MMSYSERR_INVALPARAM;
    std::fclose(stream->file);
    // Null for a stream opened without MMIO_ALLOCBUF, which delete[] accepts.
    delete[] stream->info.pchBuffer;
    delete stream;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO stream, HPSTR buffer, LONG length)
{
    if (!stream || !buffer || length <= 0)
        return 0;
    return LONG(std::fread(buffer, 1, size_t(length), stream->file));
}

LONG mmioWrite(HMMIO, const char*, LONG)
{
    return 0;
}

LONG mmioSeek(HMMIO stream, LONG offset, int origin)
{
    if (!stream || std::fseek(stream->file, offset, origin) != 0)
        return -1;
    // Reached only after the seek worked; a failed one returns above with the buffered bytes still
    // in place.
    DropBuffered(*stream);
    return LONG(std::ftell(stream->file));
}

// Reads from the current file position, so the result depends on where the last descent, ascent or
// read stopped. On success the position is at the chunk's data, or four bytes into it where a form
// type was read as well.
MMRESULT mmioDescend(HMMIO stream, LPMMCKINFO chunk, const MMCKINFO*, UINT flags)
{
    if (!stream || !chunk)
        return 1;
    DropBuffered(*stream);
    FILE* file = stream->file;
    DWORD id = 0, size = 0, dataOffset = 0, formType = 0;
    switch (flags) {
    case 0:
        // Takes whatever chunk comes next and reads the first four bytes of its data as the form
        // type.
        if (!ReadChunkHeader(file, &id, &size, &dataOffset) || !ReadDword(file, &formType))
            return 1;
        *chunk = MMCKINFO{id, size, formType, dataOffset, 0};
        return 0;
    case MMIO_FINDRIFF:
        // Tests the single header at the current position and doesn't search on; the caller sets
        // fccType to the form it wants beforehand.
        if (!ReadChunkHeader(file, &id, &size, &dataOffset) || id != mmioFOURCC('R', 'I', 'F', 'F') ||
            !ReadDword(file, &formType) || formType != chunk->fccType)
            return 1;
        chunk->cksize = size;
        chunk->dwDataOffset = dataOffset;
        chunk->dwFlags = 0;
        return 0;
    case MMIO_FINDCHUNK:
        // Steps from chunk to chunk until ckid matches. At the end of the file no whole header can
        // be read, which ends the loop with 1.
        for (;;) {
            if (!ReadChunkHeader(file, &id, &size, &dataOffset))
                return 1;
            if (id == chunk->ckid) {
                chunk->cksize = size;
                chunk->dwDataOffset = dataOffset;
                chunk->dwFlags = 0;
                return 0;
            }
            // Skipping the pad byte too keeps the next header aligned; one byte off, its id and
            // size would be garbage.
            if (std::fseek(file, long(PaddedSize(size)), SEEK_CUR) != 0)
                return 1;
        }
    default:
        return 1;
    }
}

MMRESULT mmioAscend(HMMIO stream, LPMMCKINFO chunk, UINT)
{
    if (!stream || !chunk)
        return MMSYSERR_INVALPARAM;
    DropBuffered(*stream);
    // Seeks from the start of the file, so it doesn't matter how much of the chunk was read: data
    // at 20 with size 5 leads to 26.
    return MMRESULT(std::fseek(stream->file, long(int64_t(chunk->dwDataOffset) + PaddedSize(chunk->cksize)), SEEK_SET));
}

MMRESULT mmioCreateChunk(HMMIO, LPMMCKINFO, UINT)
{
    return 1;
}

MMRESULT mmioGetInfo(HMMIO stream, LPMMIOINFO info, UINT)
{
    if (!stream || !info)
        return MMSYSERR_INVALPARAM;
    *info = stream->info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO stream, const MMIOINFO* info, UINT)
{
    if (!stream || !info)
        return MMSYSERR_INVALPARAM;
    // Just the two read cursors are taken over, so a caller's copy can't replace the buffer
    // pointer that mmioClose deletes.
    stream->info.pchNext = info->pchNext;
    stream->info.pchEndRead = info->pchEndRead;
    return MMSYSERR_NOERROR;
}

// Refills the stream's buffer from the file position and sets the caller's cursors to match. They
// are worked out from info->pchBuffer, so info should come from mmioGetInfo on the same stream.
// Near the end of the file fewer bytes arrive: with 1000 left, pchEndRead lies 1000 past the
// start.
MMRESULT mmioAdvance(HMMIO stream, LPMMIOINFO info, UINT)
{
    if (!stream || !info)
        return MMSYSERR_INVALPARAM;
    MMIOINFO& own = stream->info;
    own.pchNext = own.pchEndRead = own.pchBuffer;
    own.pchEndWrite = own.pchBuffer ? own.pchBuffer + own.cchBuffer : nullptr;
    const size_t read = own.pchBuffer && own.cchBuffer > 0 ? std::fread(own.pchBuffer, 1, size_t(own.cchBuffer), stream->file) : 0;
    // At the end of the file, or without a buffer, the stream's own cursors are already empty
    // while the caller's info stays unchanged.
    if (read == 0)
        return MMIOERR_CANNOTREAD;
    own.pchEndRead = own.pchBuffer + read;
    info->pchNext = info->pchBuffer;
    info->pchEndRead = info->pchBuffer ? info->pchBuffer + read : nullptr;
    info->pchEndWrite = info->pchBuffer ? info->pchBuffer + own.cchBuffer : nullptr;
    return MMSYSERR_NOERROR;
}
