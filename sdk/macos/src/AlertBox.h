// Stand-in internals (not a system header): how an alert or modal dialog
// reaches the user. With a display it is an SDL message box; without one
// (QEL_NONINTERACTIVE=1, the off-screen or dummy video driver, or no
// display server) its text goes to standard error and the default button
// answers.
#pragma once

#include <CoreServices/MacTypes.h>

#include <string>

typedef struct OpaqueWindowPtr* WindowRef;

namespace MacStandIn {

struct AlertBox {
    int type = 0; // 0 stop, 1 note, 2 caution, 3 plain
    std::string title;
    std::string text;
    std::string defaultButton; // item 1; empty: "OK"
    std::string cancelButton;  // item 2; empty: none
    std::string otherButton;   // item 3; empty: none
    bool overCapturedDisplay = false;  // its window's group is at the shielding level or above
};

// The level of the window's group; 0 in no group.
SInt32 WindowLevelOf(WindowRef window);

bool IsNonInteractive();
int RunAlertBox(const AlertBox& alert); // the item hit: 1 default, 2 cancel, 3 other

// A scripted session answers alerts: the hook returns the item hit, or 0 to
// leave the alert to the user (or to its default without a display).
using AlertAnswerHook = int (*)(const AlertBox& alert);
void SetAlertAnswerHook(AlertAnswerHook hook);

} // namespace MacStandIn
