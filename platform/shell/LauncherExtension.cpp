// The game's part of the Preferences dialog: the control scheme, the detail
// level and the key-binding sheet, driven by the events the dialog sends.
#include "platform/shell/DetailDefaults.h"
#include "platform/shell/KeyBindings.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/PreferencesDialog.h"

#include <Carbon/Controls.h>

#include <strings.h>

namespace QVOVT {

namespace {

// Combined with the numbers below to form the control IDs, so both must match those in the
// dialog's nib.
constexpr OSType kGameSignature = 'SOVT';
constexpr SInt32 kControlSchemeID = 2; // radio group: 1 keyboard and mouse, 2 game pad
constexpr SInt32 kDetailID = 5;        // check box: on for full detail
constexpr UInt32 kKeyBindingsCommand = 'OVT4';

// Gives null when the window has no such control; callers then skip it and leave its preference
// untouched.
ControlRef Lookup(WindowRef window, SInt32 id)
{
    const ControlID controlID {kGameSignature, id};
    ControlRef control = nullptr;
    return GetControlByID(window, &controlID, &control) == noErr ? control : nullptr;
}

// The parameter differs by event: the dialog's own events carry the window as direct object,
// whereas in a command that place holds the command itself.
WindowRef WindowOf(EventRef event, EventParamName name)
{
    WindowRef window = nullptr;
    GetEventParameter(event, name, typeWindowRef, nullptr, sizeof window, nullptr, &window);
    return window;
}

// Keyboard and mouse is the default. Only "FALSE", in any case, selects the game pad; a missing
// value or a text such as "0" does not.
bool UsesKeyboardAndMouse()
{
    char value[16];
    if (!QEL::GetPrefCString(CFSTR("IsKBAndMouse"), value, sizeof value, kCFStringEncodingUTF8))
        return true;
    return strcasecmp(value, "FALSE") != 0;
}

// Controls are filled when the dialog is created and stored only when it is confirmed, so a
// cancelled dialog leaves these preferences as they were.
OSStatus HandleLauncherEvent(EventHandlerCallRef, EventRef event, void*)
{
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassApplication && kind == QEL::kEventPrefsCreated) {
        WindowRef window = WindowOf(event, kEventParamDirectObject);
        if (ControlRef scheme = Lookup(window, kControlSchemeID))
            SetControl32BitValue(scheme, UsesKeyboardAndMouse() ? 1 : 2);
        if (ControlRef detail = Lookup(window, kDetailID))
            SetControl32BitValue(detail, IsLowDetailOff() ? 1 : 0);
        return noErr;
    }
    if (eventClass == kEventClassApplication && kind == QEL::kEventPrefsConfirmed) {
        WindowRef window = WindowOf(event, kEventParamDirectObject);
        if (ControlRef scheme = Lookup(window, kControlSchemeID))
            QEL::SetPrefCString(CFSTR("IsKBAndMouse"), GetControl32BitValue(scheme) == 1 ? "TRUE" : "FALSE", kCFStringEncodingUTF8);
        // The sense is inverted: the box means full detail and the preference low detail, so a
        // ticked box stores "0".
        if (ControlRef detail = Lookup(window, kDetailID))
            QEL::SetPrefCString(CFSTR("LowDetail"), GetControl32BitValue(detail) != 0 ? "0" : "1", kCFStringEncodingUTF8);
        QEL::SynchronizePrefs();
        return noErr;
    }
    if (eventClass == kEventClassApplication && kind == QEL::kEventPrefsDisposing)
        return noErr;
    if (eventClass != kEventClassCommand)
        return eventNotHandledErr;
    HICommandExtended command {};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
        return eventNotHandledErr;
    // The source is a union whose control member is valid only with this attribute; a command from
    // a menu must not be read as one. The sheet opens over the window that owns the button.
    if (command.commandID == kKeyBindingsCommand && (command.attributes & kHICommandFromControl)) {
        OpenBindingSheet(GetControlOwner(command.source.control));
        return noErr;
    }
    // A new monitor changes only the check box. The recommendation replaces the user's tick but is
    // not stored until the dialog is confirmed.
    if (command.commandID == QEL::kCommandMonitorChanged) {
        CGDirectDisplayID display = 0;
        GetEventParameter(event, QEL::kEventParamDisplayID, typeUInt32, nullptr, sizeof display, nullptr, &display);
        if (ControlRef detail = Lookup(WindowOf(event, kEventParamWindowRef), kDetailID))
            SetControl32BitValue(detail, RecommendFullDetail(display) ? 1 : 0);
        return noErr;
    }
    return eventNotHandledErr;
}

} // namespace

// Safe to call again: a second handler would process each event twice, so a repeat returns noErr
// at once. After a failed installation the reference is still null and the next call tries again.
OSStatus InstallLauncherHandler()
{
    static EventHandlerRef installed = nullptr;
    if (installed)
        return noErr;
    static const EventTypeSpec kTypes[] = {{kEventClassCommand, kEventCommandProcess},
                                           {kEventClassApplication, QEL::kEventPrefsCreated},
                                           {kEventClassApplication, QEL::kEventPrefsConfirmed},
                                           {kEventClassApplication, QEL::kEventPrefsDisposing}};
    return InstallApplicationEventHandler(HandleLauncherEvent, 4, kTypes, nullptr, &installed);
}

} // namespace QVOVT
