/*
 * Builds Microsoft-style text, path, version and aligned-memory calls on the standard and POSIX
 * libraries. The path splitter hands its pieces to CopyPart, while the path joiner and the version
 * formatters build a std::string and pass it to CopyOut; both helpers clip and terminate. The
 * aligned functions share a small header stored in front of each block, so a block from
 * _aligned_malloc must go back through _aligned_free or _aligned_realloc and not through free.
 */
#include "platform/win32/CRuntime.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kPartLimit = 255;
constexpr size_t kHeader = 16;  // raw pointer and size, each 8 bytes

// Copies the range from begin up to, not including, end. Clipping at 255 characters leaves room
// for the terminator in a 256-byte output, and an empty range gives an empty string.
void CopyPart(char* out, const char* begin, const char* end)
{
    if (out == nullptr)
        return;
    size_t length = size_t(end - begin);
    if (length > kPartLimit)
        length = kPartLimit;
    std::memcpy(out, begin, length);
    out[length] = '\0';
}

struct AlignedHeader {
    void* raw;
    size_t size;
};
static_assert(sizeof(AlignedHeader) == kHeader);

// Valid just for blocks from _aligned_malloc, which reserves these bytes. Blocks are aligned to at
// least 16, so the header is aligned too.
AlignedHeader* HeaderOf(void* block)
{
    return reinterpret_cast<AlignedHeader*>(static_cast<char*>(block) - kHeader);
}

// Takes each 4-bit half as one decimal digit: 0x10 gives "10", and 0x06 gives "6" or, with
// dropLeadingZero false, "06".
void AppendBcdDigitPair(std::string& out, unsigned value, bool dropLeadingZero)
{
    const unsigned tens = (value >> 4) & 0xF;
    const unsigned ones = value & 0xF;
    if (tens != 0 || !dropLeadingZero)
        out += char('0' + tens);
    out += char('0' + ones);
}

// Truncates to size - 1 characters so the terminator fits: "10.4" into 4 bytes gives "10.".
void CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

int _stricmp(const char* a, const char* b)
{
    return _strnicmp(a, b, SIZE_MAX);
}

int _strnicmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a plain char above 127 could produce.
        const int l = std::tolower(static_cast<unsigned char>(a[i]));
        const int r = std::tolower(static_cast<unsigned char>(b[i]));
        if (l != r)
            return l < r ? -1 : 1;
        // Both characters are equal here, so a zero means both strings have ended; reading on
        // would pass their terminators.
        if (l == 0)
            break;
    }
    return 0;
}

char* _strlwr(char* text)
{
    for (char* c = text; c != nullptr && *c != '\0'; ++c)
        *c = char(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

char* _itoa(int value, char* buffer, int radix)
{
    if (buffer == nullptr)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Other radices show the bit pattern: -1 in radix 16 gives "ffffffff".
    const bool negative = radix == 10 && value < 0;
    // Negating as unsigned avoids signed overflow for INT_MIN, whose magnitude 2147483648 does not
    // fit an int.
    unsigned magnitude = negative ? 0u - unsigned(value) : unsigned(value);
    char digits[40];
    size_t count = 0;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and are copied in
    // reverse below.
    do {
        const unsigned digit = magnitude % unsigned(radix);
        digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= unsigned(radix);
    } while (magnitude != 0);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

// Splits "C:\maps\a.b.txt" into "C:", "\maps\", "a.b" and ".txt". A null path leaves the outputs
// untouched.
void _splitpath(const char* path, char* drive, char* directory, char* name, char* extension)
{
    if (path == nullptr)
        return;
    const char* rest = path;
    if (path[0] != '\0' && path[1] == ':') {
        CopyPart(drive, path, path + 2);
        rest = path + 2;
    } else if (path[0] == '\\' && path[1] == '\\') {
        CopyPart(drive, path, path + 1);
    } else {
        CopyPart(drive, path, path);
    }
    const char* lastSeparator = nullptr;
    for (const char* c = rest; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/')
            lastSeparator = c;
    }
    const char* nameStart = lastSeparator != nullptr ? lastSeparator + 1 : rest;
    CopyPart(directory, rest, nameStart);
    // The search starts after the last separator, so a dot in a folder name is not taken for an
    // extension. A name such as ".cfg" gives an empty name and the extension ".cfg".
    const char* dot = std::strrchr(nameStart, '.');
    const char* nameEnd = dot != nullptr ? dot : nameStart + std::strlen(nameStart);
    CopyPart(name, nameStart, nameEnd);
    CopyPart(extension, nameEnd, nameStart + std::strlen(nameStart));
}

// Adds punctuation just where it is missing: "C", "maps", "a" and "txt" give "C:maps\a.txt". Null
// or empty parts are left out.
void _makepath(char* buffer, const char* drive, const char* directory, const char* name, const char* extension)
{
    if (buffer == nullptr)
        return;
    std::string path;
    if (drive != nullptr && drive[0] != '\0') {
        path += drive;
        if (path.back() != ':')
            path += ':';
    }
    if (directory != nullptr && directory[0] != '\0') {
        path += directory;
        if (path.back() != '\\' && path.back() != '/')
            path += '\\';
    }
    if (name != nullptr)
        path += name;
    if (extension != nullptr && extension[0] != '\0') {
        if (extension[0] != '.')
            path += '.';
        path += extension;
    }
    CopyOut(path, buffer, 260);
}

long _filelength(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 ? long(st.st_size) : -1L;
}

int _fileno(FILE* file)
{
    return file == nullptr ? -1 : fileno(file);
}

intptr_t _spawnl(int, const char*, const char*, ...)
{
    return 2;
}

void* _aligned_malloc(size_t size, size_t alignment)
{
    // A power of two has a single bit set, so clearing its lowest bit with alignment - 1 must
    // leave zero.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (alignment < 16)
        alignment = 16;
    // Subtracting from SIZE_MAX keeps the check itself from overflowing, as the sum passed to
    // malloc could.
    if (size > SIZE_MAX - alignment - kHeader) {
        errno = ENOMEM;
        return nullptr;
    }
    char* raw = static_cast<char*>(std::malloc(size + alignment + kHeader));
    if (raw == nullptr)
        return nullptr;
    // Leaves room for the header, then rounds up. With raw at 0x1010 and alignment 64, first is
    // 0x1020, the block 0x1040 and its header 0x1030.
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeader;
    void* block = reinterpret_cast<void*>((first + alignment - 1) & ~uintptr_t(alignment - 1));
    *HeaderOf(block) = AlignedHeader { raw, size };
    return block;
}

void _aligned_free(void* block)
{
    if (block != nullptr)
        std::free(HeaderOf(block)->raw);
}

// Success moves the data to a new block, even when shrinking, so old pointers into it become
// invalid.
void* _aligned_realloc(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return _aligned_malloc(size, alignment);
    if (size == 0) {
        _aligned_free(block);
        return nullptr;
    }
    void* moved = _aligned_malloc(size, alignment);
    if (moved == nullptr)
        return nullptr;  // the old block stays valid
    const size_t old = HeaderOf(block)->size;
    // The smaller size bounds both the read and the write; when growing, the bytes past the old
    // size are uninitialised.
    std::memcpy(moved, block, old < size ? old : size);
    _aligned_free(block);
    return moved;
}

namespace QEL {

// The top byte holds two digits, then come one digit for the second part and one for the third.
// The low 16 bits play no part.
void FormatNumVersion(uint32_t version, char* buffer, size_t size)
{
    std::string text;
    AppendBcdDigitPair(text, version >> 24, true);
    text += '.';
    text += char('0' + ((version >> 20) & 0xF));
    const unsigned bugFix = (version >> 16) & 0xF;
    if (bugFix != 0) {
        text += '.';
        text += char('0' + bugFix);
    }
    CopyOut(text, buffer, size);
}

// Here each part is a whole byte of two digits, so 0x00101002 gives "10.10.2". A zero last part is
// dropped along with its dot.
void FormatSystemVersion(uint32_t version, char* buffer, size_t size)
{
    std::string text;
    AppendBcdDigitPair(text, (version >> 16) & 0xFF, true);
    text += '.';
    AppendBcdDigitPair(text, (version >> 8) & 0xFF, true);
    if ((version & 0xFF) != 0) {
        text += '.';
        AppendBcdDigitPair(text, version & 0xFF, true);
    }
    CopyOut(text, buffer, size);
}

}  // namespace QEL
