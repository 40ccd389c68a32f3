// Code-page conversions between narrow text and 4-byte wide strings, and
// the secure wide copy.
#pragma once

#include "platform/win32/WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define _TRUNCATE (static_cast<size_t>(-1))

// Code pages: 0, 1, 850 and 1252 are Windows Latin-1; 28591 ISO Latin-1;
// 65001 and 8 UTF-8; every other Mac Roman.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength);
// Code pages: 0 and 1252 are Windows Latin-1; 28591 ISO Latin-1; 65001 and 8
// UTF-8; every other (1 and 850 too) Mac Roman. A character with no form
// becomes the default character, or fails the call when none is given.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL usedDefault);
// 22 (EINVAL) for bad arguments; a copy that does not fit (without
// _TRUNCATE) empties the destination and ends the process.
int wcsncpy_s(wchar_t* destination, size_t size, const wchar_t* source, size_t count);

namespace QEL {

// A digit grouping held as digit characters: the count of sizes, then the
// sizes ("230" is groups of three, repeated).
int DigitGroupSize(const char* groups, int position);
char* ReverseString(char* text);  // in place; returns the text

}  // namespace QEL
