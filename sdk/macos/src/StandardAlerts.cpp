// Standard alerts over the stand-ins' alert boxes (AlertBox.h).
#include <Carbon/Dialogs.h>
#include <Carbon/WindowGroups.h>
#include <CoreGraphics/CGWindowLevel.h>

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/CFStringUTF8.h"

#include <cstdio>

// Created by CreateStandardAlert and deleted by RunStandardAlert, so an alert that is not run
// stays allocated.
struct OpaqueDialogPtr {
    MacStandIn::AlertBox box;
    SInt16 defaultItem = 1;
    SInt16 cancelItem = 0;
    // The alert's window as the Window Manager and the window groups see
    // it: a handle of its own, in no window list (so no window operation
    // acts on it), that can join a group.
    char windowToken = 0;
    // The handle is the address of windowToken, so it is distinct while the alert lives and there
    // is no window object behind it to read.
    WindowRef Window() { return reinterpret_cast<WindowRef>(&windowToken); }
    // Drops the alert from the group table, which is keyed by this address; a later alert
    // allocated at the same place would otherwise inherit the old group and its level.
    ~OpaqueDialogPtr() { SetWindowGroup(Window(), nullptr); }
};

namespace {

std::string ButtonText(CFStringRef text, const char* standard)
{
    // The pointer value -1 is a marker for the standard text, not a string, so it must be caught
    // before UTF8Of gets it.
    if (text == reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)))
        return standard;
    return MacStandIn::UTF8Of(text);
}

} // namespace

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version)
{
    if (!param || (version != kStdCFStringAlertVersionOne && version != kStdCFStringAlertVersionTwo))
        return paramErr;
    *param = AlertStdCFStringAlertParamRec{version, true, false, kAlertDefaultOKText, nullptr, nullptr,
                                           kAlertStdAlertOKButton, 0, kWindowDefaultPosition, 0};
    return noErr;
}

OSStatus CreateStandardAlert(AlertType type, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert)
{
    if (!outAlert)
        return paramErr;
    AlertStdCFStringAlertParamRec defaults;
    // The result can go unchecked: the pointer is not null and the version is one that the
    // function accepts.
    GetStandardAlertDefaultParams(&defaults, kStdCFStringAlertVersionOne);
    const AlertStdCFStringAlertParamRec& p = param ? *param : defaults;
    auto* alert = new OpaqueDialogPtr;
    alert->box.type = type;
    alert->box.title = MacStandIn::UTF8Of(error);
    alert->box.text = MacStandIn::UTF8Of(explanation);
    // A null text leaves that button of the box as AlertBox set it up.
    if (p.defaultText)
        alert->box.defaultButton = ButtonText(p.defaultText, "OK");
    if (p.cancelText)
        alert->box.cancelButton = ButtonText(p.cancelText, "Cancel");
    if (p.otherText)
        alert->box.otherButton = ButtonText(p.otherText, "Don't Save");
    alert->defaultItem = p.defaultButton;
    alert->cancelItem = p.cancelButton;
    *outAlert = alert;
    return noErr;
}

// Consumes the alert: after noErr both the DialogRef and the window handle taken from it are
// dangling. The event filter is ignored.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP, DialogItemIndex* outItemHit)
{
    if (!alert)
        return paramErr;
    // Read here and not at creation, because the caller may put the window from GetDialogWindow
    // into a group, or change that group's level, in between. A window in no group counts as level
    // 0.
    alert->box.overCapturedDisplay = MacStandIn::WindowLevelOf(alert->Window()) >= CGShieldingWindowLevel();
    const int hit = MacStandIn::RunAlertBox(alert->box);
    delete alert;
    if (outItemHit)
        *outItemHit = static_cast<DialogItemIndex>(hit);
    return noErr;
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog ? dialog->Window() : nullptr; }

void SysBeep(SInt16)
{
    std::fputc('\a', stderr);
    std::fflush(stderr);
}
