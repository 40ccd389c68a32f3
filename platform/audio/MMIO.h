// The Win32 multimedia file functions the sound system's wave reader uses: a
// read-only RIFF chunk reader over the layer's C stdio files (mmioOpen,
// mmioDescend, mmioAscend, mmioRead, ...). Writing is not supported.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdio>

typedef DWORD FOURCC;
typedef UINT MMRESULT;
typedef struct MMIOStream* HMMIO;
typedef char* HPSTR;

#define mmioFOURCC(a, b, c, d) \
    (static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) | \
     (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24))

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_INVALPARAM 11u
#define MMIOERR_CANNOTREAD 261u
#define MMIO_READ 0x00000000u
#define MMIO_ALLOCBUF 0x00010000u
#define MMIO_FINDCHUNK 0x0010u
#define MMIO_FINDRIFF 0x0020u
#define MMIO_FINDLIST 0x0040u

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
typedef MMCKINFO* LPMMCKINFO;

// Opens a game path for reading ("rb"); null for a null name or a file that
// cannot be opened. With MMIO_ALLOCBUF the stream gets an 8 KiB buffer that
// mmioGetInfo/mmioAdvance/mmioSetInfo read through; mmioRead bypasses it, and a
// seek, descent or ascent empties it. The info argument and the access mode are ignored.
HMMIO mmioOpen(const char* name, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO stream, UINT flags); // 11 for a null stream
LONG mmioRead(HMMIO stream, HPSTR buffer, LONG length); // bytes read; 0 for a null stream
LONG mmioWrite(HMMIO stream, const char* buffer, LONG length); // writes nothing, 0
LONG mmioSeek(HMMIO stream, LONG offset, int origin);          // the new position, or -1
// 0 on success, 1 on any failure (a short read, a chunk larger than the file,
// an unsupported search). Flags 0, MMIO_FINDRIFF or MMIO_FINDCHUNK.
MMRESULT mmioDescend(HMMIO stream, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
// Seeks past the chunk's data and its pad byte; the fseek result.
MMRESULT mmioAscend(HMMIO stream, LPMMCKINFO chunk, UINT flags);
MMRESULT mmioCreateChunk(HMMIO stream, LPMMCKINFO chunk, UINT flags); // 1: not supported
MMRESULT mmioGetInfo(HMMIO stream, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO stream, const MMIOINFO* info, UINT flags); // takes pchNext and pchEndRead
MMRESULT mmioAdvance(HMMIO stream, LPMMIOINFO info, UINT flags);
