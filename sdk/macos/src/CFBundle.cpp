// Bundles over a bundle folder: Info.plist read once, string tables read on
// first use and kept.
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFPropertyList.h>

#include "sdk/macos/src/CFRuntime.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"
#include "sdk/macos/src/StringsTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");

namespace {

enum : CFTypeID { kBundleTypeID = 31 };

bool IsFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

struct __CFBundle : __CFType {
    explicit __CFBundle(std::string p) : __CFType(kBundleTypeID), path(std::move(p)) {}
    ~__CFBundle() override { CFRelease(info); }

    std::string Resources() const { return path + "/Contents/Resources"; }

    // Localised folders first ("<region>.lproj", then "English.lproj" and
    // "en.lproj"), then the resources folder itself.
    std::vector<std::string> SearchFolders(const std::string& subFolder) const
    {
        std::vector<std::string> folders;
        const std::string sub = subFolder.empty() ? "" : "/" + subFolder;
        for (const std::string& region : {developmentRegion, std::string("English"), std::string("en")}) {
            if (region.empty())
                continue;
            const std::string folder = Resources() + "/" + region + ".lproj" + sub;
            if (IsFolder(folder))
                folders.push_back(folder);
        }
        folders.push_back(Resources() + sub);
        return folders;
    }

    const std::map<std::string, std::string>& Table(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = tables.find(name);
        if (it != tables.end())
            return it->second;
        std::map<std::string, std::string>& table = tables[name];
        // Entries of the localised table win over those of the shared one.
        const std::vector<std::string> folders = SearchFolders("");
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            const std::string file = *folder + "/" + name + ".strings";
            std::string text, error;
            if (!MacStandIn::ReadWholeFile(file, &text))
                continue;
            std::map<std::string, std::string> entries;
            if (!MacStandIn::ParseStringsTable(text, file, &entries, &error))
                std::fprintf(stderr, "bundle: %s\n", error.c_str());
            for (auto& [key, value] : entries)
                table[key] = std::move(value);
        }
        return table;
    }

    const std::string path;
    CFDictionaryRef info = nullptr;
    std::string developmentRegion;
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string>> tables;
};

namespace {

__CFBundle* AsBundle(CFBundleRef bundle)
{
    return bundle && CFGetTypeID(bundle) == kBundleTypeID ? static_cast<__CFBundle*>(bundle) : nullptr;
}

__CFBundle* OpenBundle(const std::string& path)
{
    std::string text;
    if (!MacStandIn::ReadWholeFile(path + "/Contents/Info.plist", &text))
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    CFPropertyListRef info = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(data);
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID()) {
        std::fprintf(stderr, "bundle: %s/Contents/Info.plist is not a property-list dictionary\n", path.c_str());
        if (info)
            CFRelease(info);
        return nullptr;
    }
    auto* bundle = new __CFBundle(path);
    bundle->info = static_cast<CFDictionaryRef>(info);
    CFTypeRef region = CFDictionaryGetValue(bundle->info, kCFBundleDevelopmentRegionKey);
    if (region && CFGetTypeID(region) == CFStringGetTypeID())
        bundle->developmentRegion = MacStandIn::UTF8Of(static_cast<CFStringRef>(region));
    return bundle;
}

std::string MainBundlePath()
{
    if (const char* named = std::getenv("QO_MAIN_BUNDLE"); named && *named) {
        char resolved[PATH_MAX];
        return realpath(named, resolved) ? resolved : named;
    }
    char exe[PATH_MAX] = {};
    const ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got <= 0)
        return std::string();
    std::string folder(exe, static_cast<size_t>(got));
    folder.erase(folder.find_last_of('/'));
    const std::string suffix = "/Contents/MacOS";
    if (folder.size() > suffix.size() && folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0)
        return folder.substr(0, folder.size() - suffix.size());
    return std::string();
}

CFURLRef URLFor(const std::string& path)
{
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true);
}

} // namespace

CFTypeID CFBundleGetTypeID() { return kBundleTypeID; }

CFBundleRef CFBundleGetMainBundle()
{
    // Found once per process; the bundle lives until the process ends.
    static __CFBundle* mainBundle = [] {
        const std::string path = MainBundlePath();
        return path.empty() ? nullptr : OpenBundle(path);
    }();
    return mainBundle;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    char path[PATH_MAX];
    if (!CFURLGetFileSystemRepresentation(bundleURL, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return nullptr;
    return OpenBundle(path);
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle)
{
    const __CFBundle* b = AsBundle(bundle);
    return b ? b->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    const __CFBundle* b = AsBundle(bundle);
    return b && key ? CFDictionaryGetValue(b->info, key) : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleIdentifierKey);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32* packageType, UInt32* packageCreator)
{
    const auto code = [&](const char* key, UInt32 fallback) {
        CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, __CFStringMakeConstantString(key));
        if (!value || CFGetTypeID(value) != CFStringGetTypeID())
            return fallback;
        const std::string text = MacStandIn::UTF8Of(static_cast<CFStringRef>(value));
        if (text.size() != 4)
            return fallback;
        return static_cast<UInt32>(static_cast<unsigned char>(text[0])) << 24 | static_cast<UInt32>(static_cast<unsigned char>(text[1])) << 16 |
               static_cast<UInt32>(static_cast<unsigned char>(text[2])) << 8 | static_cast<unsigned char>(text[3]);
    };
    if (packageType)
        *packageType = code("CFBundlePackageType", 'BNDL');
    if (packageCreator)
        *packageCreator = code("CFBundleSignature", 0x3F3F3F3F); // '????'
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    const __CFBundle* b = AsBundle(bundle);
    return b ? URLFor(b->path) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    const __CFBundle* b = AsBundle(bundle);
    return b ? URLFor(b->Resources()) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType, CFStringRef subDirName)
{
    const __CFBundle* b = AsBundle(bundle);
    if (!b || !resourceName)
        return nullptr;
    std::string name = MacStandIn::UTF8Of(resourceName);
    if (resourceType) {
        std::string type = MacStandIn::UTF8Of(resourceType);
        if (!type.empty())
            name += (type[0] == '.' ? "" : ".") + type;
    }
    if (name.find('/') != std::string::npos || name == "..")
        return nullptr; // a resource name never leaves its folder
    for (const std::string& folder : b->SearchFolders(subDirName ? MacStandIn::UTF8Of(subDirName) : std::string())) {
        const std::string candidate = folder + "/" + name;
        if (IsFile(candidate) || IsFolder(candidate))
            return URLFor(candidate);
    }
    return nullptr;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName)
{
    const auto fallback = [&]() -> CFStringRef {
        if (value && CFStringGetLength(value) > 0)
            return static_cast<CFStringRef>(CFRetain(value));
        return key ? static_cast<CFStringRef>(CFRetain(key)) : nullptr;
    };
    __CFBundle* b = AsBundle(bundle);
    if (!b || !key)
        return fallback();
    const std::string table = tableName ? MacStandIn::UTF8Of(tableName) : std::string("Localizable");
    if (table.find('/') != std::string::npos)
        return fallback();
    const auto& entries = b->Table(table);
    const auto it = entries.find(MacStandIn::UTF8Of(key));
    if (it == entries.end())
        return fallback();
    CFStringRef found = MacStandIn::CreateCFString(it->second);
    return found ? found : fallback();
}
