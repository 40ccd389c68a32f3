// Win32 base types, constants and records the platform layer offers the game.
// Widths follow the Win32 interface (LONG and DWORD are 32 bits); handles and
// pointer-sized values use the natural 64-bit width.
#pragma once

#include <cstddef>
#include <cstdint>

// An int, not a bool: any nonzero value counts as true, so test against FALSE or zero rather than
// comparing with TRUE.
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
// Fixed width because the compiler's own long is 64 bits here; using that would change the layout
// of the records below.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef char CHAR;
typedef wchar_t WCHAR;  // 4 bytes on this platform
typedef int32_t HRESULT;
// HANDLE, HMODULE and HINSTANCE are all void*, so the compiler does not notice when one is passed
// for another.
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI
#define CALLBACK
#ifndef APIENTRY // the GL headers define it too (empty on this system)
#define APIENTRY
#endif
#define CONST const

// All bits set, not null, so a plain null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INFINITE 0xFFFFFFFFu
// By Win32 convention this counts the terminator, which leaves 259 characters for the path.
#define MAX_PATH 260

// Wait results.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
// Also a possible return value of a thread: one that returns 259 cannot be told from a running one
// by its exit code, only by waiting on the handle.
#define STILL_ACTIVE 259u
#define STATUS_PENDING 259u

// Error numbers (GetLastError).
#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_GEN_FAILURE 31u
#define ERROR_HANDLE_EOF 38u
#define ERROR_HANDLE_DISK_FULL 39u
#define ERROR_DISK_FULL 39u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_BAD_ARGUMENTS 160u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_TOO_MANY_POSTS 298u
#define ERROR_IO_INCOMPLETE 996u
#define ERROR_IO_PENDING 997u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_IO_DEVICE 1117u
#define ERROR_INTERNAL_ERROR 1359u

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Both views share the same 8 bytes, and LowPart comes first to match little-endian order.
// 5,000,000,000 reads as HighPart 1 and LowPart 705,032,704. Only HighPart carries the sign.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Two 32-bit halves with 4-byte alignment. Combine them by shifting the high half up 32 bits; a
// cast to a 64-bit pointer would assume 8-byte alignment.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // Stands before wDay, which matters when the record is filled by position.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct OVERLAPPED {
    ULONG_PTR Internal;      // STATUS_PENDING until the read completes, then its result
    ULONG_PTR InternalHigh;  // the layer's request while one exists
    // Low half of the 64-bit file position: 6 GiB is OffsetHigh 1 with Offset 0x80000000.
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;
typedef void (*LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped);

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
