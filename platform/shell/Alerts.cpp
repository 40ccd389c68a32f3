/*
 * Shows the game's modal alerts with localised, formatted texts. The public calls gather their
 * variable arguments and pass them to ShowAlertWithArguments, which builds title, text and buttons
 * and hands them to RunModalAlert. That one gives up the display and input, runs the alert and
 * takes them back in reverse order. The input callbacks and the shielding window group are kept in
 * static variables without locking.
 */
#include "platform/shell/Alerts.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/ShellCore.h"

#include <CoreFoundation/CFStringFormat.h>
#include <CoreGraphics/CGWindowLevel.h>

#include <cstdlib>
#include <unistd.h>

namespace QEL {

namespace {

ModalInputLink gInputLink;

// The localised entry key + suffix used as a format, with the game name.
CFStringRef CopyFormatted(CFStringRef key, const char* suffix, va_list arguments)
{
    // For a key Foo this looks up Foo_err or Foo_explain. The entry found is a format string, so
    // its placeholders must fit the arguments the caller passes.
    CFMutableStringRef entry = CFStringCreateMutableCopy(nullptr, 0, key);
    CFStringAppendCString(entry, suffix, kCFStringEncodingASCII);
    CFStringRef format = CopyLocalizedString(entry);
    CFRelease(entry);
    va_list copy;
    // The same arguments are formatted twice, for title and explanation. Reading a va_list uses it
    // up, so each pass works on its own copy.
    va_copy(copy, arguments);
    CFStringRef formatted = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, copy);
    va_end(copy);
    CFRelease(format);
    // Formatting can fail, and then the text is empty but never null. The copy is mutable because
    // the game name is replaced in place, and the caller must release it.
    CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, formatted ? formatted : CFSTR(""));
    if (formatted)
        CFRelease(formatted);
    ReplaceGameName(text);
    return text;
}

CFStringRef ButtonText(CFStringRef key)
{
    // Null (no button) and the standard button marker come back as they are; any other key yields
    // a string the caller must release. The marker is recognised by its pointer, so an equal
    // string elsewhere would not match.
    if (!key || key == kQELStandardButton)
        return key;
    return CopyLocalizedString(key);
}

} // namespace

WindowGroupRef GetShieldingWindowGroup()
{
    static WindowGroupRef group = nullptr;
    // Creation is tried once, and after a failure every later call answers null.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (CreateWindowGroup(0, &group) != noErr)
            group = nullptr;
    }
    // Set again on every call, so the group follows the current shielding level and not the one at
    // its creation.
    if (group)
        SetWindowGroupLevel(group, CGShieldingWindowLevel());
    return group;
}

void SetModalInputLink(const ModalInputLink& link) { gInputLink = link; }
const ModalInputLink& GetModalInputLink() { return gInputLink; }

DialogItemIndex RunModalAlert(AlertType type, CFStringRef title, CFStringRef text, const AlertStdCFStringAlertParamRec& param,
                              bool suspendDisplay)
{
    // The display goes first and the input second; afterwards input is captured before the display
    // resumes, so the steps nest. Either input callback may be unset.
    if (suspendDisplay)
        GameDisplay::Suspend();
    if (gInputLink.releaseInput)
        gInputLink.releaseInput();
    // Also the answer when the alert cannot be created, so callers then see the OK button.
    DialogItemIndex hit = kAlertStdAlertOKButton;
    DialogRef alert = nullptr;
    if (CreateStandardAlert(type, title, text, &param, &alert) == noErr) {
        // Over a captured display that stays captured, the alert must show
        // above the display's shield.
        if (GameDisplay::IsFullScreen() && !suspendDisplay)
            SetWindowGroup(GetDialogWindow(alert), GetShieldingWindowGroup());
        // Runs until a button is chosen and disposes of the dialog itself, so nothing is released
        // here.
        RunStandardAlert(alert, nullptr, &hit);
    }
    if (gInputLink.captureInput)
        gInputLink.captureInput();
    if (suspendDisplay)
        GameDisplay::Resume();
    return hit;
}

DialogItemIndex ShowAlertWithArguments(AlertType type, CFStringRef key, CFStringRef defaultButtonKey,
                                       CFStringRef cancelButtonKey, bool suspendDisplay, va_list arguments)
{
    CFStringRef title = CopyFormatted(key, "_err", arguments);
    CFStringRef text = CopyFormatted(key, "_explain", arguments);
    AlertStdCFStringAlertParamRec param;
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);
    param.defaultText = ButtonText(defaultButtonKey);
    param.cancelText = ButtonText(cancelButtonKey);
    // An index of 0 tells the alert that it has no such button, which keeps the indexes in step
    // with the texts.
    param.defaultButton = param.defaultText ? kAlertStdAlertOKButton : 0;
    param.cancelButton = param.cancelText ? kAlertStdAlertCancelButton : 0;
    const DialogItemIndex hit = RunModalAlert(type, title, text, param, suspendDisplay);
    // Mirrors ButtonText: only strings it copied are released, and only after the alert has
    // closed, since the parameters refer to them until then.
    for (CFStringRef button : {param.defaultText, param.cancelText}) {
        if (button && button != kQELStandardButton)
            CFRelease(button);
    }
    CFRelease(text);
    CFRelease(title);
    return hit;
}

DialogItemIndex ShowAlert(AlertType type, CFStringRef key, CFStringRef defaultButtonKey, CFStringRef cancelButtonKey,
                          bool suspendDisplay, ...)
{
    va_list arguments;
    va_start(arguments, suspendDisplay);
    const DialogItemIndex hit = ShowAlertWithArguments(type, key, defaultButtonKey, cancelButtonKey, suspendDisplay, arguments);
    va_end(arguments);
    return hit;
}

// Suspends the display and offers a single standard button, so there is no answer to return.
void ShowCautionAlert(CFStringRef key, ...)
{
    va_list arguments;
    va_start(arguments, key);
    ShowAlertWithArguments(kAlertCautionAlert, key, kQELStandardButton, nullptr, true, arguments);
    va_end(arguments);
}

void RaiseFatalError(CFStringRef key, ...)
{
    // Read before InitCore, because it decides below how the process ends.
    const bool wasInitialised = IsCoreInitialised();
    if (!wasInitialised)
        InitCore(); // the string tables must exist for the texts
    va_list arguments;
    va_start(arguments, key);
    ShowAlertWithArguments(kAlertStopAlert, key, kQELStandardButton, nullptr, true, arguments);
    va_end(arguments);
    // With the core already running, exit runs the registered handlers and static destructors. If
    // it was started only for this alert, _exit skips them. The function does not return either
    // way, and the status is 0.
    if (wasInitialised)
        std::exit(0);
    _exit(0);
}

bool AskQuestion(CFStringRef key, CFStringRef defaultButtonKey, CFStringRef cancelButtonKey, bool suspendDisplay, ...)
{
    va_list arguments;
    va_start(arguments, suspendDisplay);
    const DialogItemIndex hit = ShowAlertWithArguments(kAlertNoteAlert, key, defaultButtonKey, cancelButtonKey, suspendDisplay, arguments);
    va_end(arguments);
    // True for the default button alone; cancelling gives false.
    return hit == kAlertStdAlertOKButton;
}

} // namespace QEL
