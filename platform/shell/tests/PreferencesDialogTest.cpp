// The Preferences dialog, the launcher extension and the key-binding sheet,
// driven by scripted sessions in this process.
#include "platform/shell/GameWindowLink.h"
#include "platform/shell/KeyBindings.h"
#include "platform/shell/Launch.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/PreferencesDialog.h"
#include "platform/shell/ShellCore.h"
#include "platform/shell/tests/ShellTestBundle.h"

#include <Carbon/AppleEvents.h>
#include <Carbon/Controls.h>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The order matches kDefaultNames element by element. It is not the numbering of
// QVOVT::Bindings(): "Jump" is element 6 here but Bindings().at(10), and "VurorPush" is element 7
// here but at(11).
const CFStringRef kBindingKeys[] = {
    CFSTR("ActivateActionCamera"), CFSTR("Pause"),          CFSTR("PlayerOptions"),    CFSTR("CenterCamera"),   CFSTR("VurorDash"),
    CFSTR("LockOn"),               CFSTR("Jump"),           CFSTR("VurorPush"),        CFSTR("EmberbrandAttack"), CFSTR("VurorLightning"),
    CFSTR("Block"),                CFSTR("VurorGrip"),      CFSTR("MovementLeft"),     CFSTR("MovementRight"),  CFSTR("MovementForward"),
    CFSTR("MovementBack"),         CFSTR("AltEmberbrandAttack"),
};
// The name at an index is the default for the action at the same index in kBindingKeys: element 6,
// DIK_SPACE, belongs to "Jump". A new action has to go into both arrays at the same place.
const char* const kDefaultNames[] = {"DIK_V", "DIK_RETURN", "DIK_ESCAPE", "DIK_C", "DIK_LSHIFT", "DIK_LCONTROL",
                                     "DIK_SPACE", "DIK_E", "MOUSE_B0", "DIK_Q", "DIK_R", "MOUSE_B1",
                                     "DIK_A", "DIK_D", "DIK_W", "DIK_S", "DIK_SLASH"};
// Preferences apart from the bindings that a session can leave behind. ForgetKeys clears them too,
// so a value stored by one test is not the starting state of the next.
const CFStringRef kOtherKeys[] = {CFSTR("GameDisplayMode"), CFSTR("GameDisplayWidth"), CFSTR("GameDisplayHeight"), CFSTR("IsKBAndMouse"),
                                  CFSTR("LowDetail"),       CFSTR("PrefsDialogAlways"), CFSTR("CommandClickIsRightClick")};

// GetPrefCString gives null for a missing key, a value that is not text, or text that does not
// fit. The "(none)" keeps std::string from being built on null and shows up readably in a failed
// comparison.
std::string StoredString(CFStringRef key)
{
    char value[128];
    return QEL::GetPrefCString(key, value, sizeof value, kCFStringEncodingUTF8) ? std::string(value) : std::string("(none)");
}

// The zeroed buffer makes a null reference, or a conversion that writes nothing, come out as an
// empty string.
std::string Text(CFStringRef text)
{
    char buffer[256] = {};
    if (text)
        CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

class PreferencesDialog : public ::testing::Test {
protected:
    // Stored keys go before the key tables are built, so no earlier test's values are there to be
    // picked up. If the nib cannot be opened, the ASSERT ends the set-up and the test body is not
    // run.
    void SetUp() override
    {
        ForgetKeys();
        ASSERT_EQ(CreateNibReference(CFSTR("Prefs"), &nib), noErr);
        QEL::AddNib(nib);
        QVOVT::InstallLauncherHandler();
        QVOVT::BuildKeyTables();
    }

    void TearDown() override
    {
        // Tests that call the modal function or the monitor picker directly leave the variable
        // set, so it is cleared here for them all.
        unsetenv("QEL_DIALOG_SCRIPT");
        // The shell's registration goes first and the reference is disposed of after it, so the
        // shell is never left with a nib that no longer exists.
        QEL::RemoveNib(nib);
        DisposeNibReference(nib);
        QVOVT::ClearKeyTables();
        // This flag lives in the process as well as in the preferences, so removing the stored key
        // alone would leave it on. ForgetKeys runs last and removes whatever the calls before it
        // may have stored.
        QEL::SetCommandClickIsRightClick(false);
        ForgetKeys();
    }

    static void ForgetKeys()
    {
        // A null value removes the key, which is not the same as storing an empty one: HasPref is
        // false afterwards.
        for (CFStringRef key : kBindingKeys)
            QEL::SetPrefValue(key, nullptr);
        for (CFStringRef key : kOtherKeys)
            QEL::SetPrefValue(key, nullptr);
        // Writes the removals out. Run drops the loaded preferences and reads the file again,
        // which would bring back keys that were removed only in memory.
        QEL::SynchronizePrefs();
    }

    // Runs the whole dialog with the script; → what went to standard error.
    std::string Run(const std::string& script, bool* confirmed = nullptr)
    {
        const std::string path = ShellTest::Root() + "/dialog-script.txt";
        ShellTest::WriteFile(path, script);
        // The dialog finds its script through the environment, so the file has to be complete and
        // the variable set before the dialog starts.
        setenv("QEL_DIALOG_SCRIPT", path.c_str(), 1);
        testing::internal::CaptureStderr();
        const bool ok = QEL::RunPreferencesDialog();
        if (confirmed)
            *confirmed = ok;
        unsetenv("QEL_DIALOG_SCRIPT");
        const std::string printed = testing::internal::GetCapturedStderr();
        // A complaint about a script line goes to standard error only, so it is turned into a
        // failure here. It is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(printed.find("dialog script, line"), std::string::npos) << printed;
        // As the next process would find them.
        ShellTest::ForgetPreferences();
        return printed;
    }

    // Owned by the fixture: opened in SetUp, lent to the shell through AddNib, disposed of in
    // TearDown.
    IBNibRef nib = nullptr;
};

} // namespace

TEST_F(PreferencesDialog, WindowAt1024By768ConfirmedStoresTheDisplaySettings)
{
    // Starts as the opposite of the expected answer, so the check fails if the dialog's result
    // never arrives.
    bool confirmed = false;
    // Scripts name a control by signature and id. PREF:1 is full screen, PREF:2 window, PREF:3 the
    // resolution pop-up, PREF:4 the refresh rates, PREF:5 the display, PREF:6 PrefsDialogAlways
    // and PREF:7 CommandClickIsRightClick. In the game's own controls SOVT:2 sets IsKBAndMouse and
    // SOVT:5 LowDetail; KEYB ids are the action numbers of Bindings().
    const std::string printed = Run(R"(Preferences: click PREF:2
Preferences: choose PREF:3 "1024 x 768"
Preferences: click "OK"
)", &confirmed);
    EXPECT_TRUE(confirmed) << printed;
    GameDisplay::Settings stored;
    GameDisplay::LoadSettings(&stored, nullptr);
    EXPECT_EQ(stored.mode, GameDisplay::kModeWindow);
    EXPECT_EQ(stored.width, 1024);
    EXPECT_EQ(stored.height, 768);
    EXPECT_EQ(stored.depth, 32);
    EXPECT_EQ(stored.display, 0u); // one display: the default one
    // The fallback is true, so false can only come from a stored value.
    EXPECT_FALSE(QEL::GetPrefBool(CFSTR("PrefsDialogAlways"), true));
}

TEST_F(PreferencesDialog, CancelStoresNothing)
{
    bool confirmed = true;
    // Two controls are changed before Cancel, so there is something that could wrongly be stored.
    Run("Preferences: click PREF:1\nPreferences: click PREF:6\nPreferences: click \"Cancel\"\n", &confirmed);
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(QEL::HasPref(CFSTR("GameDisplayMode")));
    EXPECT_FALSE(QEL::HasPref(CFSTR("PrefsDialogAlways")));
}

// Kept outside the test because RecordPost is a plain function and can capture nothing. A test
// that uses it clears the list first.
std::vector<std::pair<uint32_t, uintptr_t>> gPosts;

bool RecordPost(uint32_t message, uintptr_t wParam, intptr_t)
{
    gPosts.emplace_back(message, wParam);
    return true;
}

// SIGTERM, or the session's Quit, while the dialog waits: the system's quit
// event ends the dialog as Cancel does (at start-up the process then ends
// with 0) and still reaches the game as a close-box click. The quit waits in
// the queue before the dialog's default answer would be pressed.
TEST_F(PreferencesDialog, AQuitRequestWhileTheDialogWaitsEndsItAsCancelled)
{
    ASSERT_EQ(QEL::InstallAppleEventHandlers(), noErr);
    QEL::GameWindowLink link;
    link.postMessage = RecordPost;
    // The link is a local passed by address, so it is taken back with a null link before the test
    // returns.
    QEL::SetGameWindowLink(&link);
    gPosts.clear();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();

    bool confirmed = true;
    const std::string printed = Run("", &confirmed);
    EXPECT_FALSE(confirmed) << printed;
    EXPECT_EQ(printed.find("-> OK"), std::string::npos) << printed;
    EXPECT_FALSE(QEL::HasPref(CFSTR("GameDisplayMode")));
    // Comparing the whole list fails on a second post as well as on a missing one: a single quit
    // request must reach the game exactly once.
    EXPECT_EQ(gPosts, (std::vector<std::pair<uint32_t, uintptr_t>>{{0xA1, 20}}));

    QEL::SetGameWindowLink(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(PreferencesDialog, ChecksAndTheGamesControlsAreStoredOnOK)
{
    QEL::SetPrefCString(CFSTR("IsKBAndMouse"), "false", kCFStringEncodingUTF8); // any case
    QEL::SetPrefCString(CFSTR("LowDetail"), "1", kCFStringEncodingUTF8);
    // Both values start as the opposite of what is expected. Item 1 of SOVT:2 stands for TRUE, and
    // SOVT:5 starts checked because "1" is stored, so one click clears it.
    Run(R"(Preferences: click PREF:6
Preferences: click PREF:7
Preferences: choose SOVT:2 1
Preferences: click SOVT:5
Preferences: click "OK"
)");
    EXPECT_TRUE(QEL::GetPrefBool(CFSTR("PrefsDialogAlways"), false));
    EXPECT_TRUE(QEL::GetPrefBool(CFSTR("CommandClickIsRightClick"), false));
    // OK must update the flag in the running process too, not just the stored preference.
    EXPECT_TRUE(QEL::CommandClickIsRightClick());
    EXPECT_EQ(StoredString(CFSTR("IsKBAndMouse")), "TRUE");
    // Clearing the check stores "0"; a removed key would read as "(none)".
    EXPECT_EQ(StoredString(CFSTR("LowDetail")), "0");
}

TEST_F(PreferencesDialog, ControlsShowTheRequestAndTheDisplaysRates)
{
    QEL::SetPrefCString(CFSTR("IsKBAndMouse"), "FALSE", kCFStringEncodingUTF8);
    GameDisplay::Settings settings;
    GameDisplay::DefaultSettings(&settings);
    settings.mode = GameDisplay::kModeFullScreen;
    settings.width = 1024;
    settings.height = 768;
    settings.depth = 32;
    // The rate is a 16.16 fixed-point number: 60 Hz is 60 * 65536 = 3932160.
    settings.refresh = 60 << 16;
    settings.resFlags = 0;
    WindowRef window = nullptr;
    ASSERT_EQ(QEL::OpenPreferencesDialog(settings, &window, nullptr), noErr);
    // Looks a control up in the open window. A missing one fails the EXPECT and comes back as
    // null.
    const auto control = [&](OSType signature, SInt32 id) {
        const ControlID controlID {signature, id};
        ControlRef found = nullptr;
        EXPECT_EQ(GetControlByID(window, &controlID, &found), noErr);
        return found;
    };
    CFStringRef title = nullptr;
    ASSERT_EQ(CopyWindowTitleAsCFString(window, &title), noErr);
    EXPECT_EQ(Text(title).find("<<<"), std::string::npos) << Text(title);
    CFRelease(title);
    EXPECT_EQ(GetControl32BitValue(control('PREF', 1)), 1);
    EXPECT_EQ(GetControl32BitValue(control('PREF', 2)), 0);
    EXPECT_FALSE(IsControlEnabled(control('PREF', 5))); // one display
    // Item 2 is FALSE, the counterpart of item 1, which stores TRUE.
    EXPECT_EQ(GetControl32BitValue(control('SOVT', 2)), 2);

    ControlRef resolution = control('PREF', 3);
    CFStringRef item = nullptr;
    // A pop-up's value is the number of its chosen item, counted from 1, so it can be passed on
    // directly as the menu index.
    ASSERT_EQ(CopyMenuItemTextAsCFString(GetControlPopupMenuRef(resolution), static_cast<MenuItemIndex>(GetControl32BitValue(resolution)), &item), noErr);
    // The space at the end is part of the item's text, though a script may choose the item without
    // it.
    EXPECT_EQ(Text(item), "1024 x 768 ");
    CFRelease(item);
    // The virtual display offers each size at 60 Hz: "any rate", the
    // separator, and 60 Hz, which is chosen.
    ControlRef refresh = control('PREF', 4);
    MenuRef rates = GetControlPopupMenuRef(refresh);
    ASSERT_EQ(CountMenuItems(rates), 3);
    ASSERT_EQ(CopyMenuItemTextAsCFString(rates, 3, &item), noErr);
    EXPECT_EQ(Text(item), "60 Hz");
    CFRelease(item);
    EXPECT_EQ(GetControl32BitValue(refresh), 3);
    EXPECT_TRUE(IsControlEnabled(refresh));

    const std::string path = ShellTest::Root() + "/dialog-script.txt";
    ShellTest::WriteFile(path, "Preferences: click PREF:2\nPreferences: click \"OK\"\n");
    setenv("QEL_DIALOG_SCRIPT", path.c_str(), 1);
    testing::internal::CaptureStderr();
    // The modal call takes the request and returns the answer in the same structure. Starting from
    // a copy leaves the original settings untouched.
    GameDisplay::Settings chosen = settings;
    // Runs on the window opened above and leaves it open, so its controls can still be read until
    // DisposeWindow.
    EXPECT_EQ(QEL::RunPreferencesDialogModal(&chosen, window, false), noErr);
    testing::internal::GetCapturedStderr();
    // In a window the refresh pop-up is off; the request keeps its size.
    EXPECT_FALSE(IsControlEnabled(refresh));
    EXPECT_EQ(chosen.mode, GameDisplay::kModeWindow);
    EXPECT_EQ(chosen.width, 1024);
    // The rate survives although its pop-up is disabled, so going back to full screen does not
    // lose it.
    EXPECT_EQ(chosen.refresh, 60 << 16);
    DisposeWindow(window);
    GameDisplay::Resume();
}

TEST_F(PreferencesDialog, BindingSpaceToPushUnbindsJumpAndOKWarnsBeforeStoring)
{
    // Space is Jump's default, so giving it to action 11, VurorPush, takes it away from action 10.
    // The sheet's OK then raises two warnings in turn, first for the action without a key and then
    // for the departure from the standard keys, and each needs its own answer.
    const std::string printed = Run(R"(Preferences: click "Key Bindings…"
Keybindings: click KEYB:11
Keybindings: key space
Keybindings: click "OK"
answer OK
answer OK
Preferences: click "OK"
)");
    EXPECT_NE(printed.find("alert (caution): Some actions have no key.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("alert (caution): Your key bindings differ from the standard ones.\n"), std::string::npos) << printed;
    EXPECT_EQ(StoredString(CFSTR("VurorPush")), "DIK_SPACE");
    // An unbound action is stored as DIK_NULL; its key is not left out.
    EXPECT_EQ(StoredString(CFSTR("Jump")), "DIK_NULL");
    // Pause was never touched: OK writes the unchanged bindings as well.
    EXPECT_EQ(StoredString(CFSTR("Pause")), "DIK_RETURN");
}

TEST_F(PreferencesDialog, CancellingTheUnboundWarningKeepsTheSheetOpenAndCancelStoresNothing)
{
    // The second Keybindings click can only work if the sheet is still open after the warning was
    // cancelled. The closing OK confirms the dialog itself, which must not store what the sheet
    // discarded.
    const std::string printed = Run(R"(Preferences: click "Key Bindings…"
Keybindings: click KEYB:11
Keybindings: key space
Keybindings: click "OK"
answer Cancel
Keybindings: click "Cancel"
Preferences: click "OK"
)");
    EXPECT_NE(printed.find("  -> Cancel\n"), std::string::npos) << printed;
    EXPECT_FALSE(QEL::HasPref(CFSTR("VurorPush")));
    EXPECT_FALSE(QEL::HasPref(CFSTR("Jump")));
    // The sheet's changes are forgotten too.
    EXPECT_EQ(QVOVT::Bindings().at(10).currentCode, 57);
    // Code 18 is DIK_E, VurorPush's default, and 57 above is DIK_SPACE, back with Jump.
    EXPECT_EQ(QVOVT::Bindings().at(11).currentCode, 18);
}

TEST_F(PreferencesDialog, DefaultsThenOKStoresTheSeventeenDefaultNames)
{
    QEL::SetPrefCString(CFSTR("Jump"), "DIK_J", kCFStringEncodingUTF8);
    QEL::SetPrefCString(CFSTR("Block"), "nothing at all", kCFStringEncodingUTF8);
    // SetUp built the tables before these two values were stored, so they have to be loaded again.
    // DIK_J becomes code 36 and the unknown name becomes 0, unbound.
    QVOVT::LoadBindings();
    ASSERT_EQ(QVOVT::Bindings().at(10).currentCode, 36);
    ASSERT_EQ(QVOVT::Bindings().at(14).currentCode, 0);
    // "Defaults" asks once. The sheet's OK then needs no answer, since nothing is unbound and
    // nothing differs from the standard keys. The sheet stores by itself, so cancelling the dialog
    // afterwards does not undo it.
    const std::string printed = Run(R"(Preferences: click "Key Bindings…"
Keybindings: click "Defaults"
answer OK
Keybindings: click "OK"
Preferences: click "Cancel"
)");
    EXPECT_NE(printed.find("alert (caution): Go back to the standard key bindings?\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Some actions have no key."), std::string::npos) << printed;
    for (size_t i = 0; i < std::size(kBindingKeys); ++i)
        EXPECT_EQ(StoredString(kBindingKeys[i]), kDefaultNames[i]) << Text(kBindingKeys[i]);
}

TEST_F(PreferencesDialog, SheetTakesMouseButtonsAndModifierKeysOverItselfOnly)
{
    // The number of answers follows from the final key. Mouse 2 is MOUSE_B1, which VurorGrip had,
    // so Grip loses its key and both warnings come. Mouse 3, MOUSE_B2, was free, so only the
    // warning about non-standard keys comes. DIK_E is the action's own default and raises none.
    struct Case {
        const char* actions;
        const char* stored; // for "VurorPush"
        const char* answers; // the unbound warning when the code was another action's, and the non-default one
    } cases[] = {
        {"Keybindings: mouse 2\n", "MOUSE_B1", "answer OK\nanswer OK\n"},
        {"Keybindings: mouse 3\n", "MOUSE_B2", "answer OK\n"},
        {"Keybindings: mouse 1 outside\nKeybindings: key r\n", "DIK_R", "answer OK\nanswer OK\n"},
        {"Keybindings: modifiers command\nKeybindings: modifiers shift\n", "DIK_LSHIFT", "answer OK\nanswer OK\n"},
        {"Keybindings: modifiers option\n", "DIK_LMENU", "answer OK\n"},
        {"Keybindings: key 10\nKeybindings: key e\n", "DIK_E", ""}, // a key without a code changes nothing
    };
    for (const Case& c : cases) {
        // The row before has left its binding in the tables in memory. They are built anew here,
        // while ForgetKeys at the end of the loop removes the stored side; with only one of the
        // two, rows would affect each other.
        QVOVT::BuildKeyTables();
        // The answers come after the sheet's OK because the warnings appear only then.
        Run(std::string("Preferences: click \"Key Bindings…\"\nKeybindings: click KEYB:11\n") + c.actions +
            "Keybindings: click \"OK\"\n" + c.answers + "Preferences: click \"Cancel\"\n");
        EXPECT_EQ(StoredString(CFSTR("VurorPush")), c.stored) << c.actions;
        ForgetKeys();
    }
}

// Runs without the fixture, so it builds the key tables, clears them and removes its stored keys
// itself.
TEST(KeyBindings, NamesReadBackOnlyWhenTheyMatchExactly)
{
    QVOVT::BuildKeyTables();
    EXPECT_EQ(QVOVT::KeyNameCount(), 153u);
    // Codes 161 and 164 share one name, and the name reads back as 161. A binding to 164 would
    // therefore return from the preferences as 161.
    EXPECT_EQ(QVOVT::KeyCodeForName("DIK_CALCULATOR"), 161);
    EXPECT_STREQ(QVOVT::KeyName(164), "DIK_CALCULATOR");
    // Mouse buttons take the codes from 248 up: MOUSE_B3 is 248 + 3 = 251 and MOUSE_B7 is 255.
    EXPECT_STREQ(QVOVT::KeyName(255), "MOUSE_B7");
    EXPECT_EQ(QVOVT::KeyName(84), nullptr);

    struct Case {
        const char* stored;
        UInt16 code;
    } cases[] = {{"DIK_SPACE", 57}, {"dik_space", 0}, {"DIK_CALCULATOR", 161}, {"MOUSE_B3", 251}, {"", 0}};
    for (const Case& c : cases) {
        QEL::SetPrefCString(CFSTR("Jump"), c.stored, kCFStringEncodingUTF8);
        QVOVT::LoadBindings();
        EXPECT_EQ(QVOVT::Bindings().at(10).currentCode, c.code) << c.stored;
    }
    // The text begins with a valid name. Comparing just the beginning would give 57, but the whole
    // text has to match, so the action ends up unbound.
    QEL::SetPrefValue(CFSTR("Jump"), CFSTR("DIK_SPACE_AND_A_NAME_FAR_LONGER_THAN_ANY_KEY_NAME_COULD_EVER_BE_SO_THAT_IT_DOES_NOT_FIT_IN_ONE_"
                                           "HUNDRED_AND_TWENTY_SEVEN_BYTES"));
    QVOVT::LoadBindings();
    EXPECT_EQ(QVOVT::Bindings().at(10).currentCode, 0);
    QVOVT::SaveBindings();
    // Drops the loaded values right after saving, so the checks below also show that SaveBindings
    // writes to the file without a separate SynchronizePrefs.
    ShellTest::ForgetPreferences();
    EXPECT_EQ(StoredString(CFSTR("Jump")), "DIK_NULL"); // unknown names are stored as unbound
    // Grip was never stored in this test: saving writes the defaults of the other actions too.
    EXPECT_EQ(StoredString(CFSTR("VurorGrip")), "MOUSE_B1");

    CFStringRef space = QVOVT::CopyKeyDisplayName(57);
    CFStringRef secondary = QVOVT::CopyKeyDisplayName(249);
    // A code without a name must give an empty string and not null, because CFRelease below does
    // not accept null.
    CFStringRef unnamed = QVOVT::CopyKeyDisplayName(84);
    EXPECT_EQ(Text(space), "Space");
    EXPECT_EQ(Text(secondary), "Secondary Button");
    EXPECT_EQ(Text(unnamed), "");
    CFRelease(space);
    CFRelease(secondary);
    CFRelease(unnamed);
    for (CFStringRef key : kBindingKeys)
        QEL::SetPrefValue(key, nullptr);
    QEL::SynchronizePrefs();
    QVOVT::ClearKeyTables();
}

TEST_F(PreferencesDialog, MonitorPickerDrawsTheScreensToScaleAndAClickChoosesOne)
{
    const std::string path = ShellTest::Root() + "/picker-script.txt";
    // The one display, 1920 x 1200, fills the pane's height: x 50 ... 370 of
    // the window, y 40 ... 240.
    ShellTest::WriteFile(path, "Pick Monitor: click MONI:1 5 5\nPick Monitor: click MONI:1 150 100\nPick Monitor: click \"OK\"\n");
    setenv("QEL_DIALOG_SCRIPT", path.c_str(), 1);
    // Names the folder that receives a picture of the window, read back below as "Pick
    // Monitor.bmp".
    setenv("QEL_DIALOG_SNAPSHOT", ShellTest::Root().c_str(), 1);
    // Zero is no display, so a match with the main display has to come from the picker.
    CGDirectDisplayID display = 0;
    testing::internal::CaptureStderr();
    const OSStatus picked = QEL::PickMonitor(&display, nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    // TearDown does not clear this variable, so it has to go here, before the second run.
    unsetenv("QEL_DIALOG_SNAPSHOT");
    EXPECT_EQ(picked, noErr) << printed;
    EXPECT_EQ(display, CGMainDisplayID());

    SDL_Surface* image = SDL_LoadBMP((ShellTest::Root() + "/Pick Monitor.bmp").c_str());
    ASSERT_NE(image, nullptr) << printed;
    // On a little-endian machine this format lies in memory as red, green, blue, alpha, the order
    // in which the lambda below reads the bytes.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(image);
    ASSERT_NE(rgba, nullptr);
    // Coordinates are the window's. Rows are stepped by pitch because a surface may pad them. The
    // display is drawn at one sixth, 1920 x 1200 as 320 x 200, so the point (210, 140) is its
    // centre.
    const auto pixel = [&](int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return std::vector<int> {p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(30, 140), (std::vector<int> {255, 255, 255}));    // the pane's white beside the screen
    EXPECT_EQ(pixel(210, 140), (std::vector<int> {0x52, 0x8A, 0xCC})); // the screen
    EXPECT_EQ(pixel(210, 42), (std::vector<int> {0, 0, 0}));           // its thick frame: it is the chosen one
    EXPECT_EQ(pixel(210, 45), (std::vector<int> {255, 255, 255}));     // the menu bar under the frame
    SDL_FreeSurface(rgba);

    ShellTest::WriteFile(path, "Pick Monitor: click \"Cancel\"\n");
    setenv("QEL_DIALOG_SCRIPT", path.c_str(), 1);
    testing::internal::CaptureStderr();
    // Cancel has a result of its own, so a caller can tell it from a choice.
    EXPECT_EQ(QEL::PickMonitor(&display, nullptr), userCanceledErr);
    testing::internal::GetCapturedStderr();
}

TEST_F(PreferencesDialog, WindowModeDisablesSizesLargerThanTheScreen)
{
    // One size fits the 1920 x 1200 display and one does not, so the menu has to treat the two
    // items differently.
    const GameDisplay::Res fixed[] = {{1024, 768, 32, 0}, {2560, 1600, 32, 0}};
    GameDisplay::SetResolutionList(fixed, 2);
    QEL::SetPrefBool(CFSTR("QELFixedWindowedResolutions"), true);
    GameDisplay::Settings settings;
    GameDisplay::DefaultSettings(&settings);
    settings.mode = GameDisplay::kModeWindow;
    settings.width = 2560; // larger than the 1920 x 1200 display
    settings.height = 1600;
    settings.depth = 32;
    settings.resFlags = 0;
    WindowRef window = nullptr;
    // Accepts every mode, so an item that is disabled below is disabled because of its size and
    // not by the filter.
    const GameDisplay::ModeFilter acceptAll = [](CGDirectDisplayID, SInt32, SInt32, SInt32, Fixed, bool) { return true; };
    ASSERT_EQ(QEL::OpenPreferencesDialog(settings, &window, acceptAll), noErr);
    const ControlID id {'PREF', 3};
    ControlRef resolution = nullptr;
    ASSERT_EQ(GetControlByID(window, &id, &resolution), noErr);
    MenuRef menu = GetControlPopupMenuRef(resolution);
    ASSERT_EQ(CountMenuItems(menu), 2);
    EXPECT_TRUE(IsMenuItemEnabled(menu, 1));
    EXPECT_FALSE(IsMenuItemEnabled(menu, 2));
    EXPECT_EQ(GetControl32BitValue(resolution), 1); // the stored size could not be kept

    const std::string path = ShellTest::Root() + "/dialog-script.txt";
    ShellTest::WriteFile(path, "Preferences: click \"OK\"\n");
    setenv("QEL_DIALOG_SCRIPT", path.c_str(), 1);
    testing::internal::CaptureStderr();
    // Starts with the size that does not fit, so 1024 x 768 can only come from the pop-up's
    // fallback to item 1.
    GameDisplay::Settings chosen = settings;
    EXPECT_EQ(QEL::RunPreferencesDialogModal(&chosen, window, true), noErr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen.width, 1024);
    EXPECT_EQ(chosen.height, 768);
    GameDisplay::SetResolutionList(nullptr, 0);
    // ForgetKeys does not cover this key, so it is removed here, as the fixed list is just above.
    QEL::SetPrefValue(CFSTR("QELFixedWindowedResolutions"), nullptr);
}
