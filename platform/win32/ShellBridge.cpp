#include "platform/win32/ShellBridge.h"

#include <CoreGraphics/CGDirectDisplay.h>

namespace {

bool gCommandIsRight = false;
bool gOptionIsMiddle = false;
bool gRemapCommand = false;

}  // namespace

namespace QEL {

Rect GameDisplayBounds()
{
    const CGRect bounds = CGDisplayBounds(CGMainDisplayID());
    return {static_cast<SInt16>(bounds.origin.y), static_cast<SInt16>(bounds.origin.x),
            static_cast<SInt16>(bounds.origin.y + bounds.size.height), static_cast<SInt16>(bounds.origin.x + bounds.size.width)};
}

bool IsGameDisplayCaptured() { return CGDisplayIsCaptured(CGMainDisplayID()) != 0; }

bool FitWindowToGameDisplay(Rect* bounds)
{
    if (!bounds || !IsGameDisplayCaptured())
        return false;
    *bounds = GameDisplayBounds();
    return true;
}

OSType ApplicationCreator() { return 0x3F3F3F3F; }  // '????' until the bundle says otherwise

bool CommandClickIsRightClickOn() { return gCommandIsRight; }
bool OptionClickIsMiddleClickOn() { return gOptionIsMiddle; }
bool RemapCommandToControlOn() { return gRemapCommand; }
int GameLanguageCode() { return 1; }

CFStringRef CopyShellLocalizedString(CFStringRef) { return CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8); }

int ClipMousePreference() { return 0; }

void SetClickMappingsForTest(bool commandIsRight, bool optionIsMiddle, bool remapCommand)
{
    gCommandIsRight = commandIsRight;
    gOptionIsMiddle = optionIsMiddle;
    gRemapCommand = remapCommand;
}

}  // namespace QEL
