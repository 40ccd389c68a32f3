/*
 * Looks up localised text and nib objects by walking two process-wide lists from the front, where
 * new entries go, so a later table or nib overrides an earlier one. The C string lookup builds on
 * the CFString one, and the language code is derived from it on first request, then cached.
 * Setting that code also moves the Script Manager's region. The game-name helpers run a general
 * replace over a mutable string. The lists have no lock, so changes and lookups belong on one
 * thread.
 */
#include "platform/shell/LocalizedStrings.h"

#include "platform/win32/PathConversion.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreServices/Script.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>
#include <vector>

namespace QEL {

namespace {

// Newest first; released at process exit.
struct TableList {
    std::vector<CFStringRef> names;
    ~TableList()
    {
        for (CFStringRef name : names)
            CFRelease(name);
    }
};

// Returns the live vector, built on first use; an insert or erase invalidates iterators a caller
// still holds.
std::vector<CFStringRef>& StringTables()
{
    static TableList tables;
    return tables.names;
}

// Holds the references as given, with no retain or release, so a nib must stay valid until
// RemoveNib takes it out.
std::vector<IBNibRef>& Nibs()
{
    static std::vector<IBNibRef> nibs;
    return nibs;
}

std::atomic<int> gLanguageCode{0};

// The system's international conventions follow the game's language, so the
// locale calls read the records of the region the game is localised for.
void SetRegionOfLanguage(int code)
{
    // Indexed by the language code itself. Slot 0 keeps codes 1 to 6 lined up, so 4 gives
    // verJapan, and a code outside that range falls back to verUS.
    static const long kRegions[] = {verUS, verUS, verGermany, verFrance, verJapan, verItaly, verSpain};
    SetScriptManagerVariable(smRegionCode, code >= 1 && code <= 6 ? kRegions[code] : long(verUS));
}

} // namespace

CFStringRef CopyLocalizedString(CFStringRef key)
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    // The bundle call hands this back when a table lacks the key, which tells an absent entry from
    // one whose text is empty or equals the key.
    CFStringRef marker = CFSTR("@@%%**%%@@");
    if (bundle && key) {
        for (CFStringRef table : StringTables()) {
            CFStringRef found = CFBundleCopyLocalizedString(bundle, key, marker, table);
            if (found && CFStringCompare(found, marker, 0) != kCFCompareEqualTo)
                return found;
            if (found)
                CFRelease(found);
        }
    }
    // A new string, so the caller releases the result the same way whether or not a table had the
    // key.
    return CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
}

void GetLocalizedCString(CFStringRef key, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    CFStringRef text = CopyLocalizedString(key);
    if (!text)
        return;
    // A text with a character Mac Roman lacks is not shown in part; one
    // that converts is cut to the buffer.
    const CFRange whole = CFRangeMake(0, CFStringGetLength(text));
    // With no buffer this only counts the characters that convert. Loss byte 0 stops the
    // conversion at the first one that does not, so a short count leaves the buffer empty.
    if (CFStringGetBytes(text, whole, kCFStringEncodingMacRoman, 0, false, nullptr, 0, nullptr) == whole.length) {
        CFIndex used = 0;
        // One byte is held back for the terminator: a 64-byte buffer takes up to 63 bytes of text.
        CFStringGetBytes(text, whole, kCFStringEncodingMacRoman, 0, false, reinterpret_cast<UInt8*>(buffer),
                         static_cast<CFIndex>(size - 1), &used);
        buffer[used] = '\0';
    }
    CFRelease(text);
}

void AddStringTable(CFStringRef name)
{
    // The list owns this copy. Adding a name twice gives two entries, and one removal takes out
    // one of them.
    if (name)
        StringTables().insert(StringTables().begin(), CFStringCreateCopy(nullptr, name));
}

void RemoveStringTable(CFStringRef name)
{
    auto& tables = StringTables();
    const auto it = std::find_if(tables.begin(), tables.end(), [&](CFStringRef t) { return CFEqual(t, name); });
    if (it == tables.end())
        return;
    // The vector holds plain pointers, so erase alone would leak the copy.
    CFRelease(*it);
    tables.erase(it);
}

void AddNib(IBNibRef nib)
{
    if (nib)
        Nibs().insert(Nibs().begin(), nib);
}

void RemoveNib(IBNibRef nib)
{
    auto& nibs = Nibs();
    const auto it = std::find(nibs.begin(), nibs.end(), nib);
    if (it != nibs.end())
        nibs.erase(it);
}

OSStatus CreateWindowFromNibs(CFStringRef name, WindowRef* outWindow)
{
    OSStatus status = kIBCarbonRuntimeCantFindObject;
    for (IBNibRef nib : Nibs()) {
        status = CreateWindowFromNib(nib, name, outWindow);
        if (status == noErr)
            break;
    }
    return status;
}

OSStatus SetMenuBarFromNibs(CFStringRef name)
{
    OSStatus status = kIBCarbonRuntimeCantFindObject;
    for (IBNibRef nib : Nibs()) {
        status = SetMenuBarFromNib(nib, name);
        if (status == noErr)
            break;
    }
    return status;
}

void ReplaceAll(CFMutableStringRef text, CFStringRef pattern, CFStringRef replacement)
{
    if (!text || !pattern || !replacement || CFStringGetLength(pattern) == 0)
        return;
    // A replacement that contains the pattern (a game name from a damaged
    // bundle) would never finish: then the search goes on after each
    // replacement instead of from the start.
    const bool searchOn = CFStringFind(replacement, pattern, 0).location != kCFNotFound;
    CFIndex from = 0;
    for (;;) {
        // The search runs on a copy of the text from the start position, so the location found is
        // relative to that position and is shifted back below.
        CFStringRef tail = CFStringCreateWithSubstring(nullptr, text, CFRangeMake(from, CFStringGetLength(text) - from));
        CFRange found = CFStringFind(tail, pattern, 0);
        CFRelease(tail);
        if (found.location == kCFNotFound)
            return;
        found.location += from;
        CFStringRef before = CFStringCreateWithSubstring(nullptr, text, CFRangeMake(0, found.location));
        const CFIndex after = found.location + found.length;
        CFStringRef rest = CFStringCreateWithSubstring(nullptr, text, CFRangeMake(after, CFStringGetLength(text) - after));
        CFMutableStringRef joined = CFStringCreateMutableCopy(nullptr, 0, before);
        CFStringAppend(joined, replacement);
        CFStringAppend(joined, rest);
        CFStringReplaceAll(text, joined);
        CFRelease(joined);
        CFRelease(rest);
        CFRelease(before);
        // Otherwise the search restarts at 0 and also finds a pattern formed by the joining:
        // replacing "ab" with nothing turns "aabb" into "ab" and then into an empty text.
        if (searchOn)
            from = found.location + CFStringGetLength(replacement);
    }
}

void ReplaceGameName(CFMutableStringRef text)
{
    // Null when the bytes are not valid UTF-8; the placeholder then stays in the text.
    CFStringRef name = CFStringCreateWithCString(nullptr, GameName().c_str(), kCFStringEncodingUTF8);
    if (!name)
        return;
    ReplaceAll(text, CFSTR("<<<kGameName>>>"), name);
    CFRelease(name);
}

void SetWindowTitleWithGameName(WindowRef window)
{
    CFStringRef title = nullptr;
    if (CopyWindowTitleAsCFString(window, &title) != noErr)
        return;
    CFMutableStringRef named = CFStringCreateMutableCopy(nullptr, 0, title);
    CFRelease(title);
    if (!named)
        return;
    ReplaceGameName(named);
    SetWindowTitleWithCFString(window, named);
    CFRelease(named);
}

int GetLanguageCode()
{
    if (const int known = gLanguageCode.load(); known != 0)
        return known;
    char language[64];
    GetLocalizedCString(CFSTR("LANGUAGE"), language, sizeof language);
    // The order gives the codes, index plus one, so "Japanese" at index 3 returns 4. Case is
    // ignored.
    static const char* const kLanguages[] = {"English", "German", "French", "Japanese", "Italian", "Spanish"};
    // English stands when the entry is absent or names no listed language.
    int code = 1;
    for (int i = 0; i < 6; ++i) {
        if (strcasecmp(language, kLanguages[i]) == 0) {
            code = i + 1;
            break;
        }
    }
    // Goes through the setter so that the region changes along with the cached code.
    SetLanguageCode(code);
    return code;
}

void SetLanguageCode(int code)
{
    gLanguageCode.store(code);
    SetRegionOfLanguage(code);
}

} // namespace QEL
