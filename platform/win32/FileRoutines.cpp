#include "platform/win32/FileRoutines.h"

#include "platform/win32/FileTypeMap.h"
#include "platform/win32/PathConversion.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WideStrings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::string Extension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return name.substr(dot);
}

}  // namespace

namespace QEL {

OSErr GetBundleLocation(FSRef* bundle)
{
    if (bundle == nullptr)
        return paramErr;
    return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(BundlePath().c_str()), bundle, nullptr));
}

bool IsBundleFolder()
{
    FSRef bundle {};
    FSCatalogInfo info {};
    return GetBundleLocation(&bundle) == noErr &&
           FSGetCatalogInfo(&bundle, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) == noErr &&
           (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

OSErr GetDataFolder(FSRef* folder)
{
    if (folder == nullptr)
        return paramErr;
    // The path resolution follows symbolic links (chains too), which stand
    // for aliases here.
    std::string bundle = BundlePath();
    const size_t slash = bundle.find_last_of('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : bundle.substr(0, slash);
    const std::string assets = (parent == "/" ? "" : parent) + "/Assets";
    return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(assets.c_str()), folder, nullptr));
}

bool MakeDirectories(const char* path)
{
    if (path == nullptr)
        return false;
    std::string target = path;
    if (target.empty() || target == "/")
        return true;
    if (::mkdir(target.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    if (target.back() == '/')
        target.pop_back();
    if (target.find('/', 1) == std::string::npos)
        return false;
    for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1)) {
        const std::string prefix = target.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(target.c_str(), 0777) == 0 || errno == EEXIST;
}

OSErr SplitPath(const char* systemPath, ParentAndName* leaf)
{
    if (systemPath == nullptr || leaf == nullptr)
        return paramErr;
    std::string path = systemPath;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Boolean isFolder = false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &leaf->parent, &isFolder) != noErr || !isFolder)
        return paramErr;
    CFStringRef text = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
    if (text == nullptr)
        text = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingMacRoman);
    const OSErr result = CFStringToHFSName(&leaf->name, text);
    if (text != nullptr)
        CFRelease(text);
    return result;
}

OSErr SplitGamePath(const char* gamePath, ParentAndName* leaf)
{
    std::string system;
    if (!ToSystemPath(gamePath, &system))
        return bdNamErr;
    return SplitPath(system.c_str(), leaf);
}

OSErr PathToRef(const char* macRomanPath, FSRef* ref, bool* isFolder)
{
    std::string utf8;
    if (macRomanPath == nullptr || ref == nullptr)
        return paramErr;
    CFStringRef text = CFStringCreateWithCString(nullptr, macRomanPath, kCFStringEncodingMacRoman);
    char buffer[kPathBufferSize];
    const bool ok = text != nullptr && CFStringGetCString(text, buffer, sizeof(buffer), kCFStringEncodingUTF8);
    if (text != nullptr)
        CFRelease(text);
    if (!ok)
        return bdNamErr;
    Boolean folder = false;
    const OSErr result = OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(buffer), ref, &folder));
    if (isFolder != nullptr)
        *isFolder = folder;
    return result;
}

OSErr GamePathToRef(const char* gamePath, FSRef* ref, bool* isFolder)
{
    std::string system;
    if (!ToSystemPath(gamePath, &system))
        return bdNamErr;
    Boolean folder = false;
    const OSErr result = OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(system.c_str()), ref, &folder));
    if (isFolder != nullptr)
        *isFolder = folder;
    return result;
}

OSErr WidePathToRef(const wchar_t* gamePath, FSRef* ref, bool* isFolder)
{
    std::wstring converted;
    std::string utf8;
    if (!ConvertWidePath(gamePath, &converted) || !WideToNarrow(converted.c_str(), &utf8, kCFStringEncodingUTF8))
        return bdNamErr;
    Boolean folder = false;
    const OSErr result = OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(utf8.c_str()), ref, &folder));
    if (isFolder != nullptr)
        *isFolder = folder;
    return result;
}

OSErr GetParentRef(const FSRef* ref, FSRef* parent)
{
    return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, parent);
}

OSErr SetDefaultFolder(const FSRef* folder)
{
    FSCatalogInfo info {};
    if (FSGetCatalogInfo(folder, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) != noErr ||
        (info.nodeFlags & kFSNodeIsDirectoryMask) == 0)
        return paramErr;
    UInt8 path[kPathBufferSize];
    if (const OSStatus error = FSRefMakePath(folder, path, sizeof(path)))
        return OSErr(error);
    return ChangeDirectory(reinterpret_cast<char*>(path)) == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr SetFileTypeAndCreator(const FSRef* ref, OSType creator, OSType type)
{
    FSCatalogInfo info {};
    if (const OSErr error = FSGetCatalogInfo(ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr))
        return error;
    FileInfo finder {};
    std::memcpy(&finder, info.finderInfo, sizeof(finder));
    finder.fileCreator = creator;
    finder.fileType = type;
    finder.finderFlags &= UInt16(~kIsInvisible);  // invisibility comes from the name here
    std::memcpy(info.finderInfo, &finder, sizeof(finder));
    return FSSetCatalogInfo(ref, kFSCatInfoFinderInfo, &info);
}

OSErr CreateFileWithType(const ParentAndName* leaf, FSRef* created, const UInt32* permissions)
{
    if (leaf == nullptr)
        return paramErr;
    char name[kPathBufferSize];
    NameToCString(leaf, name, sizeof(name));
    OSType creator = 0;
    OSType type = 0;
    LookupFilenameExtension(Extension(name).c_str(), &creator, &type);
    FSCatalogInfo info {};
    FSCatalogInfoBitmap which = kFSCatInfoNone;
    if (creator != 0 || type != 0) {
        FileInfo finder {};
        finder.fileCreator = creator;
        finder.fileType = type;
        std::memcpy(info.finderInfo, &finder, sizeof(finder));
        which |= kFSCatInfoFinderInfo;
    }
    if (permissions != nullptr) {
        info.permissions[2] = *permissions;
        which |= kFSCatInfoPermissions;
    }
    return FSCreateFileUnicode(&leaf->parent, leaf->name.length, leaf->name.unicode, which, &info, created, nullptr);
}

OSErr CopyForkData(FSIORefNum source, FSIORefNum destination, void* buffer, ByteCount bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return paramErr;
    SInt64 size = 0;
    if (OSErr error = FSGetForkSize(source, &size))
        return error;
    if (OSErr error = FSSetForkSize(destination, fsFromStart, size))
        return error;
    FSSetForkPosition(source, fsFromStart, 0);
    FSSetForkPosition(destination, fsFromStart, 0);
    const ByteCount chunk = bufferSize >= 4096 ? bufferSize / 4096 * 4096 : bufferSize;
    for (;;) {
        ByteCount got = 0;
        const OSErr read = FSReadFork(source, fsAtMark, 0, chunk, buffer, &got);
        if (read != noErr && read != eofErr)
            return read;
        if (got > 0) {
            if (OSErr error = FSWriteFork(destination, fsAtMark, 0, got, buffer, nullptr))
                return error;
        }
        if (read == eofErr)
            return noErr;
    }
}

void NameToCString(const ParentAndName* leaf, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = '\0';
    if (leaf == nullptr)
        return;
    CFStringRef text = CFStringCreateWithCharacters(nullptr, leaf->name.unicode, leaf->name.length);
    if (text == nullptr)
        return;
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), kCFStringEncodingMacRoman, '?', false,
                     reinterpret_cast<UInt8*>(buffer), CFIndex(size - 1), &used);
    buffer[used] = '\0';
    CFRelease(text);
}

OSErr CFStringToHFSName(HFSUniStr255* name, CFStringRef text)
{
    if (name == nullptr || text == nullptr)
        return paramErr;
    const CFIndex length = CFStringGetLength(text);
    if (length == 0)
        return errFSMissingName;
    if (length >= 256)
        return errFSNameTooLong;
    CFStringGetCharacters(text, CFRangeMake(0, length), name->unicode);
    name->length = UInt16(length);
    return noErr;
}

int ChangeDirectory(const char* systemPath)
{
    return systemPath == nullptr ? -1 : ::chdir(systemPath);
}

}  // namespace QEL
