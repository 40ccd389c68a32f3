/*
 * Turns game file names into Windows paths and keeps the process-wide base directory they are
 * joined to. The base comes from a caller's string, the temporary folder or the current directory,
 * and JovMapPath reads it on each call, so a change affects only names mapped later. The remaining
 * functions work on the caller's buffers alone.
 */
#include "JovTech/Core/LibJOV/JovPath.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

char gBaseDirectory[kJovMaxPath] = "";
JovTempPathSource gTempPathSource = nullptr;

void SlashesToBackslashes(char* text)
{
    for (char* p = text; *p; ++p)
        if (*p == '/')
            *p = '\\';
}

} // namespace

char* JovMapPath(char* buffer, size_t size, const char* name, int kind)
{
    if (!name || !buffer || size == 0)
        return nullptr;
    // Only one leading "./" is dropped.
    if (std::strlen(name) > 1 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name += 2;
    const char* base = JovBaseDirectory(kind);
    const size_t baseLength = std::strlen(base);
    // A name that already starts with the base, in any letter case, does not get it twice. With
    // base "C:\Game\", both "./a/b.txt" and "c:\game\a/b.txt" lead to a\b.txt in that folder.
    if (baseLength && _strnicmp(name, base, baseLength) == 0)
        base = "";
    // A path that does not fit would name another file: refuse it.
    const int written = std::snprintf(buffer, size, "%s%s", base, name);
    // snprintf returns the full length without the terminator, so 260 characters are already too
    // many for 260 bytes.
    if (written < 0 || size_t(written) >= size) {
        buffer[0] = '\0';
        return nullptr;
    }
    SlashesToBackslashes(buffer);
    return buffer;
}

const char* JovBaseDirectory(int kind) { return (kind == 1 || kind == 2) ? gBaseDirectory : ""; }

// The directory must end in a separator, since JovMapPath joins base and name without adding one.
bool JovSetBaseDirectory(const char* directory)
{
    if (!directory || std::strlen(directory) >= sizeof(gBaseDirectory))
        return false;
    std::strcpy(gBaseDirectory, directory);
    return true;
}

namespace {

// A folder followed by '\\' becomes the base directory; unchanged when it
// cannot be found or does not fit.
void SetBaseDirectoryToFolder(bool (*find)(char*, size_t))
{
    char folder[kJovMaxPath];
    // One byte is held back for the backslash appended below.
    if (!find(folder, sizeof(folder) - 1))
        return;
    std::strcat(folder, "\\");
    JovSetBaseDirectory(folder);
}

bool TemporaryFolder(char* buffer, size_t size)
{
    if (!gTempPathSource)
        return jov::sys::TemporaryFolder(buffer, size);
    if (!gTempPathSource(buffer, size) || buffer[0] == '\0')
        return false;
    size_t length = std::strlen(buffer);
    // Trailing separators go because the caller appends its own; a lone separator stays.
    while (length > 1 && (buffer[length - 1] == '\\' || buffer[length - 1] == '/'))
        buffer[--length] = '\0';
    return true;
}

} // namespace

void JovSetTempPathSource(JovTempPathSource source) { gTempPathSource = source; }

void JovSetBaseDirectoryToTemp() { SetBaseDirectoryToFolder(TemporaryFolder); }
void JovSetBaseDirectoryToCwd() { SetBaseDirectoryToFolder(jov::sys::CurrentFolder); }

char* JovPathToBackslashes(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return destination;
    std::strncpy(destination, source ? source : "", size);
    // strncpy leaves no terminator when the source fills the buffer.
    destination[size - 1] = '\0';
    SlashesToBackslashes(destination);
    return destination;
}

// Scans backwards to the last separator, noting the first dot met, which is the last one in the
// name. Stripping turns "a.b/c.tar.gz" into "c.tar"; the dot in the folder is never reached. A
// name too long for the buffer is cut.
char* JovPathFileName(char* destination, size_t size, const char* path, bool stripExtension)
{
    if (!destination || size < 1)
        return nullptr;
    if (!path) {
        destination[0] = '\0';
        return destination;
    }
    const char* end = path + std::strlen(path);
    const char* dot = nullptr;
    const char* name = path;
    for (const char* p = end; p > path; --p) {
        const char c = p[-1];
        if (c == '/' || c == '\\') {
            name = p;
            break;
        }
        if (c == '.' && !dot)
            dot = p - 1;
    }
    const size_t length = size_t(((dot && stripExtension) ? dot : end) - name);
    const size_t copy = length < size - 1 ? length : size - 1;
    std::memcpy(destination, name, copy);
    destination[copy] = '\0';
    destination[size - 1] = '\0';
    return destination;
}

void JovFileSystemInit() {}
