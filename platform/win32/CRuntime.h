// The Microsoft C runtime's string, number, path and aligned-memory
// functions that the game calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

int _stricmp(const char* a, const char* b);            // -1, 0 or 1 after tolower
int _strnicmp(const char* a, const char* b, size_t n);
char* _strlwr(char* text);
char* _itoa(int value, char* buffer, int radix);       // '-' only for radix 10
// The drive ("X:"), the folder up to its last separator, the name and the
// extension (from the last '.'); each output of at least 256 bytes, or null.
void _splitpath(const char* path, char* drive, char* directory, char* name, char* extension);
void _makepath(char* buffer, const char* drive, const char* directory, const char* name, const char* extension);  // within 260 bytes
long _filelength(int fd);                              // -1 on failure
int _fileno(FILE* file);
intptr_t _spawnl(int mode, const char* command, const char* argument0, ...);  // runs nothing; 2

// Keeps the raw pointer and the size in the 16 bytes before the block; the
// alignment is at least 16 and must be a power of two (else null, EINVAL).
void* _aligned_malloc(size_t size, size_t alignment);
void _aligned_free(void* block);
void* _aligned_realloc(void* block, size_t size, size_t alignment);  // size 0 frees the block and gives null

namespace QEL {

// Versions for requirement messages: 0x06000000 → "6.0", 0x07168000 → "7.1.6";
// 0x00100309 → "10.3.9", 0x00100400 → "10.4".
void FormatNumVersion(uint32_t version, char* buffer, size_t size);
void FormatSystemVersion(uint32_t version, char* buffer, size_t size);

}  // namespace QEL
