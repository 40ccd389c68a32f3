// CoreFoundation preferences over one XML property-list file per
// application in the user's configuration folder.
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreServices/Folders.h>

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"
#include "sdk/macos/src/PreferencesStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

// Keeps each application's preferences in memory as one dictionary, loaded from its property-list
// file on first use and written back only by a synchronise call. Reads go through CopyValue, which
// finds the domain by name and hands out a retained value; setters change the dictionary and mark
// the domain dirty. Synchronising either writes a dirty domain out or reloads one without changes.
// The public functions take one mutex before they touch the shared domain map, and the helpers
// under them rely on it being held.
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");
// The user and host constants select nothing here: the functions that accept them leave those
// parameters unnamed, so an application has one set of values whatever is passed.
const CFStringRef kCFPreferencesCurrentUser = CFSTR("kCFPreferencesCurrentUser");
const CFStringRef kCFPreferencesAnyUser = CFSTR("kCFPreferencesAnyUser");
const CFStringRef kCFPreferencesCurrentHost = CFSTR("kCFPreferencesCurrentHost");
const CFStringRef kCFPreferencesAnyHost = CFSTR("kCFPreferencesAnyHost");

namespace {

struct Domain {
    CFMutableDictionaryRef values = nullptr;
    // Set by any change, even one that stores an equal value, and cleared only after a successful
    // write. While it is set, synchronising writes instead of reloading.
    bool dirty = false;
};

// Guards the domain map, the dictionaries in it and the two test settings below. It is not
// recursive, so what runs under it (DomainFor, Load, Write, ReplaceFileAtomically) must not lock
// it again.
std::mutex gPreferencesMutex;
// Number of bytes WriteAll lets through before it reports a full disk; negative means no fault is
// set.
long gWriteFault = -1;
int (*gSyncHook)(int descriptor) = nullptr;   // tests: fsync when null

bool SyncDescriptor(int fd) { return (gSyncHook ? gSyncHook(fd) : fsync(fd)) == 0; }

// Released at process exit (unsaved changes are dropped, as the callers
// synchronise what they mean to keep).
struct DomainMap {
    std::map<std::string, Domain> domains;
    ~DomainMap()
    {
        for (auto& [name, domain] : domains)
            CFRelease(domain.values);
    }
};

std::map<std::string, Domain>& Domains()
{
    // Built on the first call, so it does not depend on the order in which globals in different
    // source files are initialised.
    static DomainMap map;
    return map.domains;
}

// Picks the name that serves as both map key and file name: the given identifier, else the main
// bundle's identifier, else the name of the running executable. Null and
// kCFPreferencesCurrentApplication mean the same, and the constant is compared by content, not by
// pointer.
std::string ApplicationName(CFStringRef applicationID)
{
    if (applicationID && CFStringCompare(applicationID, kCFPreferencesCurrentApplication, 0) != kCFCompareEqualTo)
        return MacStandIn::UTF8Of(applicationID);
    if (CFBundleRef bundle = CFBundleGetMainBundle()) {
        if (CFStringRef identifier = CFBundleGetIdentifier(bundle))
            return MacStandIn::UTF8Of(identifier);
    }
    char path[1024] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it. A link to
    // /usr/bin/editor gives "editor".
    const ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    const char* slash = got > 0 ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : "application";
}

// Returns a dictionary that the caller owns. A file that cannot be read gives an empty one without
// a message, which is the normal case for an application that has saved nothing yet.
CFMutableDictionaryRef Load(const std::string& name)
{
    std::string bytes;
    if (MacStandIn::ReadWholeFile(MacStandIn::PreferencesFile(name), &bytes)) {
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
        CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr);
        CFRelease(data);
        if (list && CFGetTypeID(list) == CFDictionaryGetTypeID()) {
            // The map needs a dictionary it may change, so the parsed list is copied into a
            // mutable one and then released.
            CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(list));
            CFRelease(list);
            return copy;
        }
        // A damaged file reads as empty; it is replaced at the next write.
        if (list)
            CFRelease(list);
        std::fprintf(stderr, "preferences: %s is not a property list; starting empty\n", MacStandIn::PreferencesFile(name).c_str());
    }
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

Domain& DomainFor(const std::string& name)
{
    // operator[] adds an empty entry for a new name, and the null dictionary in it triggers the
    // load. References into a std::map survive later insertions, so the result stays good until
    // the map is cleared.
    Domain& domain = Domains()[name];
    if (!domain.values)
        domain.values = Load(name);
    return domain;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        size_t chunk = bytes.size() - done;
        if (gWriteFault >= 0) {
            // With a fault of 100 and 250 bytes to write, the first pass is cut to 100 bytes and
            // the second fails with ENOSPC. The fault then clears itself, so it hits one write; a
            // text of 100 bytes or fewer finishes first and leaves it set.
            if (static_cast<long>(done) >= gWriteFault) {
                gWriteFault = -1;
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, static_cast<size_t>(gWriteFault) - done);
        }
        const ssize_t wrote = write(fd, bytes.data() + done, chunk);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from what was accepted.
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool Write(const std::string& name, CFDictionaryRef values)
{
    CFDataRef data = CFPropertyListCreateData(nullptr, values, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    if (!data)
        return false;
    const std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
    CFRelease(data);
    return MacStandIn::ReplaceFileAtomically(MacStandIn::PreferencesFile(name), bytes);
}

CFPropertyListRef CopyValue(CFStringRef key, CFStringRef applicationID)
{
    if (!key)
        return nullptr;
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    Domain& domain = DomainFor(ApplicationName(applicationID));
    CFTypeRef value = CFDictionaryGetValue(domain.values, key);
    // Retained while the lock is still held: another thread could otherwise remove the value or
    // reload the domain before the caller has its own reference. The caller releases it.
    return value ? CFRetain(value) : nullptr;
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Accepts the whole text or nothing: "12" passes, while "12px", an empty string and a number
// beyond the range of long fail and leave the output untouched.
bool ParseInteger(const std::string& text, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || !end || *end != '\0')
        return false;
    *out = value;
    return true;
}

} // namespace

namespace MacStandIn {

std::string PreferencesFolder()
{
    FSRef folder;
    UInt8 path[4096];
    if (FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &folder) == noErr &&
        FSRefMakePath(&folder, path, sizeof path) == noErr)
        return reinterpret_cast<const char*>(path);
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

std::string PreferencesFile(const std::string& applicationID) { return PreferencesFolder() + "/" + applicationID + ".plist"; }

void SetPreferencesWriteFault(long bytes)
{
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    gWriteFault = bytes;
}

void ForgetLoadedPreferences()
{
    // Unsaved changes are dropped, and the next access reads the file again. Domain does not
    // release its dictionary itself, so that must happen before the map is cleared.
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    for (auto& [name, domain] : Domains())
        CFRelease(domain.values);
    Domains().clear();
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    // The temporary file sits beside the target because rename cannot cross file systems, and the
    // process number keeps two processes from sharing one.
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file. Until the rename succeeds the old file is untouched.
    const bool written = WriteAll(fd, bytes) && SyncDescriptor(fd);
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename is on disk only once the folder that holds it is.
    const size_t slash = path.find_last_of('/');
    // "a.plist" gives ".", "/a.plist" gives "/" and "/x/a.plist" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // A failure here returns false although the new file is already in place; the domain then
    // stays dirty and is written again at the next synchronise.
    const bool synced = SyncDescriptor(folderFd);
    close(folderFd);
    return synced;
}

void SetPreferencesSyncHook(int (*hook)(int descriptor))
{
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    gSyncHook = hook;
}

} // namespace MacStandIn

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) { return CopyValue(key, applicationID); }

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    if (!key)
        return;
    // What the file cannot hold is refused here: kept, it would make every
    // later write of the domain fail.
    if (!CFPropertyListIsValid(key, kCFPropertyListXMLFormat_v1_0) ||
        (value && !CFPropertyListIsValid(value, kCFPropertyListXMLFormat_v1_0))) {
        std::fprintf(stderr, "preferences: refusing %s: not a value the preferences file can hold\n", MacStandIn::UTF8Of(key).c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    Domain& domain = DomainFor(ApplicationName(applicationID));
    // A null value removes the key.
    if (value)
        CFDictionarySetValue(domain.values, key, value);
    else
        CFDictionaryRemoveValue(domain.values, key);
    domain.dirty = true;
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID)
{
    std::lock_guard<std::mutex> lock(gPreferencesMutex);
    const std::string name = ApplicationName(applicationID);
    Domain& domain = DomainFor(name);
    if (!domain.dirty) {
        // Nothing of ours to write: pick up what another process wrote.
        CFRelease(domain.values);
        domain.values = Load(name);
        return true;
    }
    // The whole dictionary is written from memory, without reading the file again first. On
    // failure the domain stays dirty, so a later call tries again.
    if (!Write(name, domain.values)) {
        std::fprintf(stderr, "preferences: cannot write %s: %s\n", MacStandIn::PreferencesFile(name).c_str(), std::strerror(errno));
        return false;
    }
    domain.dirty = false;
    return true;
}

// Takes booleans, numbers and strings. "YES" gives true, "0" gives a valid false, and "maybe"
// gives false with valid cleared, which is how a caller tells a stored false from an unusable or
// absent value.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID, Boolean* valid)
{
    CFPropertyListRef value = CopyValue(key, applicationID);
    bool ok = false;
    bool result = false;
    if (value) {
        const CFTypeID type = CFGetTypeID(value);
        if (type == CFBooleanGetTypeID()) {
            ok = true;
            result = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
        } else if (type == CFNumberGetTypeID()) {
            // Read as a double so that a fraction such as 0.5 counts as true instead of being cut
            // to zero.
            double number = 0;
            ok = true;
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
            result = number != 0;
        } else if (type == CFStringGetTypeID()) {
            const std::string text = MacStandIn::UTF8Of(static_cast<CFStringRef>(value));
            long number = 0;
            if (EqualsNoCase(text, "true") || EqualsNoCase(text, "yes")) {
                ok = result = true;
            } else if (EqualsNoCase(text, "false") || EqualsNoCase(text, "no")) {
                ok = true;
            } else if (ParseInteger(text, &number)) {
                ok = true;
                result = number != 0;
            }
        }
        CFRelease(value);
    }
    if (valid)
        *valid = ok;
    return ok && result;
}

// Takes numbers and strings of decimal digits. A stored boolean, like a missing key, gives 0 with
// valid cleared.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID, Boolean* valid)
{
    CFPropertyListRef value = CopyValue(key, applicationID);
    bool ok = false;
    long result = 0;
    if (value) {
        const CFTypeID type = CFGetTypeID(value);
        if (type == CFNumberGetTypeID()) {
            ok = true;
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongType, &result);
        } else if (type == CFStringGetTypeID()) {
            ok = ParseInteger(MacStandIn::UTF8Of(static_cast<CFStringRef>(value)), &result);
            if (!ok)
                result = 0;
        }
        CFRelease(value);
    }
    if (valid)
        *valid = ok;
    return result;
}

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID, CFStringRef, CFStringRef)
{
    return CopyValue(key, applicationID);
}

void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID, CFStringRef, CFStringRef)
{
    CFPreferencesSetAppValue(key, value, applicationID);
}

Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef, CFStringRef)
{
    return CFPreferencesAppSynchronize(applicationID);
}
