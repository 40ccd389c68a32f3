// Windows and controls from nib descriptions, modal loops, sheets and
// scripted sessions, off-screen.
#include "Carbon/Controls.h"
#include "Carbon/Dialogs.h"
#include "Carbon/Nibs.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/tests/TempFolder.h"
#include "sdk/macos/tests/TestNib.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {


// What the dialog's handlers saw: commands with the control they came from,
// and the sheet's key and mouse events.
struct Seen {
    // Both handlers append to this one list, so the order between dialog and sheet events can be
    // checked too.
    std::vector<std::string> events;
    WindowRef dialog = nullptr;
    // Set when DialogHandler opens the sheet and cleared when SheetHandler disposes of it;
    // TearDown relies on null meaning that nothing is left to dispose of.
    WindowRef sheet = nullptr;
    // Kept here because DialogHandler builds the sheet from the nib while the dialog is already
    // running.
    IBNibRef nib = nullptr;
    DialogItemIndex alertAnswer = 0;
};

// Unpacks a four-character code from the high byte down, so 'Pick' gives "Pick". Padding spaces
// are kept: the OK command gives "ok" and two spaces, which is why the expected text "ok   from 0"
// has three spaces in the middle.
std::string CodeText(UInt32 code)
{
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code)};
}

// Sorts events by class. What is neither mouse nor keyboard is read as a command, which holds only
// as long as the handler is installed for these three classes. Returning noErr consumes the event,
// while eventNotHandledErr passes it on to the default handling.
OSStatus SheetHandler(EventHandlerCallRef, EventRef event, void* data)
{
    Seen& seen = *static_cast<Seen*>(data);
    if (GetEventClass(event) == kEventClassMouse) {
        EventMouseButton button = 0;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        seen.events.push_back("sheet mouse " + std::to_string(button));
        return noErr;
    }
    if (GetEventClass(event) == kEventClassKeyboard) {
        UInt32 code = 0, modifiers = 0;
        GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
        // Tested before the key code, because this kind of event is logged by its modifier mask.
        // The script line "modifiers shift" leaves two entries, 512 for the press and 0 for the
        // release.
        if (GetEventKind(event) == kEventRawKeyModifiersChanged) {
            seen.events.push_back("sheet modifiers " + std::to_string(modifiers));
            return noErr;
        }
        // Passing the key on makes the default button send kHICommandOK, which comes back to this
        // handler as a command and closes the sheet.
        if (code == 36) // Return is left to the sheet's default button
            return eventNotHandledErr;
        seen.events.push_back("sheet key " + std::to_string(code));
        return noErr;
    }
    HICommandExtended command {};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    if (command.commandID == kHICommandOK) {
        // The group's value must be read before the sheet is disposed of, since the control goes
        // with its window. After "choose TEST:9 2" the entry reads "sheet done 2".
        ControlID id {'TEST', 9};
        ControlRef group = nullptr;
        GetControlByID(seen.sheet, &id, &group);
        seen.events.push_back("sheet done " + std::to_string(GetControl32BitValue(group)));
        HideSheetWindow(seen.sheet);
        DisposeWindow(seen.sheet);
        // Without this, TearDown would dispose of the same window a second time.
        seen.sheet = nullptr;
        return noErr;
    }
    return eventNotHandledErr;
}

// Logs each command, then acts on it. The sheet is opened and left to the dialog's running loop,
// whereas the alert is run to its end inside this call.
OSStatus DialogHandler(EventHandlerCallRef, EventRef event, void* data)
{
    Seen& seen = *static_cast<Seen*>(data);
    HICommandExtended command {};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    ControlID id {0, 0};
    // The source holds a control only when this flag is set. Otherwise the ID stays 0 and the
    // entry ends in "from 0".
    if (command.attributes & kHICommandFromControl)
        GetControlID(command.source.control, &id);
    // Logged before the command is carried out, so "Shee from 3" comes ahead of whatever the sheet
    // adds.
    seen.events.push_back(CodeText(command.commandID) + " from " + std::to_string(id.id));
    switch (command.commandID) {
    case 'Shee': {
        EXPECT_EQ(CreateWindowFromNib(seen.nib, CFSTR("Sheet"), &seen.sheet), noErr);
        static const EventTypeSpec kTypes[] = {{kEventClassCommand, kEventCommandProcess},
                                               {kEventClassMouse, kEventMouseDown},
                                               {kEventClassKeyboard, kEventRawKeyDown},
                                               {kEventClassKeyboard, kEventRawKeyModifiersChanged}};
        // The count must match the length of kTypes. The same data pointer is handed on, so the
        // sheet's handler writes to the same Seen.
        InstallEventHandler(GetWindowEventTarget(seen.sheet), SheetHandler, 4, kTypes, data, nullptr);
        // The parent is the window that holds the pressed control, so this command has to come
        // from a control.
        ShowSheetWindow(seen.sheet, GetControlOwner(command.source.control));
        return noErr;
    }
    case kHICommandOK: {
        AlertStdCFStringAlertParamRec param;
        // Fills in the whole record, so it has to come before cancelText is set. The defaults give
        // no Cancel button; the next line asks for one.
        GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionTwo);
        param.cancelText = kAlertDefaultCancelText;
        DialogRef alert = nullptr;
        CreateStandardAlert(kAlertCautionAlert, CFSTR("Sure?"), nullptr, &param, &alert);
        // Returns once the alert has been answered, so alertAnswer is ready for the test on the
        // next line.
        RunStandardAlert(alert, nullptr, &seen.alertAnswer);
        // Cancel in the alert leaves the dialog running, which lets a script go on after "answer
        // Cancel".
        if (seen.alertAnswer == kAlertStdAlertOKButton)
            QuitAppModalLoopForWindow(seen.dialog);
        return noErr;
    }
    // Cancel ends the loop at once, with no alert.
    case kHICommandCancel: QuitAppModalLoopForWindow(seen.dialog); return noErr;
    default: return eventNotHandledErr;
    }
}

class NibDialogs : public ::testing::Test {
protected:
    // Opens just the nib. Each test creates its own window, so it can set the environment or
    // disable controls first.
    void SetUp() override
    {
        bundle = MacStandInTest::CreateTestBundle(folder);
        ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Test"), &seen.nib), noErr);
    }

    void TearDown() override
    {
        // Both variables belong to the process and would otherwise reach the next test.
        unsetenv("QEL_DIALOG_SCRIPT");
        unsetenv("QEL_DIALOG_SNAPSHOT");
        // The sheet goes before the dialog it is attached to. Either may be null: a test that
        // never opened one, or has disposed of it already, leaves nothing to do.
        if (seen.sheet)
            DisposeWindow(seen.sheet);
        if (seen.dialog)
            DisposeWindow(seen.dialog);
        DisposeNibReference(seen.nib);
        CFRelease(bundle);
    }

    // Runs the dialog's modal loop with the script; → what went to standard error.
    std::string Run(const std::string& script)
    {
        // With an empty script the variable is not set at all, so the loop runs with no script
        // rather than with an empty file.
        if (!script.empty())
            setenv("QEL_DIALOG_SCRIPT", folder.Write("script.txt", script).c_str(), 1);
        EXPECT_EQ(CreateWindowFromNib(seen.nib, CFSTR("Dialog"), &seen.dialog), noErr);
        static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(GetWindowEventTarget(seen.dialog), DialogHandler, 1, &kCommand, &seen, nullptr);
        ShowWindow(seen.dialog);
        // Capturing starts after the window is shown, so the text holds what the loop prints.
        // Google Test allows one capture of a stream at a time, so each start needs its
        // GetCapturedStderr.
        testing::internal::CaptureStderr();
        // EXPECT rather than ASSERT: an ASSERT cannot be used in a function that returns a value,
        // and leaving here would keep the capture open.
        EXPECT_EQ(RunAppModalLoopForWindow(seen.dialog), noErr);
        return testing::internal::GetCapturedStderr();
    }

    // Looks up a control by number under the 'TEST' signature. An absent control fails the test
    // but still returns, with a null reference if the lookup left it untouched.
    ControlRef Control(WindowRef window, SInt32 id)
    {
        const ControlID controlID {'TEST', id};
        ControlRef control = nullptr;
        EXPECT_EQ(GetControlByID(window, &controlID, &control), noErr);
        return control;
    }

    MacStandInTest::TempFolder folder;
    CFBundleRef bundle = nullptr;
    Seen seen;
};

} // namespace

TEST_F(NibDialogs, ControlsComeFromTheDescriptionAndAreFoundByID)
{
    ASSERT_EQ(CreateWindowFromNib(seen.nib, CFSTR("Dialog"), &seen.dialog), noErr);
    CFStringRef title = nullptr;
    ASSERT_EQ(CopyWindowTitleAsCFString(seen.dialog, &title), noErr);
    EXPECT_EQ(MacStandIn::UTF8Of(title), "A dialog");
    // A Copy function hands its result to the caller, who must release it.
    CFRelease(title);

    ControlRef check = Control(seen.dialog, 1);
    ControlRef popup = Control(seen.dialog, 2);
    EXPECT_EQ(GetControlOwner(check), seen.dialog);
    EXPECT_EQ(GetControl32BitValue(check), 0);
    SetControl32BitValue(check, 5);
    EXPECT_EQ(GetControl32BitValue(check), 1); // kept within 0 ... 1
    EXPECT_EQ(GetControl32BitValue(popup), 1);
    EXPECT_EQ(GetControl32BitMaximum(popup), 2);
    MenuRef menu = GetControlPopupMenuRef(popup);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(AppendMenuItemTextWithCFString(menu, CFSTR("Huge"), 0, 0, nullptr), noErr);
    const UInt32 tag = 42;
    // Items count from 1. The pop-up began with two, so the appended "Huge" is item 3.
    ASSERT_EQ(SetMenuItemProperty(menu, 3, 'Test', 'Tag ', sizeof tag, &tag), noErr);
    UInt32 read = 0, size = 0;
    ASSERT_EQ(GetMenuItemProperty(menu, 3, 'Test', 'Tag ', sizeof read, &size, &read), noErr);
    EXPECT_EQ(read, 42u);
    // A property belongs to a single item: the tag on item 3 is not found on item 2.
    EXPECT_EQ(GetMenuItemProperty(menu, 2, 'Test', 'Tag ', sizeof read, &size, &read), menuPropertyNotFoundErr);
    // The maximum was 2 above, so accepting 3 shows that the pop-up's range follows its menu as
    // items are added.
    SetControl32BitValue(popup, 3);
    EXPECT_EQ(GetControl32BitValue(popup), 3);
    // The arguments are the first item and the number to delete: items 2 and 3 go, and one of the
    // three is left.
    ASSERT_EQ(DeleteMenuItems(menu, 2, 2), noErr);
    EXPECT_EQ(CountMenuItems(menu), 1);

    const ControlID missing {'TEST', 77};
    ControlRef none = nullptr;
    EXPECT_EQ(GetControlByID(seen.dialog, &missing, &none), errUnknownControl);
    EXPECT_EQ(none, nullptr);

    // A failed creation must report its error and also leave the caller's reference null.
    WindowRef broken = nullptr;
    EXPECT_EQ(CreateWindowFromNib(seen.nib, CFSTR("Broken"), &broken), kIBCarbonRuntimeObjectNotOfRequestedType);
    EXPECT_EQ(broken, nullptr);
}

TEST_F(NibDialogs, WithoutAPersonOrScriptTheDefaultButtonAnswers)
{
    // Two answers happen here. The dialog's default button sends OK, DialogHandler then raises the
    // alert, and its default button answers OK as well, which ends the dialog's loop.
    const std::string printed = Run("");
    EXPECT_EQ(seen.events, (std::vector<std::string> {"ok   from 0"}));
    EXPECT_EQ(seen.alertAnswer, kAlertStdAlertOKButton);
    EXPECT_NE(printed.find("dialog \"Dialog\": -> OK\n"), std::string::npos) << printed;
}

TEST_F(NibDialogs, ScriptedSessionDrivesControlsSheetsAndAlerts)
{
    // The session opens the sheet, sends it keys and mouse presses, closes it with Return, then
    // declines the alert and leaves by Escape. The first line is a comment and is skipped.
    const std::string printed = Run(R"(# a whole session
Dialog: click TEST:1
Dialog: choose TEST:2 "Large"
Dialog: click "Sheet…"
Sheet: key space
Sheet: modifiers shift
Sheet: mouse 2
Sheet: mouse 1 outside
Sheet: choose TEST:9 2
Sheet: key return
Dialog: click "OK"
answer Cancel
Dialog: key escape
)");
    // Several script lines leave no entry: the check box sends no command, choosing in the sheet's
    // group is seen only in "sheet done 2", and the press outside the sheet does not reach its
    // handler. Space arrives as key code 49.
    EXPECT_EQ(seen.events, (std::vector<std::string> {"Pick from 2", "Shee from 3", "sheet key 49", "sheet modifiers 512",
                                                       "sheet modifiers 0", "sheet mouse 2", "sheet done 2", "ok   from 0",
                                                       "not! from 0"}));
    EXPECT_EQ(seen.alertAnswer, kAlertStdAlertCancelButton);
    EXPECT_EQ(GetControl32BitValue(Control(seen.dialog, 1)), 1);
    EXPECT_EQ(GetControl32BitValue(Control(seen.dialog, 2)), 2);
    EXPECT_NE(printed.find("alert (caution): Sure?\n  -> Cancel\n"), std::string::npos) << printed;
    // Errors in a script are printed with this prefix, so its absence shows that every line was
    // carried out.
    EXPECT_EQ(printed.find("dialog script, line"), std::string::npos) << printed;
}

TEST_F(NibDialogs, ScriptLinesThatCannotBeCarriedOutAreReportedAndTheRestDropped)
{
    struct Case {
        const char* script;
        const char* report;
    } cases[] = {
        {"Sheet: click TEST:1\nDialog: click \"Cancel\"\n", "line 1: the window \"Sheet\" is not in front (\"Dialog\" is)"},
        {"Dialog: click TEST:77\n", "line 1: no control \"TEST:77\""},
        {"Dialog: choose TEST:2 \"Enormous\"\n", "line 1: the control \"TEST:2\" has no item \"Enormous\""},
        {"Dialog: key hyper\n", "line 1: no key \"hyper\""},
        {"\n\nDialog: dance\n", "line 3: \"dance\" is not an action"},
        {"answer OK\n", "line 1: \"answer\" needs an alert"},
        {"Dialog: click \"OK\"\nDialog: click \"OK\"\n", "line 2: an alert (\"Sure?\") is in front"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the log is emptied here and the window is disposed of at
        // the end of each pass.
        seen.events.clear();
        const std::string printed = Run(c.script);
        EXPECT_NE(printed.find(c.report), std::string::npos) << c.script << printed;
        // The dialog still ends: its default button answers once the script is dropped.
        ASSERT_FALSE(seen.events.empty()) << c.script;
        EXPECT_EQ(seen.events.back(), "ok   from 0") << c.script;
        DisposeWindow(seen.dialog);
        seen.dialog = nullptr;
    }
}

TEST_F(NibDialogs, DisabledControlsAndItemsTakeNoClicks)
{
    struct Case {
        const char* script;
        const char* report;
    } cases[] = {
        {"Dialog: click TEST:1\n", "line 1: the control \"TEST:1\" is disabled"},
        {"Dialog: choose TEST:2 2\n", "line 1: the item \"2\" is disabled"},
    };
    for (const Case& c : cases) {
        // Run is not used here, because the controls have to be disabled after the window is
        // created and before its loop starts.
        setenv("QEL_DIALOG_SCRIPT", folder.Write("script.txt", c.script).c_str(), 1);
        ASSERT_EQ(CreateWindowFromNib(seen.nib, CFSTR("Dialog"), &seen.dialog), noErr);
        static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(GetWindowEventTarget(seen.dialog), DialogHandler, 1, &kCommand, &seen, nullptr);
        DisableControl(Control(seen.dialog, 1));
        // Disables just the second item; the pop-up itself stays enabled, so the message names the
        // item and not the control.
        DisableMenuItem(GetControlPopupMenuRef(Control(seen.dialog, 2)), 2);
        ShowWindow(seen.dialog);
        testing::internal::CaptureStderr();
        RunAppModalLoopForWindow(seen.dialog);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.report), std::string::npos) << printed;
        // Both values are still the ones from the nib: 0 for the check box and item 1 for the
        // pop-up.
        EXPECT_EQ(GetControl32BitValue(Control(seen.dialog, 1)), 0);
        EXPECT_EQ(GetControl32BitValue(Control(seen.dialog, 2)), 1);
        DisposeWindow(seen.dialog);
        seen.dialog = nullptr;
    }
}

TEST_F(NibDialogs, DialogIsDrawnIntoItsWindow)
{
    setenv("QEL_DIALOG_SNAPSHOT", folder.path.c_str(), 1);
    // With no script the default buttons end the dialog, and the snapshot must be on disk by the
    // time this returns.
    Run("");
    SDL_Surface* image = SDL_LoadBMP((folder.path + "/Dialog.bmp").c_str());
    ASSERT_NE(image, nullptr) << "no GL context on the off-screen window?";
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(image);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 300);
    EXPECT_EQ(rgba->h, 200);
    // Returns red, green and blue as integers, so a failed comparison prints numbers instead of
    // characters. There is no bounds check: x and y must lie within the 300 by 200 image.
    auto pixel = [&](int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return std::vector<int> {p[0], p[1], p[2]};
    };
    // The window's grey, and the default button's blue in the OK button.
    EXPECT_EQ(pixel(5, 5), (std::vector<int> {237, 237, 237}));
    // A point inside the OK button. The shade is bounded rather than fixed: blue above 150, red
    // below 100.
    const std::vector<int> ok = pixel(205, 165);
    EXPECT_GT(ok[2], 150);
    EXPECT_LT(ok[0], 100);
    SDL_FreeSurface(rgba);
}
