// File URLs as absolute POSIX paths, and whole-file reads and writes of them.
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/CFURLAccess.h>

#include "sdk/macos/src/CFRuntime.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : CFTypeID { kURLTypeID = 29 };

} // namespace

// Equality and hash both use the path's bytes, and the path is const, so equal URLs hash alike for
// life. Equal casts without a check and must be given another __CFURL.
struct __CFURL : __CFType {
    explicit __CFURL(std::string p) : __CFType(kURLTypeID), path(std::move(p)) {}
    bool Equal(const __CFType& other) const override { return path == static_cast<const __CFURL&>(other).path; }
    CFHashCode Hash() const override { return std::hash<std::string>()(path); }
    const std::string path;
};

namespace {

const __CFURL* AsURL(CFURLRef url)
{
    return url && CFGetTypeID(url) == kURLTypeID ? static_cast<const __CFURL*>(url) : nullptr;
}

// Absolute, without a trailing '/' (except for the root itself).
std::string Normalise(std::string path)
{
    // A relative path is placed under the working directory: in /home, "a/b/" becomes "/home/a/b"
    // and an empty path becomes "/home". Segments such as ".." and doubled inner slashes stay as
    // written, so "/a/../b" and "/b" are different URLs. If getcwd fails, the path stays relative.
    if (path.empty() || path[0] != '/') {
        char cwd[4096] = {};
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + (path.empty() ? "" : "/" + path);
    }
    // Stopping at one character keeps the root: "///" shrinks to "/", not to an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

CFTypeID CFURLGetTypeID() { return kURLTypeID; }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style, Boolean)
{
    if (!path || style != kCFURLPOSIXPathStyle)
        return nullptr;
    return new __CFURL(Normalise(MacStandIn::UTF8Of(path)));
}

// The length alone bounds the path, so the bytes need no terminating NUL.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path, CFIndex length, Boolean)
{
    if (!path || length < 0)
        return nullptr;
    return new __CFURL(Normalise(std::string(reinterpret_cast<const char*>(path), static_cast<size_t>(length))));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component, Boolean)
{
    const __CFURL* base = AsURL(url);
    if (!base || !component)
        return nullptr;
    const std::string part = MacStandIn::UTF8Of(component);
    // The root already ends in '/', so no second one is added. An empty component leaves a
    // trailing slash that Normalise strips, which gives the base again.
    return new __CFURL(Normalise(base->path + (base->path == "/" ? "" : "/") + part));
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    const __CFURL* base = AsURL(url);
    if (!base)
        return nullptr;
    const size_t slash = base->path.find_last_of('/');
    // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0 and gives "/", as does the
    // root itself.
    return new __CFURL(slash == 0 || slash == std::string::npos ? "/" : base->path.substr(0, slash));
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style)
{
    const __CFURL* u = AsURL(url);
    if (!u || style != kCFURLPOSIXPathStyle)
        return nullptr;
    return MacStandIn::CreateCFString(u->path);
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    const __CFURL* u = AsURL(url);
    if (!u)
        return nullptr;
    const size_t slash = u->path.find_last_of('/');
    // "/a/b.txt" gives "b.txt". The root is handled apart, as the text after its slash is empty.
    // In a path without a slash, npos + 1 wraps to 0 and the whole path is taken.
    return MacStandIn::CreateCFString(u->path == "/" ? "/" : u->path.substr(slash + 1));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxLength)
{
    const __CFURL* u = AsURL(url);
    // The terminating NUL needs room too, so a path of 3 bytes needs a maxLength of at least 4. On
    // failure the buffer is left untouched.
    if (!u || !buffer || maxLength <= 0 || static_cast<CFIndex>(u->path.size()) >= maxLength)
        return false;
    std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
    return true;
}

// A Windows path is first turned into a POSIX one, so "a\b" under base "/x" becomes "/x/a/b".
CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef allocator, CFStringRef path, CFURLPathStyle style,
                                                     Boolean isDirectory, CFURLRef baseURL)
{
    if (!path || (style != kCFURLPOSIXPathStyle && style != kCFURLWindowsPathStyle))
        return nullptr;
    std::string text = MacStandIn::UTF8Of(path);
    if (style == kCFURLWindowsPathStyle) {
        if (text.size() >= 2 && text[1] == ':')
            return nullptr;   // no drives here
        for (char& c : text)
            if (c == '\\')
                c = '/';
    }
    const __CFURL* base = AsURL(baseURL);
    // An absolute path ignores the base. Without a usable base, a relative path falls to Normalise
    // and its working directory.
    if (!base || (!text.empty() && text[0] == '/'))
        return CFURLCreateFromFileSystemRepresentation(allocator, reinterpret_cast<const UInt8*>(text.data()),
                                                       CFIndex(text.size()), isDirectory);
    return new __CFURL(Normalise(base->path + (base->path == "/" ? "" : "/") + text));
}

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef, SInt32* errorCode)
{
    // The outputs are cleared before anything can fail, so a caller sees null rather than an old
    // value. properties stays null on success as well.
    if (properties)
        *properties = nullptr;
    if (resourceData)
        *resourceData = nullptr;
    const __CFURL* u = AsURL(url);
    std::string bytes;
    if (!u || !MacStandIn::ReadWholeFile(u->path, &bytes)) {
        if (errorCode)
            *errorCode = u ? kCFURLResourceNotFoundError : kCFURLUnknownError;
        return false;
    }
    // The caller owns the new data object and has to release it.
    if (resourceData)
        *resourceData = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    if (errorCode)
        *errorCode = 0;
    return true;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef, SInt32* errorCode)
{
    const __CFURL* u = AsURL(url);
    const auto fail = [errorCode](SInt32 code) {
        if (errorCode)
            *errorCode = code;
        return Boolean(false);
    };
    if (!u || !dataToWrite)
        return fail(kCFURLUnknownError);
    // The data goes to a neighbouring file that then replaces the target by rename, so a failed
    // write leaves the old contents in place. Being in the same folder keeps the rename within one
    // directory.
    const std::string partial = u->path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    // ENOENT here means that the folder is missing, since "wb" creates the file itself.
    if (!file)
        return fail(errno == ENOENT ? kCFURLResourceNotFoundError : kCFURLResourceAccessViolationError);
    const size_t length = size_t(CFDataGetLength(dataToWrite));
    const bool written = std::fwrite(CFDataGetBytePtr(dataToWrite), 1, length, file) == length;
    // fclose flushes what stdio still buffers, so a full disk may show up only here. It is kept
    // apart from the write test so that the file is closed after a short write too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), u->path.c_str()) != 0) {
        std::remove(partial.c_str());
        return fail(kCFURLUnknownError);
    }
    if (errorCode)
        *errorCode = 0;
    return true;
}
