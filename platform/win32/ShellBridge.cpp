#include "platform/win32/ShellBridge.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/ShellCore.h"

#include <CoreGraphics/CGDirectDisplay.h>

#include <cmath>

namespace {

SInt16 Coordinate(CGFloat value) { return static_cast<SInt16>(std::lround(value)); }

}  // namespace

namespace QEL {

Rect GameDisplayBounds()
{
    CGDirectDisplayID display = GameDisplay::GetDisplayID();
    if (display == kCGNullDirectDisplay)
        display = GameDisplay::GetDefaultDisplayID();
    if (display == kCGNullDirectDisplay)
        display = CGMainDisplayID();
    const CGRect bounds = CGDisplayBounds(display);
    return {Coordinate(bounds.origin.y), Coordinate(bounds.origin.x), Coordinate(bounds.origin.y + bounds.size.height),
            Coordinate(bounds.origin.x + bounds.size.width)};
}

bool IsGameDisplayCaptured() { return GameDisplay::IsFullScreen(); }

bool FitWindowToGameDisplay(Rect* bounds)
{
    if (!bounds)
        return false;
    CGRect rect = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
    if (!GameDisplay::FitBoundsToDisplay(&rect))
        return false;
    *bounds = {Coordinate(rect.origin.y), Coordinate(rect.origin.x), Coordinate(rect.origin.y + rect.size.height),
               Coordinate(rect.origin.x + rect.size.width)};
    return true;
}

OSType ApplicationCreator()
{
    const OSType creator = GetApplicationCreator();
    return creator != 0 ? creator : 0x3F3F3F3F;  // '????' before the shell knows its bundle
}

bool CommandClickIsRightClickOn() { return CommandClickIsRightClick(); }
bool OptionClickIsMiddleClickOn() { return OptionClickIsMiddleClick(); }
bool RemapCommandToControlOn() { return RemapCommandToControl(); }
int GameLanguageCode() { return GetLanguageCode(); }
CFStringRef CopyShellLocalizedString(CFStringRef key) { return CopyLocalizedString(key); }
int ClipMousePreference() { return GetPrefInt(CFSTR("ClipMouse"), 0); }
bool ApplicationIsInactive() { return gApplicationInactive; }
void SetShellKeyDown(UInt16 macKey, bool down) { SetKeyMapKey(macKey, down); }
void SetShellModifierKeys(UInt32 modifiers) { SetKeyMapModifiers(modifiers); }
void ReadShellKeyPresses(const bool current[128], bool shown[128]) { ReadKeyPresses(current, shown); }

void SetClickMappingsForTest(bool commandIsRight, bool optionIsMiddle, bool remapCommand)
{
    SetCommandClickIsRightClick(commandIsRight);
    SetOptionClickIsMiddleClick(optionIsMiddle);
    SetRemapCommandToControl(remapCommand);
}

}  // namespace QEL
