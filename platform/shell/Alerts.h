// Localised standard alerts: the title is the string of key + "_err" and the
// text that of key + "_explain", both used as formats for the caller's
// arguments, with "<<<kGameName>>>" replaced by the game name.
#pragma once

#include <Carbon/Dialogs.h>
#include <Carbon/WindowGroups.h>
#include <CoreFoundation/CFString.h>

#include <cstdarg>

namespace QEL {

// As a button key: the standard text ("OK" for the default, "Cancel").
#define kQELStandardButton (reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)))

// The input side of a modal alert: the mouse is handed back and the cursor
// shown before it, and taken again after it. The input layer installs these.
struct ModalInputLink {
    void (*releaseInput)() = nullptr; // before the alert
    void (*captureInput)() = nullptr; // after it
};
void SetModalInputLink(const ModalInputLink& link);
const ModalInputLink& GetModalInputLink(); // for the shell's own modal dialogs

// → the item hit: 1 the default button, 2 the cancel button. A null button
// key leaves the button out.
DialogItemIndex ShowAlert(AlertType type, CFStringRef key, CFStringRef defaultButtonKey, CFStringRef cancelButtonKey,
                          bool suspendDisplay, ...);
DialogItemIndex ShowAlertWithArguments(AlertType type, CFStringRef key, CFStringRef defaultButtonKey,
                                       CFStringRef cancelButtonKey, bool suspendDisplay, va_list arguments);
void ShowCautionAlert(CFStringRef key, ...);
[[noreturn]] void RaiseFatalError(CFStringRef key, ...);
bool AskQuestion(CFStringRef key, CFStringRef defaultButtonKey, CFStringRef cancelButtonKey, bool suspendDisplay, ...);

// The group that raises an alert over the captured display: made on first
// use (null when that fails), its level set to the shielding window level on
// every call.
WindowGroupRef GetShieldingWindowGroup();

// Runs a prepared standard alert modally around the display suspension and
// the input link (what ShowAlert does after making its texts).
DialogItemIndex RunModalAlert(AlertType type, CFStringRef title, CFStringRef text, const AlertStdCFStringAlertParamRec& param,
                              bool suspendDisplay);

} // namespace QEL
