// Nib dialogs on a real display (an X server; CTest runs this program under
// Xvfb): the window is shown and drawn, and a person's mouse clicks and key
// presses, arriving as SDL events, press its controls.
#include "Carbon/Controls.h"
#include "Carbon/Nibs.h"
#include "sdk/macos/tests/TempFolder.h"
#include "sdk/macos/tests/TestNib.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture owns this record and HandleCommand fills it through the data pointer given when the
// handler is installed. The IDs stay in arrival order, so a test can compare the whole sequence
// and notice a command that is extra, absent or out of turn.
struct Session {
    WindowRef window = nullptr;
    std::vector<UInt32> commands;
};

// Records each command it receives, but ends the modal loop just for OK and Cancel. A command with
// another ID is logged and the dialog stays up.
OSStatus HandleCommand(EventHandlerCallRef, EventRef event, void* data)
{
    auto& session = *static_cast<Session*>(data);
    HICommand command {};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    session.commands.push_back(command.commandID);
    // This call is what lets RunAppModalLoopForWindow return in the tests, since it ends the loop
    // for the same window.
    if (command.commandID == kHICommandOK || command.commandID == kHICommandCancel)
        QuitAppModalLoopForWindow(session.window);
    return noErr;
}

// A person at the display: events arrive while the dialog's loop runs.
class Person {
public:
    explicit Person(UInt32 windowID) : windowID_(windowID) {}
    // Destroying a std::thread that is still joinable calls std::terminate, so the join must
    // happen even when a failed ASSERT leaves the test early. It also means that a Person's events
    // have all been pushed once its scope ends.
    ~Person()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // The list is taken by value and copied into the lambda, so the caller's temporary may go away
    // while the thread still runs. Call it once per Person: assigning over a running thread would
    // terminate the program. Six events take about 400 + 6 * 120 = 1120 ms.
    void Start(std::vector<SDL_Event> events)
    {
        thread_ = std::thread([this, events] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the window is up and drawn
            // The captured list is const inside the lambda and SDL_PushEvent takes a non-const
            // pointer, so each event is copied first. SDL copies it again into its queue, which
            // may be filled from another thread.
            for (SDL_Event e : events) {
                SDL_PushEvent(&e);
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
            }
        });
    }
    SDL_Event Move(int x, int y) const
    {
        SDL_Event e {};
        // The members are filled by position: type, timestamp, window ID, mouse, button state, x,
        // y and the two relative movements. The coordinates are relative to the window named by
        // windowID_.
        e.motion = SDL_MouseMotionEvent {SDL_MOUSEMOTION, 0, windowID_, 0, 0, x, y, 0, 0};
        return e;
    }
    SDL_Event Button(int x, int y, bool down) const
    {
        SDL_Event e {};
        e.button = SDL_MouseButtonEvent {static_cast<Uint32>(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP), 0, windowID_, 0,
                                         SDL_BUTTON_LEFT, static_cast<Uint8>(down ? SDL_PRESSED : SDL_RELEASED), 1, 0, x, y};
        return e;
    }
    SDL_Event Key(SDL_Scancode code, bool down) const
    {
        SDL_Event e {};
        e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowID_;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        // The key symbol is looked up from the scan code under the current layout, so the two
        // forms agree whichever one the receiver reads.
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return e;
    }

private:
    UInt32 windowID_;
    std::thread thread_;
};

class NibDialogsOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so a run without a display reports this reason
        // instead of a puzzling failure later on.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (xvfb-run)";
        bundle = MacStandInTest::CreateTestBundle(folder);
        ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Test"), &nib), noErr);
        ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("Dialog"), &session.window), noErr);
        static const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
        // Installed before the window is shown, so no command can arrive without a handler. The
        // session is a fixture member and therefore outlives the loops run by the test body.
        InstallEventHandler(GetWindowEventTarget(session.window), HandleCommand, 1, &kCommand, &session, nullptr);
        RepositionWindow(session.window, nullptr, 0);
        ShowWindow(session.window);
        SelectWindow(session.window);
    }

    void TearDown() override
    {
        // The environment belongs to the whole process; left set, it would carry this test's
        // folder into the next one.
        unsetenv("QEL_DIALOG_SNAPSHOT");
        DisposeWindow(session.window);
        DisposeNibReference(nib);
        CFRelease(bundle);
    }

    // Gives SDL's own ID for the window, which Person stamps into its events. The window must
    // already exist, so call it after SetUp.
    UInt32 WindowID() { return SDL_GetWindowID(MacStandIn::SDLWindowOf(session.window)); }

    MacStandInTest::TempFolder folder;
    CFBundleRef bundle = nullptr;
    IBNibRef nib = nullptr;
    Session session;
};

} // namespace

TEST_F(NibDialogsOnDisplay, MouseClicksPressTheControlsUnderThePointer)
{
    // Set before the loop runs; the picture is read back from this folder as Dialog.bmp once the
    // loop has ended.
    setenv("QEL_DIALOG_SNAPSHOT", folder.path.c_str(), 1);
    Person person(WindowID());
    person.Start({person.Move(30, 30), person.Button(30, 30, true), person.Button(30, 30, false), // the check box
                  person.Move(240, 172), person.Button(240, 172, true), person.Button(240, 172, false)}); // OK
    ASSERT_EQ(RunAppModalLoopForWindow(session.window), noErr);
    // OK is the only entry: the click on the check box changes its value, checked below, without
    // sending a command.
    EXPECT_EQ(session.commands, (std::vector<UInt32> {kHICommandOK}));
    const ControlID check {'TEST', 1};
    ControlRef control = nullptr;
    ASSERT_EQ(GetControlByID(session.window, &check, &control), noErr);
    EXPECT_EQ(GetControl32BitValue(control), 1);

    // What the person saw: the window's grey with the blue default button.
    SDL_Surface* image = SDL_LoadBMP((folder.path + "/Dialog.bmp").c_str());
    ASSERT_NE(image, nullptr);
    // On a little-endian machine this format lays the bytes out as R, G, B, A, whatever the layout
    // of the BMP. Index 0 is then red and index 2 is blue.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(image);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 300);
    // The address of pixel (5, 5): five rows of pitch bytes, then five pixels of 4 bytes. The
    // pitch is used because a row may be padded beyond width * 4.
    const Uint8* grey = static_cast<const Uint8*>(rgba->pixels) + 5 * rgba->pitch + 5 * 4;
    const Uint8* ok = static_cast<const Uint8*>(rgba->pixels) + 165 * rgba->pitch + 205 * 4;
    EXPECT_EQ(grey[0], 237);
    // Much blue and little red identify the button without fixing its exact shade.
    EXPECT_GT(ok[2], 150);
    EXPECT_LT(ok[0], 120);
    SDL_FreeSurface(rgba);
}

TEST_F(NibDialogsOnDisplay, ReturnAndEscapePressTheDefaultAndCancelButtons)
{
    {
        Person person(WindowID());
        person.Start({person.Key(SDL_SCANCODE_ESCAPE, true), person.Key(SDL_SCANCODE_ESCAPE, false)});
        ASSERT_EQ(RunAppModalLoopForWindow(session.window), noErr);
    }
    {
        // The first Person has been joined by now, so the release of Escape was queued before this
        // one starts. The same window then runs a second modal loop, as ending a loop does not
        // dispose of the window.
        Person person(WindowID());
        person.Start({person.Key(SDL_SCANCODE_RETURN, true), person.Key(SDL_SCANCODE_RETURN, false)});
        ASSERT_EQ(RunAppModalLoopForWindow(session.window), noErr);
    }
    EXPECT_EQ(session.commands, (std::vector<UInt32> {kHICommandCancel, kHICommandOK}));
}
