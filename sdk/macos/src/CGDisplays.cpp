// CoreGraphics displays over SDL's video displays, or a virtual display
// where SDL's driver has no real modes (off-screen and dummy drivers).
#include <CoreFoundation/CFNumber.h>
#include <CoreGraphics/CGDirectDisplay.h>
#include <CoreGraphics/CGWindowLevel.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <vector>

// Answers CoreGraphics display calls from one list of displays, which is built on first use from
// SDL's video displays or from a made-up mode table. After that SDL is not asked again: switching
// modes, capturing and setting gamma only change fields in the list, and later queries read them
// back. The public calls take one mutex around their lookups in the list. Mode dictionaries handed
// to callers belong to the list, and a mode switch recognises them by pointer.
const CFStringRef kCGDisplayWidth = CFSTR("Width");
const CFStringRef kCGDisplayHeight = CFSTR("Height");
const CFStringRef kCGDisplayBitsPerPixel = CFSTR("BitsPerPixel");
const CFStringRef kCGDisplayRefreshRate = CFSTR("RefreshRate");
const CFStringRef kCGDisplayMode = CFSTR("Mode");
const CFStringRef kCGDisplayModeIsStretched = CFSTR("IsStretched");

namespace {

// Display ids are this base plus SDL's display index, so none equals kCGNullDirectDisplay, which
// the gamma calls treat as the main display.
constexpr CGDirectDisplayID kFirstDisplayID = 0x04270001;

struct Mode {
    int width, height, depth;
    double refresh;
    bool stretched;
};

struct Display {
    CGDirectDisplayID id;
    // Only the origin is read after discovery; the size reported to callers comes from the current
    // mode.
    CGRect bounds;
    std::vector<Mode> modes;
    // Released by ~DisplayList and not by Display itself, so a copied Display would share the
    // pointer without a reference of its own.
    CFMutableArrayRef modeDictionaries = nullptr; // one per mode, same order
    // Indexes both modes and modeDictionaries. Discover leaves no display without modes, so
    // modes[current] can be read unchecked.
    size_t current = 0;
    bool captured = false;
    // The three channels are set and cleared together, so the size of gamma[0] holds for the other
    // two.
    std::vector<CGGammaValue> gamma[3]; // red, green, blue; empty: the identity ramp
};

// Guards the list, its first construction and the pointers Find returns. Displays, Find and
// FindGammaDisplay do not lock, so their callers must already hold it.
std::recursive_mutex gDisplaysMutex;

// The caller owns the returned number and must release it.
CFNumberRef Int(int value) { return CFNumberCreate(nullptr, kCFNumberIntType, &value); }

// Returns a dictionary the caller must release. The index is stored under kCGDisplayMode and
// equals the mode's position in Display::modes.
CFDictionaryRef MakeModeDictionary(const Mode& mode, int index)
{
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Takes over the caller's reference: the dictionary retains the value, so the creation
    // reference is dropped here.
    const auto set = [&](CFStringRef key, CFTypeRef value) {
        CFDictionarySetValue(dictionary, key, value);
        CFRelease(value);
    };
    set(kCGDisplayWidth, Int(mode.width));
    set(kCGDisplayHeight, Int(mode.height));
    set(kCGDisplayBitsPerPixel, Int(mode.depth));
    set(kCGDisplayRefreshRate, CFNumberCreate(nullptr, kCFNumberDoubleType, &mode.refresh));
    set(kCGDisplayMode, Int(index));
    // The CFBoolean constants are shared and not created here, so they must not go through set,
    // which would release them.
    CFDictionarySetValue(dictionary, kCGDisplayModeIsStretched, mode.stretched ? kCFBooleanTrue : kCFBooleanFalse);
    return dictionary;
}

// The order matters to Discover, which takes the entry before the last as the current mode: 18
// sizes plus the stretched one make 19 entries, and index 19 - 2 = 17 is 1920 x 1200. Anything
// appended here moves that choice.
std::vector<Mode> VirtualModes()
{
    static const int kSizes[][2] = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 768},  {1152, 864},  {1280, 720},
        {1280, 768},  {1280, 800},  {1280, 854},  {1280, 960},  {1280, 1024}, {1360, 768},
        {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
    };
    std::vector<Mode> modes;
    for (const auto& size : kSizes)
        modes.push_back(Mode{size[0], size[1], 32, 60.0, false});
    // Equal to the plain 1280 x 800 entry in all but the flag, so BestMode can tell the two apart
    // only by the stretched property.
    modes.push_back(Mode{1280, 800, 32, 60.0, true}); // a stretched mode of a wide panel
    return modes;
}

// Builds the list in two passes, first the displays with their modes and then the dictionaries, so
// that real and virtual modes share the same conversion. The result is never empty.
std::vector<Display> Discover()
{
    std::vector<Display> displays;
    // Without a display server or a chosen driver SDL's video would only
    // fail (noisily): the virtual display stands in.
    const bool canHaveVideo = std::getenv("SDL_VIDEODRIVER") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // Video that is already running is used as it is. If starting it fails, the next check sees it
    // still down and the count stays 0.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && canHaveVideo)
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    // SDL returns a negative count on failure; the loop then does not run and the virtual display
    // below is used.
    for (int i = 0; i < count; ++i) {
        Display display{};
        display.id = kFirstDisplayID + static_cast<CGDirectDisplayID>(i);
        SDL_Rect rect{};
        SDL_GetDisplayBounds(i, &rect);
        display.bounds = CGRectMake(rect.x, rect.y, rect.w, rect.h);
        SDL_DisplayMode current{};
        SDL_GetCurrentDisplayMode(i, &current);
        for (int m = 0; m < SDL_GetNumDisplayModes(i); ++m) {
            SDL_DisplayMode mode{};
            // Unusable modes are dropped, so SDL's index m and the position in modes can drift
            // apart; the current index is therefore taken from modes.size().
            if (SDL_GetDisplayMode(i, m, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
                continue;
            // Formats stored in four bytes, and 24-bit ones, count as 32 bits, the depth callers
            // ask for when they want full colour. SDL's RGB888 has 24 bits in 4 bytes and gives
            // 32, while RGB565 gives 16.
            const int depth = SDL_BYTESPERPIXEL(mode.format) == 4 || SDL_BITSPERPIXEL(mode.format) == 24 ? 32 : SDL_BITSPERPIXEL(mode.format);
            display.modes.push_back(Mode{mode.w, mode.h, depth, static_cast<double>(mode.refresh_rate), false});
            // Pixel format is not compared, so among entries with the same size and rate the last
            // one wins. With no match the current mode stays at index 0.
            if (mode.w == current.w && mode.h == current.h && mode.refresh_rate == current.refresh_rate)
                display.current = display.modes.size() - 1;
        }
        // The display keeps its id and the origin SDL gave, but its size must follow the virtual
        // mode chosen as current.
        if (display.modes.empty()) {
            display.modes = VirtualModes();
            display.current = display.modes.size() - 2; // 1920 x 1200
            display.bounds = CGRectMake(display.bounds.origin.x, display.bounds.origin.y, 1920, 1200);
        }
        displays.push_back(std::move(display));
    }
    // Guarantees at least one display, which CGMainDisplayID and FindGammaDisplay rely on when
    // they call front().
    if (displays.empty()) { // no video at all: one virtual display
        Display display{};
        display.id = kFirstDisplayID;
        display.modes = VirtualModes();
        display.current = display.modes.size() - 2;
        display.bounds = CGRectMake(0, 0, 1920, 1200);
        displays.push_back(std::move(display));
    }
    // Runs once the mode lists are final, because a dictionary's position in the array must equal
    // its mode's index.
    for (Display& display : displays) {
        display.modeDictionaries = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (size_t m = 0; m < display.modes.size(); ++m) {
            CFDictionaryRef dictionary = MakeModeDictionary(display.modes[m], static_cast<int>(m));
            CFArrayAppendValue(display.modeDictionaries, dictionary);
            // The array has retained the dictionary, so dropping this reference leaves the array
            // as its owner.
            CFRelease(dictionary);
        }
    }
    return displays;
}

// Found once; the list lives for the process (the dictionaries handed out
// stay valid until it ends).
struct DisplayList {
    std::vector<Display> all = Discover();
    ~DisplayList()
    {
        for (Display& display : all)
            CFRelease(display.modeDictionaries);
    }
};

// The first call runs Discover, later ones return the same vector. Its displays are never added to
// or removed afterwards, so pointers to elements stay valid, and a display attached later does not
// appear.
std::vector<Display>& Displays()
{
    static DisplayList displays;
    return displays.all;
}

// Returns null for an unknown id, which callers turn into an error, zero or null.
Display* Find(CGDirectDisplayID id)
{
    for (Display& display : Displays()) {
        if (display.id == id)
            return &display;
    }
    return nullptr;
}

// With a null array it reports how many displays exist and ignores maxDisplays; otherwise it
// writes at most maxDisplays ids and reports how many were written. With two displays and
// maxDisplays 1, count becomes 1.
CGError List(CGDisplayCount maxDisplays, CGDirectDisplayID* displays, CGDisplayCount* count)
{
    if (!count)
        return kCGErrorIllegalArgument;
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const auto& all = Displays();
    if (!displays) {
        *count = static_cast<CGDisplayCount>(all.size());
        return kCGErrorSuccess;
    }
    CGDisplayCount n = 0;
    for (const Display& display : all) {
        if (n >= maxDisplays)
            break;
        displays[n++] = display.id;
    }
    *count = n;
    return kCGErrorSuccess;
}

// Gives each mode of the wanted depth a score and returns the dictionary of the lowest one. The
// result is borrowed from the display's array, so callers must not release it. Null means an
// unknown display or no mode of that depth.
CFDictionaryRef BestMode(CGDirectDisplayID id, size_t depth, size_t width, size_t height, double refresh,
                         CFStringRef property, boolean_t* exactMatch)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    // Cleared before any early return, so a failed search also reports no exact match.
    if (exactMatch)
        *exactMatch = false;
    Display* display = Find(id);
    if (!display)
        return nullptr;
    // A null or different property counts as asking for an unstretched mode.
    const bool wantsStretched = property && CFEqual(property, kCGDisplayModeIsStretched);
    // Rank: exact size first, then larger sizes by area, then smaller ones;
    // within a size the refresh rate closest to the one asked for, and the
    // stretched property as asked.
    long best = -1;
    double bestScore = 0;
    bool bestExact = false;
    for (size_t m = 0; m < display->modes.size(); ++m) {
        const Mode& mode = display->modes[m];
        // Depth is a hard condition and not part of the score: no other depth is offered in its
        // place.
        if (static_cast<size_t>(mode.depth) != depth)
            continue;
        const bool sameSize = static_cast<size_t>(mode.width) == width && static_cast<size_t>(mode.height) == height;
        const bool larger = static_cast<size_t>(mode.width) >= width && static_cast<size_t>(mode.height) >= height;
        const double area = std::fabs(static_cast<double>(mode.width) * mode.height - static_cast<double>(width) * height);
        // The large constants keep the three size groups apart, and the factor 1000 lets one pixel
        // of area outweigh the stretched penalty and ordinary refresh differences. Asking for 1100
        // x 700 in the virtual list gives 1152 x 768 (area off by 114736) and not 1024 x 768,
        // which is closer (16432) but too narrow and so in the last group.
        double score = (sameSize ? 0 : larger ? 1e12 : 2e12) + area * 1000;
        score += refresh > 0 ? std::fabs(mode.refresh - refresh) : 0;
        // Outweighs any refresh difference below 500 Hz, so within one size the stretched property
        // is decided before the rate.
        if (mode.stretched != wantsStretched)
            score += 500;
        // The strict comparison keeps the earlier mode on a tie.
        if (best < 0 || score < bestScore) {
            best = static_cast<long>(m);
            bestScore = score;
            // A rate within half a hertz counts as exact, so 59.94 accepts a 60 Hz mode; a rate of
            // 0 accepts any.
            bestExact = sameSize && (refresh <= 0 || std::fabs(mode.refresh - refresh) < 0.5) && mode.stretched == wantsStretched;
        }
    }
    if (best < 0)
        return nullptr;
    if (exactMatch)
        *exactMatch = bestExact;
    return static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(display->modeDictionaries, best));
}

} // namespace

CGDirectDisplayID CGMainDisplayID()
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    return Displays().front().id;
}

CGError CGGetActiveDisplayList(CGDisplayCount maxDisplays, CGDirectDisplayID* displays, CGDisplayCount* count)
{
    return List(maxDisplays, displays, count);
}

// Every display in the list counts as both active and online, so the two calls give the same
// answer.
CGError CGGetOnlineDisplayList(CGDisplayCount maxDisplays, CGDirectDisplayID* displays, CGDisplayCount* count)
{
    return List(maxDisplays, displays, count);
}

// The size follows the current mode, so it changes after CGDisplaySwitchToMode while the origin
// stays. An unknown id gives an empty rectangle, which makes the pixel width and height below 0.
CGRect CGDisplayBounds(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = Find(id);
    if (!display)
        return CGRectMake(0, 0, 0, 0);
    const Mode& mode = display->modes[display->current];
    return CGRectMake(display->bounds.origin.x, display->bounds.origin.y, mode.width, mode.height);
}

size_t CGDisplayPixelsWide(CGDirectDisplayID id) { return static_cast<size_t>(CGDisplayBounds(id).size.width); }
size_t CGDisplayPixelsHigh(CGDirectDisplayID id) { return static_cast<size_t>(CGDisplayBounds(id).size.height); }

size_t CGDisplayBitsPerPixel(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = Find(id);
    return display ? static_cast<size_t>(display->modes[display->current].depth) : 0;
}

boolean_t CGDisplayIsInMirrorSet(CGDirectDisplayID) { return false; }
// Displays are never reported as mirrored, so there is no source display to name.
CGDirectDisplayID CGDisplayMirrorsDisplay(CGDirectDisplayID) { return kCGNullDirectDisplay; }
boolean_t CGDisplayIsMain(CGDirectDisplayID id) { return id == CGMainDisplayID(); }

boolean_t CGDisplayIsActive(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    return Find(id) != nullptr;
}

// The bit is the display's position in the list: the third display gets 1u << 2 = 4. The limit of
// 32 keeps the shift within the mask's width. An unknown display gives 0, which
// CGLQueryRendererInfo refuses.
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const auto& all = Displays();
    for (size_t i = 0; i < all.size() && i < 32; ++i) {
        if (all[i].id == id)
            return 1u << i;
    }
    return 0;
}

// The array is the display's own and is not retained for the caller, who must not release it.
CFArrayRef CGDisplayAvailableModes(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = Find(id);
    return display ? display->modeDictionaries : nullptr;
}

CFDictionaryRef CGDisplayCurrentMode(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = Find(id);
    return display ? static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(display->modeDictionaries, static_cast<CFIndex>(display->current)))
                   : nullptr;
}

CFDictionaryRef CGDisplayBestModeForParameters(CGDirectDisplayID id, size_t depth, size_t width, size_t height, boolean_t* exactMatch)
{
    return BestMode(id, depth, width, height, 0, nullptr, exactMatch);
}

CFDictionaryRef CGDisplayBestModeForParametersAndRefreshRate(CGDirectDisplayID id, size_t depth, size_t width, size_t height,
                                                             CGRefreshRate refresh, boolean_t* exactMatch)
{
    return BestMode(id, depth, width, height, refresh, nullptr, exactMatch);
}

CFDictionaryRef CGDisplayBestModeForParametersAndRefreshRateWithProperty(CGDirectDisplayID id, size_t depth, size_t width,
                                                                         size_t height, CGRefreshRate refresh,
                                                                         CFStringRef property, boolean_t* exactMatch)
{
    return BestMode(id, depth, width, height, refresh, property, exactMatch);
}

// Accepts only a dictionary that came from this display's own array, because the search compares
// pointers: an equal copy, or a mode of another display, is refused and the current mode stays.
CGError CGDisplaySwitchToMode(CGDirectDisplayID id, CFDictionaryRef mode)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    Display* display = Find(id);
    if (!display || !mode)
        return kCGErrorIllegalArgument;
    for (CFIndex m = 0; m < CFArrayGetCount(display->modeDictionaries); ++m) {
        if (CFArrayGetValueAtIndex(display->modeDictionaries, m) == mode) {
            // Only the index moves; no SDL call is made, and the size, depth and current-mode
            // queries pick the change up from here.
            display->current = static_cast<size_t>(m);
            return kCGErrorSuccess;
        }
    }
    return kCGErrorIllegalArgument;
}

CGError CGDisplayCapture(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    Display* display = Find(id);
    if (!display)
        return kCGErrorIllegalArgument;
    // A flag and not a counter, so one release undoes any number of captures.
    display->captured = true;
    return kCGErrorSuccess;
}

CGError CGDisplayRelease(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    Display* display = Find(id);
    if (!display)
        return kCGErrorIllegalArgument;
    display->captured = false;
    return kCGErrorSuccess;
}

CGError CGCaptureAllDisplays()
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    for (Display& display : Displays())
        display.captured = true;
    return kCGErrorSuccess;
}

// The shield sits above every ordinary window level; an alert must be above it.
CGWindowLevel CGShieldingWindowLevel() { return 2147483630; }

CGError CGReleaseAllDisplays()
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    for (Display& display : Displays())
        display.captured = false;
    return kCGErrorSuccess;
}

// An unknown display counts as not captured.
boolean_t CGDisplayIsCaptured(CGDirectDisplayID id)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = Find(id);
    return display && display->captured;
}

namespace {

// Lets the gamma calls accept the null display as the first one in the list; other ids are looked
// up as usual.
Display* FindGammaDisplay(CGDirectDisplayID id)
{
    return Find(id == kCGNullDirectDisplay ? Displays().front().id : id);
}

} // namespace

CGError CGGetDisplayTransferByTable(CGDirectDisplayID id, CGTableCount capacity, CGGammaValue* red, CGGammaValue* green,
                                    CGGammaValue* blue, CGTableCount* sampleCount)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    const Display* display = FindGammaDisplay(id);
    if (!display || !sampleCount)
        return kCGErrorIllegalArgument;
    CGGammaValue* const out[3] = {red, green, blue};
    // Without a stored table the identity ramp is reported with 256 entries, running from 0/255 =
    // 0 to 255/255 = 1.
    const size_t size = display->gamma[0].empty() ? 256 : display->gamma[0].size();
    const size_t count = std::min<size_t>(capacity, size);
    for (int c = 0; c < 3; ++c) {
        // A channel whose pointer is null is skipped, so a caller can ask for some colours or only
        // for the count.
        for (size_t i = 0; out[c] && i < count; ++i)
            out[c][i] = display->gamma[c].empty() ? static_cast<CGGammaValue>(i) / static_cast<CGGammaValue>(size - 1)
                                                  : display->gamma[c][i];
    }
    *sampleCount = static_cast<CGTableCount>(count);
    return kCGErrorSuccess;
}

CGError CGSetDisplayTransferByTable(CGDirectDisplayID id, CGTableCount tableSize, const CGGammaValue* red,
                                    const CGGammaValue* green, const CGGammaValue* blue)
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    Display* display = FindGammaDisplay(id);
    // Everything is checked before the first channel is written, so a refused call leaves the
    // previous ramp whole.
    if (!display || !red || !green || !blue || tableSize < 2)
        return kCGErrorIllegalArgument;
    const CGGammaValue* const in[3] = {red, green, blue};
    // The samples are copied, so the caller's arrays are not needed after the call. They are kept
    // for CGGetDisplayTransferByTable and not passed to SDL.
    for (int c = 0; c < 3; ++c)
        display->gamma[c].assign(in[c], in[c] + tableSize);
    return kCGErrorSuccess;
}

void CGDisplayRestoreColorSyncSettings()
{
    std::lock_guard<std::recursive_mutex> lock(gDisplaysMutex);
    for (Display& display : Displays()) {
        // Empty channels stand for the identity ramp, so clearing them is the whole reset.
        for (auto& channel : display.gamma)
            channel.clear();
    }
}
