#include "platform/shell/ShellCore.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/win32/PathConversion.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/ThreadHandle.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Nibs.h>
#include <CoreFoundation/CFBundle.h>

#include <sys/resource.h>

#include <climits>

namespace QEL {

bool gApplicationInactive = false;

namespace {

OSType gCreator = 0;
IBNibRef gCoreNib = nullptr;
bool gCommandClickIsRightClick = false;
bool gOptionClickIsMiddleClick = false;
bool gRemapCommandToControl = false;

std::string UTF8Of(CFTypeRef value)
{
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return std::string();
    char text[1024];
    return CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text, kCFStringEncodingUTF8) ? text : "";
}

std::string PathOf(CFURLRef url)
{
    char path[1024];
    const bool ok = url && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path);
    if (url)
        CFRelease(url);
    return ok ? path : std::string();
}

} // namespace

OSType GetApplicationCreator() { return gCreator; }

bool CommandClickIsRightClick() { return gCommandClickIsRightClick; }
bool OptionClickIsMiddleClick() { return gOptionClickIsMiddleClick; }
bool RemapCommandToControl() { return gRemapCommandToControl; }
void SetCommandClickIsRightClick(bool on) { gCommandClickIsRightClick = on; }
void SetOptionClickIsMiddleClick(bool on) { gOptionClickIsMiddleClick = on; }
void SetRemapCommandToControl(bool on) { gRemapCommandToControl = on; }

void RaiseOpenFileLimit()
{
    struct rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = (hard == RLIM_INFINITY || hard > 10240) ? 10240 : hard;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void InitCore()
{
    if (IsCoreInitialised())
        return;
    EnsureInitialThread();
    AddStringTable(CFSTR("QELCore"));
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle) {
        // The alert's texts live in the bundle: without one only the key shows.
        SetCoreInitialised(true);
        RaiseFatalError(CFSTR("kErrFatalErrorNotCaught"));
    }
    if (CreateNibReferenceWithCFBundle(bundle, CFSTR("QELCore"), &gCoreNib) == noErr)
        AddNib(gCoreNib);
    else
        gCoreNib = nullptr;

    gCommandClickIsRightClick = GetPrefBool(CFSTR("CommandClickIsRightClick"), gCommandClickIsRightClick);
    SetPrefBool(CFSTR("CommandClickIsRightClick"), gCommandClickIsRightClick);
    gOptionClickIsMiddleClick = GetPrefBool(CFSTR("OptionClickIsMiddleClick"), gOptionClickIsMiddleClick);
    SetPrefBool(CFSTR("OptionClickIsMiddleClick"), gOptionClickIsMiddleClick);
    SetRemapCommandToControl(GetPrefBool(CFSTR("RemapCommandToControl"), gRemapCommandToControl));
    SetPrefBool(CFSTR("RemapCommandToControl"), gRemapCommandToControl);

    std::string name = UTF8Of(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleDisplayName")));
    if (name.empty())
        name = UTF8Of(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey));
    SetGameName(name);
    CFBundleGetPackageInfo(bundle, nullptr, &gCreator);
    SetBundlePath(PathOf(CFBundleCopyBundleURL(bundle)).c_str());
    SetAppResourcesPath(PathOf(CFBundleCopyResourcesDirectoryURL(bundle)));

    RaiseOpenFileLimit();
    SetCoreInitialised(true);
}

void ShutdownCore()
{
    if (!IsCoreInitialised())
        return;
    if (gCoreNib) {
        RemoveNib(gCoreNib);
        DisposeNibReference(gCoreNib);
        gCoreNib = nullptr;
        RemoveStringTable(CFSTR("QELCore"));
    }
    SaveRegistry();
    SetCoreInitialised(false);
}

void InitToolbox(bool flushEvents)
{
    if (flushEvents)
        FlushEventQueue(GetMainEventQueue());
}

} // namespace QEL
