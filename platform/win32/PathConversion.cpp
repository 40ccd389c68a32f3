/*
 * Rewrites path text in stages, with ConvertPath as the core: decode to UTF-8, replace a leading
 * symbolic prefix, drop a drive letter, turn the slashes, encode. The char-buffer, system and wide
 * forms all go through it, while ToGamePath and HFSToPOSIXPath do their own separator changes. The
 * game name and Resources folder are process-wide settings behind one lock, read at each
 * conversion that needs them. They must be set before such paths are converted; until then the
 * Resources prefix stands for an empty string.
 */
#include "platform/win32/PathConversion.h"

#include <CoreServices/Folders.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct PathSettings {
    std::mutex lock;
    std::string gameName = "QuorvaneOvertide";
    std::string resources;
};

// Allocated once and not destroyed, so a conversion during process exit still finds the lock and
// strings alive.
PathSettings& Settings()
{
    static auto* settings = new PathSettings;
    return *settings;
}

struct Prefix {
    const char* text;
    OSType folder;  // 0 for the two prefixes that are not special folders
};

// The closing brace is part of each text, so no entry can match the start of another and the order
// does not matter.
constexpr Prefix kFolderPrefixes[] = {
    { "{kDocumentsFolderType}", kDocumentsFolderType },
    { "{kApplicationSupportFolderType}", kApplicationSupportFolderType },
    { "{kPreferencesFolderType}", kPreferencesFolderType },
    { "{kTemporaryFolderType}", kTemporaryFolderType },
    { "{kSharedUserDataFolderType}", kSharedUserDataFolderType },
    { "{kCachedDataFolderType}", kCachedDataFolderType },
    { "{kLogsFolderType}", kLogsFolderType },
};

bool Decode(const char* text, CFStringEncoding encoding, std::string* utf8)
{
    if (encoding == kCFStringEncodingUTF8) {
        // The string is made only to check that the bytes are valid UTF-8; the text itself is
        // copied unchanged.
        CFStringRef check = CFStringCreateWithCString(nullptr, text, encoding);
        if (check == nullptr)
            return false;
        CFRelease(check);
        utf8->assign(text);
        return true;
    }
    CFStringRef string = CFStringCreateWithCString(nullptr, text, encoding);
    if (string == nullptr)
        return false;
    // Length counts UTF-16 units, and a unit needs at most 3 bytes in UTF-8 (a surrogate pair
    // takes 4 for two), plus the terminator.
    std::vector<char> buffer(size_t(CFStringGetLength(string)) * 3 + 1);
    const bool ok = CFStringGetCString(string, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8);
    CFRelease(string);
    if (ok)
        utf8->assign(buffer.data());
    return ok;
}

bool Encode(const std::string& utf8, CFStringEncoding encoding, std::string* out)
{
    if (encoding == kCFStringEncodingUTF8) {
        *out = utf8;
        return true;
    }
    CFStringRef string = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
    if (string == nullptr)
        return false;
    // Enough for single-byte encodings such as Mac Roman, where text never grows: "é" shrinks from
    // 2 bytes to 1. A character the encoding lacks makes the conversion fail.
    std::vector<char> buffer(utf8.size() + 1);
    const bool ok = CFStringGetCString(string, buffer.data(), CFIndex(buffer.size()), encoding);
    CFRelease(string);
    if (ok)
        out->assign(buffer.data());
    return ok;
}

// The prefix part of a game path that starts with '{'; `consumed` gets the
// prefix's length. A prefix that is not known is left in place.
std::string PrefixPath(const std::string& path, size_t* consumed)
{
    *consumed = 0;
    static const std::string volume = "{kMacVolumeName}";
    static const std::string resources = "{kMacAppResources}";
    // The separator after the volume name is consumed too, as the returned "/" replaces it:
    // "{kMacVolumeName}Disk\Data\a" leaves "Data\a" and ends as "/Data/a".
    if (path.compare(0, volume.size(), volume) == 0) {
        // One volume here: every volume name stands for the root.
        const size_t end = path.find_first_of("\\/", volume.size());
        *consumed = end == std::string::npos ? path.size() : end + 1;
        return "/";
    }
    // The folder comes back as it was set, with no slash added, so the separator must come from
    // the rest of the path. The copy is made while the lock is held.
    if (path.compare(0, resources.size(), resources) == 0) {
        *consumed = resources.size();
        std::lock_guard<std::mutex> held(Settings().lock);
        return Settings().resources;
    }
    for (const Prefix& prefix : kFolderPrefixes) {
        const size_t length = std::strlen(prefix.text);
        if (path.compare(0, length, prefix.text) != 0)
            continue;
        *consumed = length;
        std::string folder;
        if (!QEL::SpecialFolderPath(prefix.folder, &folder))
            return std::string();
        // Documents alone gets one more folder level above the game's.
        if (prefix.folder == kDocumentsFolderType)
            folder += "/Tessary";
        // GameName takes the settings lock itself, and that lock is not recursive, so it must not
        // be held here.
        return folder + "/" + QEL::GameName();
    }
    return std::string();
}

}  // namespace

namespace QEL {

void SetGameName(const std::string& utf8Name)
{
    std::lock_guard<std::mutex> held(Settings().lock);
    Settings().gameName = utf8Name;
}

std::string GameName()
{
    std::lock_guard<std::mutex> held(Settings().lock);
    return Settings().gameName;
}

void SetAppResourcesPath(const std::string& utf8Path)
{
    std::lock_guard<std::mutex> held(Settings().lock);
    Settings().resources = utf8Path;
}

// Leaves the output untouched on failure, which includes a path too long for the buffer.
bool SpecialFolderPath(unsigned folderType, std::string* utf8Path)
{
    FSRef ref {};
    if (FSFindFolder(kUserDomain, OSType(folderType), kCreateFolder, &ref) != noErr)
        return false;
    UInt8 buffer[kPathBufferSize];
    if (FSRefMakePath(&ref, buffer, sizeof(buffer)) != noErr)
        return false;
    utf8Path->assign(reinterpret_cast<char*>(buffer));
    return true;
}

bool ConvertPath(const char* gamePath, std::string* output, CFStringEncoding inputEncoding,
                 CFStringEncoding outputEncoding)
{
    std::string path;
    if (gamePath == nullptr || output == nullptr || !Decode(gamePath, inputEncoding, &path))
        return false;
    std::string result;
    size_t rest = 0;
    if (!path.empty() && path[0] == '{')
        result = PrefixPath(path, &rest);
    std::string tail = path.substr(rest);
    // Searches only after the prefix and cuts through the first colon: "C:\Data\a.txt" becomes
    // "\Data\a.txt", then "/Data/a.txt".
    const size_t colon = tail.find(':');
    if (colon != std::string::npos)
        tail.erase(0, colon + 1);  // drive letters ("C:")
    // Byte-wise replacement works because the text is UTF-8 here, where a backslash byte is never
    // part of a longer character. Done before decoding, it could damage some multi-byte encodings.
    for (char& c : tail) {
        if (c == '\\')
            c = '/';
    }
    result += tail;
    std::string encoded;
    // The limit applies to the encoded bytes: 1023 pass, 1024 do not. The output is assigned only
    // after this check.
    if (!Encode(result, outputEncoding, &encoded) || encoded.size() >= kPathBufferSize)
        return false;
    *output = std::move(encoded);
    return true;
}

// The output buffer must have room for kPathBufferSize bytes, since no size is passed. Converting
// in place is refused.
bool ConvertPath(const char* gamePath, char* output, CFStringEncoding inputEncoding, CFStringEncoding outputEncoding)
{
    if (gamePath == nullptr || output == nullptr || gamePath == output)
        return false;
    std::string converted;
    if (!ConvertPath(gamePath, &converted, inputEncoding, outputEncoding))
        return false;
    std::memcpy(output, converted.c_str(), converted.size() + 1);
    return true;
}

bool ToSystemPath(const char* gamePath, std::string* output, CFStringEncoding inputEncoding)
{
    return ConvertPath(gamePath, output, inputEncoding, kCFStringEncodingUTF8);
}

bool ConvertWidePath(const wchar_t* gamePath, std::wstring* output)
{
    if (gamePath == nullptr || output == nullptr)
        return false;
    std::string utf8;
    for (const wchar_t* c = gamePath; *c != L'\0'; ++c) {
        const char32_t code = char32_t(*c);
        if (code < 0x80) {
            utf8.push_back(char(code));
        } else if (code < 0x800) {
            utf8.push_back(char(0xC0 | (code >> 6)));
            utf8.push_back(char(0x80 | (code & 0x3F)));
        } else {
            // Characters above 0xFFFF become the replacement character U+FFFD, so three bytes are
            // the longest form. For example, 0x20AC gives E2 82 AC.
            const char32_t bmp = code > 0xFFFF ? 0xFFFD : code;
            utf8.push_back(char(0xE0 | (bmp >> 12)));
            utf8.push_back(char(0x80 | ((bmp >> 6) & 0x3F)));
            utf8.push_back(char(0x80 | (bmp & 0x3F)));
        }
    }
    std::string converted;
    // The 1023-byte limit therefore counts UTF-8 bytes, not wide characters.
    if (!ConvertPath(utf8.c_str(), &converted, kCFStringEncodingUTF8, kCFStringEncodingUTF8))
        return false;
    CFStringRef string = CFStringCreateWithCString(nullptr, converted.c_str(), kCFStringEncodingUTF8);
    if (string == nullptr)
        return false;
    output->clear();
    for (CFIndex i = 0; i < CFStringGetLength(string); ++i)
        output->push_back(wchar_t(CFStringGetCharacterAtIndex(string, i)));
    CFRelease(string);
    return true;
}

// Only the separators and the encoding change: "/Data/a" becomes "\Data\a", with no drive letter
// or symbolic prefix put back. No length limit applies.
bool ToGamePath(const char* systemPath, std::string* output, CFStringEncoding outputEncoding)
{
    if (systemPath == nullptr || output == nullptr)
        return false;
    std::string path = systemPath;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return Encode(path, outputEncoding, output);
}

bool HFSToPOSIXPath(const char* hfsPath, std::string* output)
{
    if (hfsPath == nullptr || output == nullptr)
        return false;
    std::string path = hfsPath;
    const size_t colon = path.find(':');
    if (colon == std::string::npos) {
        *output = path;
        return path.size() < kPathBufferSize;
    }
    std::string rest = path.substr(colon + 1);
    // The two characters swap roles, because an HFS name may contain a slash: "Disk:Docs:a/b"
    // becomes "/Docs/a:b".
    for (char& c : rest) {
        if (c == ':')
            c = '/';
        else if (c == '/')
            c = ':';
    }
    *output = "/" + rest;
    // Here the output is already written when an overlong path returns false.
    return output->size() < kPathBufferSize;
}

}  // namespace QEL
