#include "platform/shell/StartupChecks.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/ApplicationLocation.h"
#include "platform/win32/CRuntime.h"
#include "platform/win32/FileRoutines.h"

#include <Carbon/Processes.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreServices/Gestalt.h>
#include <IOKit/IOKitLib.h>
#include <QuickTime/Components.h>

#include <sys/statvfs.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace QEL {

namespace {

ProcessSerialNumber gLauncher{0, 0};
bool gVersionComputed = false;
bool gVersionKnown = false;
UInt32 gSystemVersion = 0;

UInt32 Bcd2(SInt32 value)
{
    return static_cast<UInt32>((value / 10) % 10) << 4 | static_cast<UInt32>(value % 10);
}

bool ContainsDollar(CFDictionaryRef info, CFStringRef key)
{
    CFTypeRef value = CFDictionaryGetValue(info, key);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return false;
    return CFStringFind(static_cast<CFStringRef>(value), CFSTR("$"), 0).location != kCFNotFound;
}

void ShowVersionNote()
{
    AlertStdCFStringAlertParamRec param;
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);
    RunModalAlert(kAlertNoteAlert, CFSTR("Improper version info found in version.plist."),
                  CFSTR("The version.plist file has not been processed by the build script and therefore does not contain valid version info."),
                  param, false);
}

bool ComponentExists(OSType type, OSType subType)
{
    ComponentDescription description{type, subType, 0, 0, 0};
    return FindNextComponent(nullptr, &description) != nullptr;
}

} // namespace

void CheckVersionPlist()
{
    CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR("version"), CFSTR("plist"), nullptr);
    if (!url)
        return;
    char path[PATH_MAX];
    const bool havePath = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path);
    CFRelease(url);
    CFPropertyListRef list = nullptr;
    if (havePath) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
        list = in ? CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr) : nullptr;
        CFRelease(data);
    }
    const bool bad = !list || CFGetTypeID(list) != CFDictionaryGetTypeID() ||
                     ContainsDollar(static_cast<CFDictionaryRef>(list), CFSTR("CFBundleShortVersionString")) ||
                     ContainsDollar(static_cast<CFDictionaryRef>(list), CFSTR("SourceVersion"));
    if (list)
        CFRelease(list);
    if (bad)
        ShowVersionNote();
}

UInt32 GetProcessorSpeedMHz()
{
    UInt32 mhz = 0;
    io_iterator_t services = IO_OBJECT_NULL;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceNameMatching("cpus"), &services) != KERN_SUCCESS)
        return 0;
    for (io_object_t cpus = IOIteratorNext(services); cpus != IO_OBJECT_NULL; cpus = IOIteratorNext(services)) {
        io_registry_entry_t cpu = IO_OBJECT_NULL;
        if (IORegistryEntryGetChildEntry(cpus, kIODeviceTreePlane, &cpu) != KERN_SUCCESS)
            continue;
        CFTypeRef clock = IORegistryEntryCreateCFProperty(cpu, CFSTR("clock-frequency"), nullptr, 0);
        if (!clock)
            continue;
        if (CFGetTypeID(clock) == CFDataGetTypeID()) {
            const auto data = static_cast<CFDataRef>(clock);
            const UInt8* bytes = CFDataGetBytePtr(data);
            uint64_t hz = 0;
            const CFIndex length = CFDataGetLength(data);
            if (length == 4 || length == 8) {
                for (CFIndex i = length; i-- > 0;)
                    hz = hz << 8 | bytes[i];
                mhz = static_cast<UInt32>((hz + 499999) / 1000000);
            }
        }
        CFRelease(clock);
    }
    IOObjectRelease(services);
    if (mhz == 0) {
        SInt32 gestalt = 0;
        if (Gestalt(gestaltProcClkSpeedMHz, &gestalt) == noErr && gestalt > 0)
            mhz = static_cast<UInt32>(gestalt);
    }
    return mhz;
}

UInt32 GetSystemVersion()
{
    if (gVersionComputed)
        return gSystemVersion;
    gVersionComputed = true;
    SInt32 legacy = 0;
    gVersionKnown = Gestalt(gestaltSystemVersion, &legacy) == noErr;
    SInt32 major = 0, minor = 0, patch = 0;
    if (Gestalt(gestaltSystemVersionMajor, &major) == noErr && Gestalt(gestaltSystemVersionMinor, &minor) == noErr &&
        Gestalt(gestaltSystemVersionBugFix, &patch) == noErr) {
        gSystemVersion = Bcd2(major) << 16 | Bcd2(minor) << 8 | Bcd2(patch);
    } else {
        const auto v = static_cast<UInt32>(legacy);
        gSystemVersion = (v & 0xFF00) << 8 | (v & 0xF0) << 4 | (v & 0x0F);
    }
    return gSystemVersion;
}

bool SystemVersionKnown()
{
    GetSystemVersion();
    return gVersionKnown;
}

bool GetApplicationVolumeFreeBytes(uint64_t* bytes)
{
    FSRef bundle;
    UInt8 path[PATH_MAX];
    if (!bytes || GetBundleLocation(&bundle) != noErr || FSRefMakePath(&bundle, path, sizeof path) != noErr)
        return false;
    struct statvfs volume{};
    if (statvfs(reinterpret_cast<const char*>(path), &volume) != 0)
        return false;
    *bytes = static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
    return true;
}

void CheckSystemRequirements()
{
    if (GetProcessorSpeedMHz() <= 499)
        ShowCautionAlert(CFSTR("kErrInsufficientCPUSpeed"), 500);

    ProcessSerialNumber current{0, kCurrentProcess};
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    if (GetProcessInformation(&current, &info) == noErr)
        gLauncher = info.processLauncher;

    if (!SystemVersionKnown() || GetSystemVersion() <= 0x100308) {
        char required[32];
        FormatSystemVersion(0x100309, required, sizeof required);
        RaiseFatalError(CFSTR("kErrInsufficientSystemVersion"), required);
    }

    SInt32 quickTime = 0;
    if (Gestalt(gestaltQuickTime, &quickTime) != noErr || quickTime <= 0x05FFFFFF || !ComponentExists('sdec', '.mp3') ||
        !ComponentExists('grip', 'JPEG') || !ComponentExists('grex', 'JPEG')) {
        char required[32];
        FormatNumVersion(0x06000000, required, sizeof required);
        RaiseFatalError(CFSTR("kErrNeedQuickTime"), required);
    }
    EnterMovies();

    LocateApplication();

    uint64_t free = 0;
    if (!GetApplicationVolumeFreeBytes(&free) || free <= 0xFFFFF)
        RaiseFatalError(CFSTR("kErrInsufficientHDSpace"), 1.0);
}

} // namespace QEL
