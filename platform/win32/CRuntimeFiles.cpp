/*
 * Puts a path conversion in front of the C library's file calls. Functions that take a path run it
 * through Convert first, and a refused path returns the usual failure value with errno already
 * set, so callers handle it like a failed system call. On top of that, fopen can create folders
 * and _open can tag the file by its extension. The line reader takes no path and works on a stream
 * that is already open.
 */
#include "platform/win32/CRuntimeFiles.h"

#include "platform/win32/FileRoutines.h"
#include "platform/win32/FileTypeMap.h"
#include "platform/win32/PathConversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Converts a game path. Every Mac Roman text has a UTF-8 form, so the only
// refusal is a converted path past the working buffer: ENAMETOOLONG.
bool Convert(const char* path, std::string* system)
{
    if (path == nullptr) {
        errno = EFAULT;
        return false;
    }
    if (!QEL::ToSystemPath(path, system)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Works on the converted path and reports nothing, so a failure here does not affect the result of
// _open.
void GiveTypeAndCreator(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, as in "/maps.old/readme", which has no
    // extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return;
    OSType creator = 0;
    OSType type = 0;
    QEL::LookupFilenameExtension(path.c_str() + dot, &creator, &type);
    if (creator == 0 && type == 0)
        return;
    FSRef ref {};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
        QEL::SetFileTypeAndCreator(&ref, creator, type);
}

}  // namespace

namespace QEL {

FILE* fopen(const char* path, const char* mode)
{
    std::string system;
    if (mode == nullptr || !Convert(path, &system))
        return nullptr;
    // The leading :: is needed: inside this namespace a plain fopen would name this function
    // again.
    FILE* file = ::fopen(system.c_str(), mode);
    // Modes such as "r" and "r+" do not create files, so missing folders are left missing for
    // them.
    if (file == nullptr && (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr)) {
        const size_t slash = system.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && MakeDirectories(system.substr(0, slash).c_str()))
            file = ::fopen(system.c_str(), mode);
    }
    return file;
}

int _open(const char* path, int flags, int mode)
{
    std::string system;
    if (!Convert(path, &system))
        return -1;
    // The flags pass through unchanged, so they must be the system's own O_ values.
    const int fd = ::open(system.c_str(), flags, (flags & O_CREAT) ? mode : 0666);
    if (fd >= 0 && (flags & O_CREAT))
        GiveTypeAndCreator(system);
    return fd;
}

int _stat(const char* path, struct stat* out)
{
    std::string system;
    if (out == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return Convert(path, &system) ? ::stat(system.c_str(), out) : -1;
}

int _mkdir(const char* path, int mode)
{
    std::string system;
    return Convert(path, &system) ? ::mkdir(system.c_str(), mode_t(mode & 0xFFFF)) : -1;
}

int _unlink(const char* path)
{
    std::string system;
    return Convert(path, &system) ? ::unlink(system.c_str()) : -1;
}

int unlink(const char* path)
{
    return _unlink(path);
}

int remove(const char* path)
{
    std::string system;
    return Convert(path, &system) ? ::remove(system.c_str()) : -1;
}

int rename(const char* oldPath, const char* newPath)
{
    std::string from;
    std::string to;
    // Both paths are converted before anything is renamed, so a refusal of either leaves the disk
    // unchanged.
    if (!Convert(oldPath, &from) || !Convert(newPath, &to))
        return -1;
    return ::rename(from.c_str(), to.c_str());
}

// Holds the stream's lock for the whole line, which is what permits getc_unlocked; each exit after
// flockfile must release it.
char* fgets(char* buffer, int size, FILE* stream)
{
    if (buffer == nullptr || stream == nullptr || size < 1)
        return nullptr;
    // There is room for just the terminator, so nothing is read and the end of the file goes
    // unnoticed.
    if (size == 1) {
        buffer[0] = '\0';
        return buffer;
    }
    flockfile(stream);
    int stored = 0;
    // One byte stays free for the terminator; a longer line is delivered in pieces over several
    // calls.
    while (stored < size - 1) {
        const int c = getc_unlocked(stream);
        if (c == EOF) {
            // Null is returned just when nothing was read; a last line without an ending is still
            // delivered.
            if (stored == 0) {
                funlockfile(stream);
                return nullptr;
            }
            break;
        }
        if (c == '\n') {
            buffer[stored++] = '\n';
            break;
        }
        if (c == '\r') {
            buffer[stored++] = '\n';
            // Looks one character ahead to treat "\r\n" as one ending. For "a\rb" the 'b' is
            // pushed back and starts the next line.
            const int next = getc_unlocked(stream);
            if (next != '\n' && next != EOF)
                ungetc(next, stream);
            break;
        }
        buffer[stored++] = char(c);
    }
    buffer[stored] = '\0';
    funlockfile(stream);
    return buffer;
}

}  // namespace QEL
