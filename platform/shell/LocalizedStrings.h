// Localised texts from the bundle's string tables, searched newest first,
// the nib list that windows and the menu bar come from, the game-name
// substitution and the language the bundle is localised for.
#pragma once

#include <Carbon/MacWindows.h>
#include <Carbon/Nibs.h>
#include <CoreFoundation/CFString.h>

#include <cstddef>

namespace QEL {

// The first table that has the key wins; an empty string when none has it.
CFStringRef CopyLocalizedString(CFStringRef key);
// As Mac Roman text cut to the buffer; "" when any of it does not convert.
void GetLocalizedCString(CFStringRef key, char* buffer, size_t size);
void AddStringTable(CFStringRef name);    // searched before the ones added earlier
void RemoveStringTable(CFStringRef name); // the first equal name

void AddNib(IBNibRef nib);
void RemoveNib(IBNibRef nib);
// The first nib (newest first) that can make it; the last error, or
// kIBCarbonRuntimeCantFindObject with no nibs.
OSStatus CreateWindowFromNibs(CFStringRef name, WindowRef* outWindow);
OSStatus SetMenuBarFromNibs(CFStringRef name);

// Replaces the pattern until it no longer occurs (so the replacement must
// not contain it).
void ReplaceAll(CFMutableStringRef text, CFStringRef pattern, CFStringRef replacement);
void ReplaceGameName(CFMutableStringRef text); // "<<<kGameName>>>" → the game name
void SetWindowTitleWithGameName(WindowRef window); // the same on the window's title

// 1 English, 2 German, 3 French, 4 Japanese, 5 Italian, 6 Spanish, from the
// localised "LANGUAGE" entry; computed once. Setting it also sets the Script
// Manager's region to the language's (0 computes it again at the next call).
int GetLanguageCode();
void SetLanguageCode(int code);

} // namespace QEL
