// Standard alerts: SDL message boxes when there is a display; without one
// (QEL_NONINTERACTIVE=1, the off-screen or dummy video driver, no display
// server) the alert's text goes to standard error and its default button
// answers.
#pragma once

#include <CoreFoundation/CFString.h>
#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>

typedef struct OpaqueDialogPtr* DialogRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef SInt16 DialogItemIndex;
typedef SInt16 AlertType;
typedef void* ModalFilterUPP;

enum : AlertType { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2, kAlertPlainAlert = 3 };
enum : DialogItemIndex { kAlertStdAlertOKButton = 1, kAlertStdAlertCancelButton = 2, kAlertStdAlertOtherButton = 3 };
enum : UInt32 { kStdCFStringAlertVersionOne = 1, kStdCFStringAlertVersionTwo = 2 };
enum : UInt16 { kWindowDefaultPosition = 0, kWindowAlertPositionOnMainScreen = 0x300A };

// The standard button texts ("OK", "Cancel") in place of a string.
#define kAlertDefaultOKText (reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)))
#define kAlertDefaultCancelText (reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)))
#define kAlertDefaultOtherText (reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)))

struct AlertStdCFStringAlertParamRec {
    UInt32 version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText; // null: no button
    CFStringRef cancelText;
    CFStringRef otherText;
    SInt16 defaultButton;
    SInt16 cancelButton;
    UInt16 position;
    OptionBits flags;
};

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version);
OSStatus CreateStandardAlert(AlertType type, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Runs the alert modally, then disposes of it.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex* outItemHit);
WindowRef GetDialogWindow(DialogRef dialog); // the alert's window: in no window list, but it can join a group

void SysBeep(SInt16 duration);
