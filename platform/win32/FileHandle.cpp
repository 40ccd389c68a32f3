#include "platform/win32/FileHandle.h"

#include "platform/win32/CRuntimeFiles.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/FileRoutines.h"
#include "platform/win32/FileTimes.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathConversion.h"
#include "platform/win32/WideStrings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

FileHANDLE* AsFile(HANDLE handle)
{
    return dynamic_cast<FileHANDLE*>(HANDLE_Mac::FromHandle(handle));
}

// Resolves a game path; false when it cannot be converted or does not exist.
bool Resolve(LPCSTR name, std::string* system, FSRef* ref, bool* isFolder)
{
    if (name == nullptr || !QEL::ToSystemPath(name, system))
        return false;
    Boolean folder = false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(system->c_str()), ref, &folder) != noErr)
        return false;
    *isFolder = folder;
    return true;
}

}  // namespace

FileHANDLE::FileHANDLE(FSIORefNum fork, const FSRef& ref, DWORD access, DWORD flags)
    : mFork(fork), mRef(ref), mAccess(access), mFlags(flags)
{
}

FileHANDLE::~FileHANDLE()
{
    FSCloseFork(mFork);
}

namespace QEL {

DWORD FileManagerResultToError(OSErr result)
{
    switch (result) {
    case noErr: return ERROR_SUCCESS;
    case eofErr: return ERROR_HANDLE_EOF;
    case dskFulErr: return ERROR_DISK_FULL;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace QEL

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    constexpr DWORD kReadBits = GENERIC_READ | 0x80u;
    constexpr DWORD kWriteBits = GENERIC_WRITE | 0x100u;
    if (access == 0 || (access & ~(kReadBits | kWriteBits)) != 0)
        return INVALID_HANDLE_VALUE;
    const bool read = (access & kReadBits) != 0;
    const bool write = (access & kWriteBits) != 0;
    const SInt8 permission = read && write ? fsRdWrPerm : (write ? fsWrPerm : fsRdPerm);

    std::string system;
    if (name == nullptr)
        return INVALID_HANDLE_VALUE;
    if (!QEL::ToSystemPath(name, &system)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    FSRef ref {};
    Boolean isFolder = false;
    const bool exists = FSPathMakeRef(reinterpret_cast<const UInt8*>(system.c_str()), &ref, &isFolder) == noErr;
    if (!exists || isFolder) {
        QEL::ParentAndName leaf {};
        if (QEL::SplitPath(system.c_str(), &leaf) != noErr)
            return INVALID_HANDLE_VALUE;
        if (disposition != CREATE_NEW && disposition != CREATE_ALWAYS && disposition != OPEN_ALWAYS) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const UInt32 permissions = 0666;
        if (QEL::CreateFileWithType(&leaf, &ref, &permissions) != noErr)
            return INVALID_HANDLE_VALUE;
    } else if (disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    FSIORefNum fork = 0;
    if (FSOpenFork(&ref, 0, nullptr, permission, &fork) != noErr)
        return INVALID_HANDLE_VALUE;
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
        FSSetForkSize(fork, fsFromStart, 0) != noErr) {
        FSCloseFork(fork);
        return INVALID_HANDLE_VALUE;
    }
    return new FileHANDLE(fork, ref, access, flagsAndAttributes);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped)
{
    FileHANDLE* handle = AsFile(file);
    if (handle == nullptr)
        return FALSE;
    if (handle->IsAsynchronous())
        return ReadFileEx(file, buffer, count, overlapped, nullptr);
    ByteCount actual = 0;
    const OSErr result = FSReadFork(handle->Fork(), fsFromStart, SInt64(handle->position), count, buffer, &actual);
    handle->position += actual;
    if (read != nullptr)
        *read = DWORD(actual);
    return result == noErr || result == eofErr ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    FileHANDLE* handle = AsFile(file);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ByteCount actual = 0;
    const OSErr result = FSWriteFork(handle->Fork(), fsFromStart, SInt64(handle->position), count, buffer, &actual);
    handle->position += actual;
    if (written != nullptr)
        *written = DWORD(actual);
    if (result != noErr) {
        SetLastError(QEL::FileManagerResultToError(result));
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method)
{
    FileHANDLE* handle = AsFile(file);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const LONGLONG move = distanceHigh != nullptr ? LONGLONG((ULONGLONG(DWORD(*distanceHigh)) << 32) | DWORD(distance))
                                                  : LONGLONG(distance);
    LONGLONG base = 0;
    if (method == FILE_CURRENT) {
        base = LONGLONG(handle->position);
    } else if (method == FILE_END) {
        SInt64 size = 0;
        FSGetForkSize(handle->Fork(), &size);
        base = size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base + move < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    handle->position = ULONGLONG(base + move);
    if (distanceHigh != nullptr)
        *distanceHigh = LONG(handle->position >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(handle->position);
}

DWORD GetFileSize(HANDLE file, LPDWORD high)
{
    FileHANDLE* handle = AsFile(file);
    SInt64 size = 0;
    if (handle == nullptr || FSGetForkSize(handle->Fork(), &size) != noErr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_SIZE;
    }
    if (high != nullptr)
        *high = DWORD(UInt64(size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(size);
}

BOOL DeleteFileA(LPCSTR name)
{
    return QEL::remove(name) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES)
{
    std::string system;
    FSRef ref {};
    bool isFolder = false;
    if (Resolve(name, &system, &ref, &isFolder) && isFolder) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return QEL::_mkdir(name, 0777) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security)
{
    std::string narrow;
    if (!QEL::WideToNarrow(name, &narrow))
        return FALSE;
    return CreateDirectoryA(narrow.c_str(), security);
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes)
{
    std::string system;
    FSRef ref {};
    bool isFolder = false;
    if (!Resolve(name, &system, &ref, &isFolder))
        return FALSE;
    const bool lock = (attributes & FILE_ATTRIBUTE_READONLY) != 0 && attributes != 0x80 && attributes != 0x90;
    FSCatalogInfo info {};
    info.nodeFlags = lock ? kFSNodeLockedMask : 0;
    return FSSetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info) == noErr ? TRUE : FALSE;
}

BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (level != GetFileExInfoStandard || info == nullptr)
        return FALSE;
    std::string system;
    FSRef ref {};
    bool isFolder = false;
    if (!Resolve(name, &system, &ref, &isFolder)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    FSCatalogInfo catalog {};
    if (FSGetCatalogInfo(&ref, kFSCatInfoGettableInfo, &catalog, nullptr, nullptr, nullptr) != noErr)
        return FALSE;
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    std::memset(out, 0, sizeof(*out));
    out->dwFileAttributes = QEL::CatalogAttributes(catalog);
    if (out->dwFileAttributes == 0)
        out->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    out->ftCreationTime = QEL::ToFileTime(catalog.createDate);
    out->ftLastAccessTime = QEL::ToFileTime(catalog.accessDate);
    out->ftLastWriteTime = QEL::ToFileTime(catalog.contentModDate);
    out->nFileSizeHigh = DWORD(catalog.dataLogicalSize >> 32);
    out->nFileSizeLow = DWORD(catalog.dataLogicalSize);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists)
{
    if (existing == nullptr || newName == nullptr)
        return FALSE;
    std::string sourcePath;
    FSRef source {};
    bool isFolder = false;
    if (!Resolve(existing, &sourcePath, &source, &isFolder) || isFolder)
        return FALSE;
    std::string destinationPath;
    FSRef destination {};
    if (Resolve(newName, &destinationPath, &destination, &isFolder) && (isFolder || failIfExists))
        return FALSE;
    if (destinationPath.empty() && !QEL::ToSystemPath(newName, &destinationPath))
        return FALSE;
    // The bytes go to a sibling first and replace the destination only once
    // they are all there, so a failed copy never costs an existing file.
    const std::string partialPath = destinationPath + ".partial-" + std::to_string(getpid());
    QEL::ParentAndName leaf {};
    FSRef partial {};
    if (QEL::SplitPath(partialPath.c_str(), &leaf) != noErr ||
        FSCreateFileUnicode(&leaf.parent, leaf.name.length, leaf.name.unicode, kFSCatInfoNone, nullptr, &partial,
                            nullptr) != noErr)
        return FALSE;
    FSCatalogInfo info {};
    if (FSGetCatalogInfo(&source, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr) {
        FileInfo finder {};
        std::memcpy(&finder, info.finderInfo, sizeof(finder));
        if (finder.fileType != 0 || finder.fileCreator != 0)
            QEL::SetFileTypeAndCreator(&partial, finder.fileCreator, finder.fileType);
    }
    FSIORefNum from = 0;
    FSIORefNum to = 0;
    bool copied = false;
    if (FSOpenFork(&source, 0, nullptr, fsRdPerm, &from) == noErr) {
        if (FSOpenFork(&partial, 0, nullptr, fsWrPerm, &to) == noErr) {
            std::vector<char> buffer(0x4000);
            copied = QEL::CopyForkData(from, to, buffer.data(), buffer.size()) == noErr;
            FSCloseFork(to);
        }
        FSCloseFork(from);
    }
    if (!copied || std::rename(partialPath.c_str(), destinationPath.c_str()) != 0) {
        std::remove(partialPath.c_str());
        return FALSE;
    }
    return TRUE;
}
