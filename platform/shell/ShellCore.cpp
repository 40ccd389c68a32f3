#include "platform/shell/ShellCore.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/PressJournal.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/win32/PathConversion.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/ThreadHandle.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Events.h>
#include <Carbon/Nibs.h>
#include <CoreFoundation/CFBundle.h>

#include <sys/resource.h>

#include <climits>
#include <cstring>

namespace QEL {

bool gApplicationInactive = false;

namespace {

OSType gCreator = 0;
IBNibRef gCoreNib = nullptr;
bool gCommandClickIsRightClick = false;
bool gOptionClickIsMiddleClick = false;
bool gRemapCommandToControl = false;
UInt8 gKeyMap[16] = {};
PressJournal gKeyPresses;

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

void TakeKeyMapSnapshot()
{
    KeyMap keys;
    GetKeys(keys);
    std::memcpy(gKeyMap, keys, sizeof gKeyMap);
    gKeyPresses.Clear();
}

void SetKeyMapKey(UInt16 macKeyCode, bool down)
{
    if (macKeyCode > 127)
        return;
    const UInt8 bit = static_cast<UInt8>(1u << (macKeyCode % 8));
    if (((gKeyMap[macKeyCode / 8] & bit) != 0) != down)
        gKeyPresses.Record(macKeyCode, down);
    if (down)
        gKeyMap[macKeyCode / 8] |= bit;
    else
        gKeyMap[macKeyCode / 8] &= static_cast<UInt8>(~bit);
}

void SetKeyMapModifiers(UInt32 modifiers)
{
    SetKeyMapKey(56, (modifiers & shiftKey) != 0);
    SetKeyMapKey(55, (modifiers & cmdKey) != 0);
    SetKeyMapKey(58, (modifiers & optionKey) != 0);
    SetKeyMapKey(59, (modifiers & controlKey) != 0);
    SetKeyMapKey(57, (modifiers & alphaLock) != 0);
}

bool IsKeyMapKeyDown(UInt16 macKeyCode)
{
    return macKeyCode <= 127 && (gKeyMap[macKeyCode / 8] & (1u << (macKeyCode % 8))) != 0;
}

void ClearKeyMap()
{
    std::memset(gKeyMap, 0, sizeof gKeyMap);
    gKeyPresses.Clear();
}

void ReadKeyPresses(const bool current[128], bool shown[128]) { gKeyPresses.Read(current, shown); }

bool IsKeyDown(UInt16 macKeyCode)
{
    if (!IsKeyMapKeyDown(macKeyCode))
        return false;
    // A modifier held to make a click a right or middle click is part of the
    // click, not a key press.
    constexpr UInt16 kCommandKeyCode = 55, kOptionKeyCode = 58;
    if (Button() && ((macKeyCode == kCommandKeyCode && CommandClickIsRightClick()) ||
                     (macKeyCode == kOptionKeyCode && OptionClickIsMiddleClick())))
        return false;
    return true;
}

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
    TakeKeyMapSnapshot();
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
