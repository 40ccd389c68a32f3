/*
 * Takes the process from start-up into the game and back out. Main initialises the shell, runs the
 * checks, prepares the preferences and the launcher dialog, builds the command line and calls
 * RunGame. RunGame posts a private event, and HandleRunGameEvent answers it by running WinMain
 * inside the Carbon event loop, then stops that loop so that the code left in gGameExitCode can be
 * returned. Meanwhile the handlers installed there turn commands, activation and key presses into
 * display changes and window messages. ExitToDesktop ends the process without this unwinding.
 */
#include "platform/shell/Launch.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/ApplicationLocation.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/DetailDefaults.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/GameWindowLink.h"
#include "platform/shell/KeyBindings.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/shell/ShellCore.h"
#include "platform/shell/StartupChecks.h"
#include "platform/win32/FileTypeMap.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUserApi.h"

#include <Carbon/AppleEvents.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/Menus.h>
#include <Carbon/Nibs.h>

#include <cstdio>
#include <unistd.h>

namespace QVOVT {

// Main passes the count 15 separately and the header declares the same bound, so a change in
// length has to be made in all three places.
const GameDisplay::Res kSupportedResolutions[15] = {
    {800, 600, 0, 0},   {1024, 768, 0, 0},  {1152, 864, 0, 0},  {1280, 720, 0, 0},   {1280, 768, 0, 0},
    {1280, 800, 0, 0},  {1280, 960, 0, 0},  {1280, 1024, 0, 0}, {1360, 768, 0, 0},   {1440, 900, 0, 0},
    {1600, 900, 0, 0},  {1600, 1200, 0, 0}, {1680, 1050, 0, 0}, {1920, 1080, 0, 0},  {1920, 1200, 0, 0},
};

// With the preference off, 1280 x 720 at 32 bits passes and 1366 x 768 does not. The preference
// lifts only the size list: a 16-bit or stretched mode is refused before it is read.
bool FilterDisplayMode(CGDirectDisplayID, SInt32 width, SInt32 height, SInt32 depth, Fixed, bool stretched)
{
    if (depth != 32 || stretched)
        return false;
    if (QEL::GetPrefBool(CFSTR("QVOVTAnyRes"), false))
        return true;
    for (const GameDisplay::Res& res : kSupportedResolutions) {
        if (static_cast<SInt32>(res.width) == width && static_cast<SInt32>(res.height) == height)
            return true;
    }
    return false;
}

// The display mode is given up while the shell core is still running. The exit status is 0
// whatever the game was doing.
void ExitToDesktop()
{
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    QEL::ShutdownCore();
    _exit(0); // at once: no atexit handlers, no stream flushing

}

} // namespace QVOVT

namespace QEL {

namespace {

// Serves as both class and kind of the event that starts the game.
constexpr UInt32 kPrivateEvent = 'KWIN';
constexpr UInt32 kToggleCommand = 'Togg';
// Keeps the modifier bits except Caps Lock (0x0400), so that exact comparisons work with it on:
// Command, Shift and Caps Lock give 0x0700, masked to 0x0300, which equals cmdKey | shiftKey.
constexpr UInt32 kModifierMask = 0xFB00;

// Window messages the shell sends to the game's main window.
enum : uint32_t { kMsgClose = 0x0010, kMsgActivateApp = 0x001C, kMsgNCLButtonDown = 0x00A1 };
constexpr uintptr_t kHitClose = 20;

// True from the hide command until the application is shown again. It pairs each Suspend with one
// Resume, even when hide arrives twice.
bool gHidden = false;
// Written by HandleRunGameEvent and read by RunGame. It stays 0 if the game never starts.
int gGameExitCode = 0;

// Quit is first offered as an ordinary command, so it takes the same path as the menu item.
// RequestQuit is called directly only when no handler takes the command, as can happen before
// HandleRunGameEvent has installed HandleCommand.
OSErr HandleAppleEvent(const AppleEvent* event, AppleEvent*, SRefCon)
{
    AEEventID id = 0;
    AEGetEventClassAndID(event, nullptr, &id);
    if (id == kAEQuitApplication) {
        HICommand quit{};
        quit.commandID = kHICommandQuit;
        if (ProcessHICommand(&quit) == eventNotHandledErr)
            RequestQuit();
    }
    return noErr;
}

bool GetCommand(EventRef event, HICommand* command)
{
    return GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof *command, nullptr, command) == noErr;
}

OSStatus HandleCommand(EventHandlerCallRef, EventRef event, void*)
{
    HICommand command{};
    if (!GetCommand(event, &command))
        return eventNotHandledErr;
    switch (command.commandID) {
    case kToggleCommand:
        GameDisplay::ToggleFullScreen();
        return noErr;
    case kHICommandHide:
        if (!gHidden) {
            GameDisplay::Suspend();
            gHidden = true;
        }
        return eventNotHandledErr; // the system then hides the application
    case kHICommandPreferences:
        RunPreferencesDialog();
        return noErr;
    case kHICommandQuit:
        RequestQuit();
        return noErr;
    default: return eventNotHandledErr;
    }
}

// Returning noErr ends the handling of the toggle command here. Every other command is passed on
// and reaches HandleCommand.
OSStatus BlockToggle(EventHandlerCallRef, EventRef event, void*)
{
    HICommand command{};
    if (GetCommand(event, &command) && command.commandID == kToggleCommand)
        return noErr;
    return eventNotHandledErr;
}

// Does nothing while there is no main window, so activation events that arrive early only update
// gApplicationInactive.
void CallMainWindow(uint32_t message, uintptr_t wParam)
{
    if (const GameWindowLink* window = GetGameWindowLink(); window && window->callWindowProc)
        window->callWindowProc(message, wParam, 0);
}

OSStatus HandleApplicationEvent(EventHandlerCallRef, EventRef event, void*)
{
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassApplication) {
        switch (kind) {
        case kEventAppActivated:
            gApplicationInactive = false;
            CallMainWindow(kMsgActivateApp, 1);
            break;
        case kEventAppDeactivated:
            gApplicationInactive = true;
            CallMainWindow(kMsgActivateApp, 0);
            break;
        case kEventAppShown:
            if (gHidden) {
                GameDisplay::Resume();
                gHidden = false;
            }
            break;
        default: break;
        }
        // Activation and visibility are only observed: reporting them as unhandled lets other
        // handlers see them too.
        return eventNotHandledErr;
    }
    if (eventClass == kEventClassKeyboard && kind == kEventRawKeyDown) {
        UInt32 modifiers = 0, keyCode = 0;
        char character = 0;
        if (GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers) != noErr ||
            GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode) != noErr ||
            GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof character, nullptr, &character) != noErr)
            return eventNotHandledErr;
        modifiers &= kModifierMask;
        constexpr UInt32 kTabKeyCode = 48;
        // A captured display covers other applications, so switching away with Command-Tab hides
        // the game instead. The match is exact: Command-Shift-Tab passes through.
        if (keyCode == kTabKeyCode && modifiers == cmdKey && GameDisplay::IsFullScreen() &&
            CGDisplayIsCaptured(GameDisplay::GetDisplayID())) {
            HideApplication();
            return noErr;
        }
        // With Shift held the key of '3' gives the layout's shifted
        // character ('#' on ours), so the key counts as well as the character.
        constexpr UInt32 kThreeKeyCode = 20;
        if ((character == '3' || keyCode == kThreeKeyCode) && (modifiers == (cmdKey | shiftKey) || modifiers == (controlKey | shiftKey))) {
            GameDisplay::TakeScreenshot(nullptr, 0, 0, true);
            return noErr;
        }
    }
    return eventNotHandledErr;
}

// Runs the whole game within the handling of one event, so this function does not return until
// WinMain does.
OSStatus HandleRunGameEvent(EventHandlerCallRef, EventRef, void*)
{
    static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
    static const EventTypeSpec kApplication[] = {{kEventClassApplication, kEventAppActivated},
                                                 {kEventClassApplication, kEventAppDeactivated},
                                                 {kEventClassApplication, kEventAppHidden},
                                                 {kEventClassApplication, kEventAppShown},
                                                 {kEventClassKeyboard, kEventRawKeyDown}};
    // Starts as null so that a failed installation is skipped when the handlers are removed.
    EventHandlerRef handlers[3] = {};
    InstallApplicationEventHandler(HandleCommand, 1, &kCommand, nullptr, &handlers[0]);
    InstallAppleEventHandlers();
    InstallApplicationEventHandler(HandleApplicationEvent, 5, kApplication, nullptr, &handlers[1]);
    // Installed last, so it sees 'Togg' before HandleCommand would toggle.
    InstallApplicationEventHandler(BlockToggle, 1, &kCommand, nullptr, &handlers[2]);
    DisableMenuCommand(nullptr, kToggleCommand);

    gGameExitCode = WinMain(nullptr, nullptr, const_cast<LPSTR>(GetCommandArguments()), 5);
    // The game's handlers last as long as the game: a later run of the
    // loop starts without them.
    for (EventHandlerRef handler : handlers)
        if (handler)
            RemoveEventHandler(handler);
    // Ends the loop that RunGame entered; without it RunGame would go on waiting after the game
    // had finished.
    QuitApplicationEventLoop();
    return noErr;
}

void ShowLevelPackAlert()
{
    CFStringRef title = CopyLocalizedString(CFSTR("InstallDisc2Error"));
    CFStringRef text = CopyLocalizedString(CFSTR("InstallDisc2Explanation"));
    CFStringRef quit = CopyLocalizedString(CFSTR("Quit"));
    AlertStdCFStringAlertParamRec param;
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionTwo);
    param.defaultText = quit;
    // The strings are released only after the alert has returned, because it uses them while it is
    // up.
    RunModalAlert(kAlertStopAlert, title, text, param, true);
    CFRelease(quit);
    CFRelease(text);
    CFRelease(title);
}

} // namespace

// Called by Main and again when the game starts; a second installation replaces the first entry.
// Both installations are tried even if the first fails, and the first error is the one returned.
OSStatus InstallAppleEventHandlers()
{
    const OSErr open = AEInstallEventHandler(kCoreEventClass, kAEOpenApplication, HandleAppleEvent, 0, false);
    const OSErr quit = AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, HandleAppleEvent, 0, false);
    return open != noErr ? open : quit;
}

void RequestQuit()
{
    // A quit that waited for the dialog would never come: at start-up nothing
    // runs until the dialog ends. It ends as Cancel does (at start-up that ends
    // the process with 0), and the game, when it runs, gets the close below.
    CancelPreferencesDialog();
    if (const GameWindowLink* window = GetGameWindowLink(); window && window->postMessage)
        window->postMessage(kMsgNCLButtonDown, kHitClose, 0);
    else
        Tessary::Win::WindowProc(nullptr, kMsgClose, 0, 0); // no game window to close: the game's loop gets the quit
}

// Sent as a command so that HandleCommand, once installed, suspends the display before the system
// hides the application.
void HideApplication()
{
    HICommand hide{};
    hide.commandID = kHICommandHide;
    ProcessHICommand(&hide);
}

// Returns only with true: ExitToDesktop does not come back, which is why Main can ignore the
// result.
bool CheckLevelPacks()
{
    if (LevelPacksInstalled())
        return true;
    ShowLevelPackAlert();
    QVOVT::ExitToDesktop();
}

// A failure to install, create or post returns the initial 0, the same value as a game that ended
// normally.
int RunGame()
{
    static const EventTypeSpec kPrivate = {kPrivateEvent, kPrivateEvent};
    EventHandlerRef handler = nullptr;
    if (InstallApplicationEventHandler(HandleRunGameEvent, 1, &kPrivate, nullptr, &handler) != noErr)
        return gGameExitCode;
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kPrivateEvent, kPrivateEvent, GetCurrentEventTime(), kEventAttributeNone, &event) != noErr) {
        RemoveEventHandler(handler);
        return gGameExitCode;
    }
    // The loop is entered only if the event was queued, since handling that event is what ends it.
    // The queue keeps its own reference, so the release below drops just ours.
    if (PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard) == noErr)
        RunApplicationEventLoop();
    ReleaseEvent(event);
    RemoveEventHandler(handler);
    return gGameExitCode;
}

} // namespace QEL

namespace QVOVT {

int Main(int argc, const char* const* argv)
{
    QEL::InitCore();
    // The game's window procedure hands what it does not handle itself to the
    // window emulation, and closing the main window ends the game's loop.
    Tessary::Win::SetWindowMessageLink({DefWindowProcA, PostQuitMessage});
    QEL::InitToolbox(true);
    QEL::InstallAppleEventHandlers();

    // Stays null when the nib cannot be opened, which the clean-up at the end checks.
    IBNibRef prefsNib = nullptr;
    if (CreateNibReference(CFSTR("Prefs"), &prefsNib) == noErr)
        QEL::AddNib(prefsNib);
    QEL::AddStringTable(CFSTR("QVOVT"));
    if (QEL::SetMenuBarFromNibs(CFSTR("MenuBar")) == noErr) {
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        CFStringRef text = nullptr;
        if (GetIndMenuItemWithCommandID(nullptr, kHICommandAbout, 1, &menu, &item) == noErr &&
            CopyMenuItemTextAsCFString(menu, item, &text) == noErr) {
            // ReplaceGameName edits the string in place, so the menu text is copied into a mutable
            // string first.
            CFMutableStringRef about = CFStringCreateMutableCopy(nullptr, 0, text);
            QEL::ReplaceGameName(about);
            SetMenuItemTextWithCFString(menu, item, about);
            CFRelease(about);
            CFRelease(text);
        }
    }

    QEL::CheckVersionPlist();
    QEL::LocateApplication();
    QEL::CheckSystemRequirements();
    QEL::CheckLevelPacks();

    // Written only when absent, so a user's stored "false" survives the next start.
    if (!QEL::HasPref(CFSTR("PrefsDialogAlways")))
        QEL::SetPrefBool(CFSTR("PrefsDialogAlways"), true);
    GameDisplay::SetModeFilter(FilterDisplayMode);
    QEL::SetFixedWindowedResolutionsDefault(false);
    GameDisplay::SetResolutionList(kSupportedResolutions, 15);
    // The handler must be in place before ShowPreferencesOnLaunch, or the dialog's events would
    // find nobody to fill and store the game's controls.
    InstallLauncherHandler();
    // LoadBindings walks the table built here; the other way round it would find no actions and
    // the defaults would hide the stored keys.
    BuildKeyTables();
    LoadBindings();
    EnsureLowDetailDefault();
    QEL::ShowPreferencesOnLaunch();
    // The key tables stay filled for the whole run, so that the binding
    // sheet also works in the Preferences dialog opened during the game.
    ApplyGLSLDefault();

    QEL::RegisterFilenameExtension(".TMP", QEL::GetApplicationCreator(), 'Data');
    QEL::RegisterFilenameExtension(".txt", 'ttxt', 'TEXT');
    QEL::SetSurfaceMode(3);
    QEL::SetTextureStorageMode(2);
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    // From here on, a termination through the hook also gives up the display mode and shuts down
    // the core.
    QEL::SetExitHook(ExitToDesktop);
    QEL::SynchronizePrefs();

    if (!QEL::BuildCommandLine(argc, argv, " -noRebuild -uselevelpack"))
        QEL::RaiseFatalError(CFSTR("kErrCommandLineTooLong"), static_cast<int>(QEL::kCommandLineSize - 1));

    const int exitCode = QEL::RunGame();
    // The nib leaves the shell's list before its reference is disposed of, so the list never holds
    // a dead one.
    if (prefsNib) {
        QEL::RemoveNib(prefsNib);
        DisposeNibReference(prefsNib);
    }
    QEL::ShutdownCore();
    return exitCode;
}

} // namespace QVOVT
