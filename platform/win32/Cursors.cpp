/*
 * Emulates the Windows cursor calls on top of QuickDraw, theme cursors and Core Graphics.
 * LoadCursorA turns a resource id or file name into a record owned by one shared state, and
 * SetCursor makes a record current and draws it unless the cursor is hidden. ShowCursor keeps the
 * Windows-style display count and touches the system only when that count crosses between 0 and
 * -1. While the cursor is hidden, mouse movement is added up separately and GetCursorPos includes
 * it in the position. Nothing here takes a lock around the shared state.
 */
#include "platform/win32/Cursors.h"

#include "platform/win32/CursorFile.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/InputTranslation.h"
#include "platform/win32/PathConversion.h"

#include <Carbon/Events.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGRemoteOperation.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr uintptr_t kArrowId = 0x7F00;
constexpr OSStatus kFileNotFound = -43;   // fnfErr
constexpr OSStatus kReadFailed = -36;     // ioErr
constexpr OSStatus kDamagedFile = -39;    // eofErr: the file ends before what it describes
const char kInvisibleCursorName[] = "QEL_InvisibleCursor";

// Owns the cursor records. Handles are raw pointers to them, and since each record is allocated on
// its own, they stay valid when the map or vector grows. The cursor counts as visible while
// showCount is 0 or more.
struct CursorState {
    std::map<uintptr_t, std::unique_ptr<HCURSOR_Mac>> byId;
    std::vector<std::unique_ptr<HCURSOR_Mac>> byFile;
    HCURSOR current = nullptr;
    std::unique_ptr<HCURSOR_Mac> invisible;
    int showCount = 0;
    int hiddenDx = 0;
    int hiddenDy = 0;
};

CursorState& Cursors()
{
    static CursorState state;
    return state;
}

int ThemeForId(uintptr_t id)
{
    switch (id) {
    case 0x7F00: return kThemeArrowCursor;
    case 0x7F01: return kThemeIBeamCursor;
    case 0x7F02:
    case 0x7F8A: return kThemeWatchCursor;
    case 0x7F03: return kThemeCrossCursor;
    case 0x7F89: return kThemeOpenHandCursor;  // the hand (IDC_HAND) is theme cursor 9
    default: return kThemeArrowCursor;
    }
}

void Apply(HCURSOR cursor)
{
    // No cursor is drawn as a blank named one, so MakeInvisibleCursor must have registered that
    // name first; SetCursor and ShowCursor both see to it.
    if (!cursor) {
        QDSetNamedPixMapCursor(kInvisibleCursorName);
        return;
    }
    // A theme of -1 marks a record drawn from a registered pixmap name instead of a theme cursor.
    if (cursor->theme == -1) {
        const std::string& name = cursor->name;
        const std::string tail = name.size() > 255 ? name.substr(name.size() - 255) : name;
        char buffer[256] = {};
        std::snprintf(buffer, sizeof buffer, "%s", tail.c_str());
        QDSetNamedPixMapCursor(buffer);
    } else {
        SetThemeCursor(cursor->theme);
    }
}

void MakeInvisibleCursor()
{
    CursorState& state = Cursors();
    // The record serves as the sign that the name is registered. ResetCursorsForTest leaves it in
    // place, so registration is not repeated.
    if (state.invisible)
        return;
    static uint8_t zeros[16 * 16] = {};
    const Rect bounds {0, 0, 16, 16};
    GWorldPtr image = nullptr, mask = nullptr;
    CTabHandle table = GetCTable(72);
    // Colour image and mask share the one zero buffer, 16 bytes a row; an all-zero mask makes
    // every pixel transparent.
    NewGWorldFromPtr(&image, k8IndexedPixelFormat, &bounds, table, nullptr, 0, reinterpret_cast<Ptr>(zeros), 16);
    NewGWorldFromPtr(&mask, k8IndexedPixelFormat, &bounds, nullptr, nullptr, 0, reinterpret_cast<Ptr>(zeros), 16);
    QDRegisterNamedPixMapCursor(GetGWorldPixMap(image), GetGWorldPixMap(mask), Point {0, 0}, kInvisibleCursorName);
    DisposeGWorld(image);
    DisposeGWorld(mask);
    DisposeCTable(table);
    state.invisible = std::make_unique<HCURSOR_Mac>();
    state.invisible->theme = -1;
    state.invisible->name = kInvisibleCursorName;
}

std::string ResourcesFolder()
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle)
        return "";
    CFURLRef url = CFBundleCopyResourcesDirectoryURL(bundle);
    if (!url)
        return "";
    UInt8 path[1024] = {};
    const bool ok = CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
    CFRelease(url);
    return ok ? reinterpret_cast<const char*>(path) : "";
}

// The cursor file named for the resource id by "Win32 Resource Overrides.plist".
std::string OverrideFor(uintptr_t id)
{
    const std::string folder = ResourcesFolder();
    if (folder.empty())
        return "";
    std::ifstream file(folder + "/Win32 Resource Overrides.plist", std::ios::binary);
    if (!file)
        return "";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
    if (!data)
        return "";
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    CFRelease(data);
    std::string result;
    // The type is tested at each level, so a plist of another shape gives an empty name, the same
    // answer as no override.
    if (list && CFGetTypeID(list) == CFDictionaryGetTypeID()) {
        const void* cursors = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), CFSTR("Cursors"));
        if (cursors && CFGetTypeID(cursors) == CFDictionaryGetTypeID()) {
            char key[32];
            // The keys are decimal text: id 0x7F00 is looked up as "32512".
            std::snprintf(key, sizeof key, "%d", static_cast<int>(id));
            CFStringRef cfKey = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
            // The value is borrowed from the list, so its text has to be copied out before the
            // list is released below.
            const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(cursors), cfKey);
            CFRelease(cfKey);
            char name[1024] = {};
            if (value && CFGetTypeID(value) == CFStringGetTypeID() &&
                CFStringGetCString(static_cast<CFStringRef>(value), name, sizeof name, kCFStringEncodingUTF8))
                result = name;
        }
    }
    if (list)
        CFRelease(list);
    return result;
}

// Loads the bundle's cursor file; a record on success.
std::unique_ptr<HCURSOR_Mac> CursorFromFile(const std::string& fileName, uintptr_t id)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find("..") != std::string::npos)
        return nullptr;  // only plain names inside the Cursors folder
    const std::string folder = ResourcesFolder();
    if (folder.empty())
        return nullptr;
    const std::string path = folder + "/Cursors/" + fileName;
    std::string gameName;
    // The cursor is registered under its game path, or under the full path when there is no
    // conversion. The record keeps the same name, which is how Apply finds it.
    if (!QEL::ToGamePath(path.c_str(), &gameName))
        gameName = path;
    if (QEL::LoadCursorFile(path.c_str(), gameName.c_str()) != 0)
        return nullptr;
    auto record = std::make_unique<HCURSOR_Mac>();
    record->theme = -1;
    record->name = gameName;
    record->resourceId = id;
    return record;
}

// The fallback when a cursor cannot be loaded. It fills the slot straight from the theme without
// looking for an override, so it does not depend on any file.
HCURSOR ArrowFromCache()
{
    CursorState& state = Cursors();
    auto& slot = state.byId[kArrowId];
    if (!slot) {
        slot = std::make_unique<HCURSOR_Mac>();
        slot->theme = kThemeArrowCursor;
        slot->resourceId = kArrowId;
    }
    return slot.get();
}

}  // namespace

namespace QEL {

OSStatus LoadCursorFile(const char* path, const char* name)
{
    // A name that is already registered counts as success without opening the file, so repeated
    // loads are cheap.
    if (MacStandIn::IsNamedCursorRegistered(name))
        return 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return kFileNotFound;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return kReadFailed;
    CursorImage image;
    std::string error;
    if (!ParseCursorFile(bytes.data(), bytes.size(), &image, &error)) {
        std::fprintf(stderr, "Cursor file \"%s\": %s\n", path, error.c_str());
        return kDamagedFile;
    }
    // The colour image.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + std::max<size_t>(1, image.colours.size()) * sizeof(RGBQUAD));
    // Lays the header and colour table out back to back, as BITMAPINFO expects. The vector has
    // room for one colour even when the table is empty.
    std::memcpy(info.data(), &image.header, sizeof image.header);
    if (!image.colours.empty())
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), image.colours.data(), image.colours.size() * sizeof(RGBQUAD));
    auto* colourInfo = reinterpret_cast<BITMAPINFO*>(info.data());
    // The file may say 0 for a full table, or give a palette hint above 8 bits that the parser
    // skipped; the count has to match the colours copied here.
    colourInfo->bmiHeader.biClrUsed = static_cast<DWORD>(image.colours.size());
    HBITMAP colour = CreateDIBitmap(nullptr, &colourInfo->bmiHeader, CBM_INIT, image.pixels.data(), colourInfo, DIB_RGB_COLORS);
    // The mask, an 8-bit image with a zeroed colour table.
    std::vector<uint8_t> maskInfo(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    // Copying the image header gives the mask the same width and the already halved height; only
    // depth and colour count change.
    BITMAPINFOHEADER maskHeader = image.header;
    maskHeader.biBitCount = 8;
    maskHeader.biClrUsed = 256;
    std::memcpy(maskInfo.data(), &maskHeader, sizeof maskHeader);
    auto* maskBitmapInfo = reinterpret_cast<BITMAPINFO*>(maskInfo.data());
    HBITMAP mask = CreateDIBitmap(nullptr, &maskBitmapInfo->bmiHeader, CBM_INIT, image.mask.data(), maskBitmapInfo, DIB_RGB_COLORS);
    // Stays in force if either bitmap could not be made.
    OSStatus result = kDamagedFile;
    if (colour && mask && colour->world && mask->world) {
        char buffer[256] = {};
        std::snprintf(buffer, sizeof buffer, "%s", name);
        // A QuickDraw Point has the vertical coordinate first.
        const Point hotSpot {static_cast<SInt16>(image.hotSpotY), static_cast<SInt16>(image.hotSpotX)};
        result = QDRegisterNamedPixMapCursor(GetGWorldPixMap(colour->world), GetGWorldPixMap(mask->world), hotSpot, buffer);
    }
    DeleteObject(colour);
    DeleteObject(mask);
    return result;
}

// Returns whatever cursor is current, which need not be the arrow. Only when there is none does it
// load the arrow and make it current, without drawing it.
HCURSOR GetArrowCursor()
{
    CursorState& state = Cursors();
    if (!state.current)
        state.current = LoadCursorA(nullptr, MAKEINTRESOURCEA(kArrowId));
    return state.current;
}

// Goes through ShowCursor one step at a time, so the system cursor is shown or hidden when the
// count crosses the boundary. Returns the count from before.
int SetCursorShowCount(int count)
{
    const int was = Cursors().showCount;
    while (Cursors().showCount < count)
        ShowCursor(TRUE);
    while (Cursors().showCount > count)
        ShowCursor(FALSE);
    return was;
}

int GetCursorShowCount() { return Cursors().showCount; }

void AddHiddenMouseDelta(int dx, int dy)
{
    Cursors().hiddenDx += dx;
    Cursors().hiddenDy += dy;
}

void ResetCursorsForTest()
{
    CursorState& state = Cursors();
    // Must come before the records are cleared: raising the count from below 0 draws
    // state.current, which points to one of them.
    SetCursorShowCount(0);
    state.byId.clear();
    state.byFile.clear();
    state.current = nullptr;
    state.hiddenDx = state.hiddenDy = 0;
}

}  // namespace QEL

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    CursorState& state = Cursors();
    const auto value = reinterpret_cast<uintptr_t>(name);
    // A resource id is a small number in place of a pointer, so values up to 0xFFFF are ids and
    // larger ones are real strings. A null name is therefore id 0, which gets the arrow theme
    // unless an override names a file.
    if (value > 0xFFFF) {
        if (auto record = CursorFromFile(name, 0)) {
            // Records loaded by name are not looked up again: each successful call adds one and
            // returns a new handle.
            state.byFile.push_back(std::move(record));
            return state.byFile.back().get();
        }
        return ArrowFromCache();
    }
    auto cached = state.byId.find(value);
    if (cached != state.byId.end())
        return cached->second.get();
    std::unique_ptr<HCURSOR_Mac> record;
    const std::string overrideFile = OverrideFor(value);
    if (!overrideFile.empty())
        record = CursorFromFile(overrideFile, value);
    // The theme cursor is used only when no override is named. If one is named but fails to load,
    // the arrow is returned and nothing is stored under the requested id, unless it is the arrow's
    // own, so a later call tries the file again.
    if (!record && overrideFile.empty()) {
        record = std::make_unique<HCURSOR_Mac>();
        record->theme = ThemeForId(value);
        record->resourceId = value;
    }
    if (!record)
        return ArrowFromCache();
    // The pointer is taken before the move empties record.
    HCURSOR result = record.get();
    state.byId[value] = std::move(record);
    return result;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CursorState& state = Cursors();
    if (!cursor)
        MakeInvisibleCursor();
    HCURSOR previous = state.current;
    state.current = cursor;
    // While hidden, the new cursor is only remembered; ShowCursor draws it when the count returns
    // to 0. Setting the same cursor again draws nothing.
    if (cursor != previous && state.showCount >= 0)
        Apply(cursor);
    return previous;
}

int ShowCursor(BOOL show)
{
    CursorState& state = Cursors();
    if (show) {
        // Only the step from -1 to 0 acts. After three hiding calls from 0 the count is -3, and
        // the third showing call brings the cursor back.
        if (++state.showCount == 0) {
            if (!state.current)
                MakeInvisibleCursor();
            // The right image is set before the system cursor becomes visible.
            Apply(state.current);
            CGDisplayShowCursor(CGMainDisplayID());
            CGAssociateMouseAndMouseCursorPosition(true);
        }
    } else if (--state.showCount == -1) {
        CGDisplayHideCursor(CGMainDisplayID());
        // Detaches the pointer from the mouse, so it stays in place while hidden. The movement
        // sums start again at zero, measured from that place.
        CGAssociateMouseAndMouseCursorPosition(false);
        state.hiddenDx = state.hiddenDy = 0;
    }
    return state.showCount;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    Point where;
    GetGlobalMouse(&where);
    point->x = where.h;
    point->y = where.v;
    // The detached pointer no longer moves, so the collected movement is added to it: a pointer at
    // 400, 300 with sums 25 and -10 reads as 425, 290.
    if (Cursors().showCount < 0) {
        point->x += Cursors().hiddenDx;
        point->y += Cursors().hiddenDy;
    }
    // Confinement comes last so that it also applies to the movement added above.
    Point confined {static_cast<SInt16>(point->y), static_cast<SInt16>(point->x)};
    if (QEL::ConfineMousePoint(&confined)) {
        point->x = confined.h;
        point->y = confined.v;
    }
    return TRUE;
}
