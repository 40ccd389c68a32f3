// The game display's settings record, its preferences, the display choice
// and the resolution lists.
#include "platform/shell/GameDisplay.h"

#include "platform/shell/Preferences.h"

#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace GameDisplay {

namespace {

// Consulted for the pseudo display kResolutionListDisplay; while empty, the built-in list in
// BuildResolutionList takes its place.
std::vector<Res> gResolutionList;
// Used when BuildResolutionList is called without a filter; null accepts each mode.
ModeFilter gFilter = nullptr;

} // namespace

// A null dictionary, a missing key or a value that is no number gives 0, so callers can read 0 as
// unknown.
SInt32 ModeNumber(CFDictionaryRef mode, CFStringRef key)
{
    SInt32 value = 0;
    if (CFTypeRef number = mode ? CFDictionaryGetValue(mode, key) : nullptr; number && CFGetTypeID(number) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
    return value;
}

double ModeRefresh(CFDictionaryRef mode)
{
    double value = 0;
    if (CFTypeRef number = mode ? CFDictionaryGetValue(mode, kCGDisplayRefreshRate) : nullptr; number && CFGetTypeID(number) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberDoubleType, &value);
    return value;
}

bool ModeIsStretched(CFDictionaryRef mode)
{
    CFTypeRef value = mode ? CFDictionaryGetValue(mode, kCGDisplayModeIsStretched) : nullptr;
    return value && CFGetTypeID(value) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// Compares all four fields, width first, so a std::set drops a record exactly when operator==
// would call it equal. 800x600 sorts before 1024x768, and a stretched 800x600 after the plain one
// of equal depth.
bool Res::operator<(const Res& o) const
{
    return std::tie(width, height, flags, depth) < std::tie(o.width, o.height, o.flags, o.depth);
}

bool Res::operator==(const Res& o) const
{
    return width == o.width && height == o.height && flags == o.flags && depth == o.depth;
}

void DefaultSettings(Settings* settings)
{
    if (!settings)
        return;
    *settings = Settings{kModeFullScreen, 0, 800, 600, 32, 0, kPositionUnset, kPositionUnset, kFlagBackdrop, 0};
}

// Each key falls back by itself, so a partly stored set mixes stored values with defaults. The
// defaults may be the same record as settings, because each field is read before it is
// overwritten.
void LoadSettings(Settings* settings, const Settings* defaults)
{
    if (!settings)
        return;
    Settings builtIn;
    DefaultSettings(&builtIn);
    const Settings& d = defaults ? *defaults : builtIn;
    settings->mode = QEL::GetPrefInt(CFSTR("GameDisplayMode"), d.mode);
    // Display IDs are unsigned and the preference is signed; casting in both directions, here and
    // in SaveSettings, keeps the bits of large IDs.
    settings->display = static_cast<CGDirectDisplayID>(QEL::GetPrefInt(CFSTR("GameDisplayID"), static_cast<SInt32>(d.display)));
    settings->width = QEL::GetPrefShort(CFSTR("GameDisplayWidth"), d.width);
    settings->height = QEL::GetPrefShort(CFSTR("GameDisplayHeight"), d.height);
    settings->depth = QEL::GetPrefShort(CFSTR("GameDisplayDepth"), d.depth);
    settings->refresh = QEL::GetPrefInt(CFSTR("GameDisplayFrequency"), d.refresh);
    settings->windowX = QEL::GetPrefInt(CFSTR("GameDisplayWindowLocX"), d.windowX);
    settings->windowY = QEL::GetPrefInt(CFSTR("GameDisplayWindowLocY"), d.windowY);
    settings->flags = QEL::GetPrefInt(CFSTR("GameDisplayFlags"), d.flags);
    settings->resFlags = QEL::GetPrefInt(CFSTR("GameDisplayResFlags"), d.resFlags);
}

void SaveSettings(const Settings& settings)
{
    QEL::SetPrefInt(CFSTR("GameDisplayMode"), settings.mode);
    QEL::SetPrefInt(CFSTR("GameDisplayID"), static_cast<SInt32>(settings.display));
    QEL::SetPrefShort(CFSTR("GameDisplayWidth"), settings.width);
    QEL::SetPrefShort(CFSTR("GameDisplayHeight"), settings.height);
    QEL::SetPrefShort(CFSTR("GameDisplayDepth"), settings.depth);
    QEL::SetPrefInt(CFSTR("GameDisplayFrequency"), settings.refresh);
    QEL::SetPrefInt(CFSTR("GameDisplayWindowLocX"), settings.windowX);
    QEL::SetPrefInt(CFSTR("GameDisplayWindowLocY"), settings.windowY);
    QEL::SetPrefInt(CFSTR("GameDisplayFlags"), settings.flags);
    QEL::SetPrefInt(CFSTR("GameDisplayResFlags"), settings.resFlags);
    QEL::SynchronizePrefs();
}

// Looks at no more than 32 displays, and a failed query counts as inactive, which sends callers to
// the default display.
bool IsDisplayActive(CGDirectDisplayID display)
{
    CGDirectDisplayID displays[32];
    CGDisplayCount count = 0;
    if (CGGetActiveDisplayList(32, displays, &count) != kCGErrorSuccess)
        return false;
    return std::find(displays, displays + count, display) != displays + count;
}

CGDirectDisplayID GetDefaultDisplayID()
{
    const CGDirectDisplayID main = CGMainDisplayID();
    if (!CGDisplayIsInMirrorSet(main))
        return main;
    // Mirrored: the display whose largest 32-bit mode is smallest, so the
    // game's mode fits every mirror.
    CGDirectDisplayID displays[32];
    CGDisplayCount count = 0;
    // The online list includes displays that mirror another one, which the active list can leave
    // out.
    if (CGGetOnlineDisplayList(32, displays, &count) != kCGErrorSuccess)
        return main;
    CGDirectDisplayID chosen = 0;
    SInt32 chosenWidth = 0, chosenHeight = 0;
    for (CGDisplayCount i = 0; i < count; ++i) {
        if (!CGDisplayIsInMirrorSet(displays[i]))
            continue;
        // Width and height are maximised separately, so the pair need not come from one mode.
        SInt32 maxWidth = 0, maxHeight = 0;
        CFArrayRef modes = CGDisplayAvailableModes(displays[i]);
        for (CFIndex m = 0; m < CFArrayGetCount(modes); ++m) {
            const auto mode = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(modes, m));
            if (ModeNumber(mode, kCGDisplayBitsPerPixel) != 32)
                continue;
            maxWidth = std::max(maxWidth, ModeNumber(mode, kCGDisplayWidth));
            maxHeight = std::max(maxHeight, ModeNumber(mode, kCGDisplayHeight));
        }
        // A display without 32-bit modes would otherwise win with a size of 0.
        if (maxWidth == 0 || maxHeight == 0)
            continue;
        // One smaller dimension is enough to take over: after 1920x1200, a display with 1600x1200
        // is chosen because 1600 < 1920.
        if (chosen == 0 || maxWidth < chosenWidth || maxHeight < chosenHeight) {
            chosen = displays[i];
            chosenWidth = maxWidth;
            chosenHeight = maxHeight;
        }
    }
    return chosen != 0 ? chosen : main;
}

void SetModeFilter(ModeFilter filter) { gFilter = filter; }
ModeFilter GetModeFilter() { return gFilter; }

// A null pointer empties the list whatever the count says, which brings the built-in resolutions
// back.
void SetResolutionList(const Res* records, size_t count)
{
    gResolutionList.assign(records, records + (records ? count : 0));
}

// Collects 32-bit resolutions in a set, so the result is sorted and free of duplicates. The count
// is returned even when output is null, which allows asking for the number alone.
size_t BuildResolutionList(CGDirectDisplayID display, std::vector<Res>* output, ModeFilter filter)
{
    // A filter passed by the caller replaces the installed one; the two are not combined.
    if (!filter)
        filter = gFilter;
    std::set<Res> accepted;
    // The filter sees the refresh rate as 0 here, so it can't tell rates apart. Stretched modes
    // are kept as separate entries with flags 1.
    const auto offer = [&](CGDirectDisplayID shownAs, SInt32 width, SInt32 height, Fixed refresh, bool stretched) {
        if (!filter || filter(shownAs, width, height, 32, refresh, stretched))
            accepted.insert(Res{static_cast<UInt32>(width), static_cast<UInt32>(height), 32, stretched ? 1u : 0u});
    };
    if (display == kResolutionListDisplay) {
        static const Res kFallback[] = {{640, 480, 32, 0},   {800, 600, 32, 0},   {1024, 768, 32, 0},  {1152, 768, 32, 0},
                                        {1280, 854, 32, 0},  {1280, 960, 32, 0},  {1280, 1024, 32, 0}, {1440, 900, 32, 0}};
        const std::vector<Res> list = gResolutionList.empty() ? std::vector<Res>(std::begin(kFallback), std::end(kFallback))
                                                              : gResolutionList;
        // Listed records count by size alone: depth becomes 32 and flags 0, so 800x600 at 16 and
        // at 32 bits end up as one entry.
        for (const Res& res : list) {
            if (filter && !filter(kResolutionListDisplay, static_cast<SInt32>(res.width), static_cast<SInt32>(res.height), 32, 0, false))
                continue;
            accepted.insert(Res{res.width, res.height, 32, 0});
        }
    } else {
        if (display == 0)
            display = GetDefaultDisplayID();
        CFArrayRef modes = CGDisplayAvailableModes(display);
        // Modes that differ just in refresh rate collapse: 1024x768 at 60 Hz and at 75 Hz give one
        // entry.
        for (CFIndex m = 0; m < CFArrayGetCount(modes); ++m) {
            const auto mode = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(modes, m));
            if (ModeNumber(mode, kCGDisplayBitsPerPixel) == 32)
                offer(display, ModeNumber(mode, kCGDisplayWidth), ModeNumber(mode, kCGDisplayHeight), 0, ModeIsStretched(mode));
        }
    }
    if (output)
        output->assign(accepted.begin(), accepted.end());
    return accepted.size();
}

} // namespace GameDisplay
