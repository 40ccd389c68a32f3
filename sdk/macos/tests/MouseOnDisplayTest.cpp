// The mouse on a real display (an X server; CTest runs this program under
// Xvfb): dissociated from the cursor it turns the camera however far it
// moves, because the window with the keyboard's focus holds SDL's relative
// mode whether the pointer is over it or not, and asks for it again as the
// focus comes back.
#include <Carbon/CarbonEvents.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGRemoteOperation.h>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

// The application's loop for up to `seconds`, until `done` holds.
bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        EventRef event = nullptr;
        if (ReceiveNextEvent(0, nullptr, 0.02, true, &event) == noErr) {
            SendEventToEventTarget(event, GetEventDispatcherTarget());
            ReleaseEvent(event);
        }
    }
    return true;
}

} // namespace

TEST(MouseOnDisplay, TheFocusedWindowHoldsRelativeModeWhereverThePointerIs)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (xvfb-run)";
    MacStandIn::EnableInputEvents();
    // At the screen's top left, away from the pointer.
    const Rect bounds {40, 0, 200, 240};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window), noErr);
    ShowWindow(window);
    SDL_Window* sdl = MacStandIn::SDLWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    SDL_RaiseWindow(sdl);
    SDL_SetWindowInputFocus(sdl);
    ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == sdl; })) << "the window never had the keyboard's focus";
    SDL_WarpMouseGlobal(900, 700);   // at the screen's bottom right, wherever an earlier test left it
    EXPECT_TRUE(PumpUntil([] { return SDL_GetMouseFocus() == nullptr; })) << "the pointer is not over the window";

    ASSERT_EQ(CGAssociateMouseAndMouseCursorPosition(false), kCGErrorSuccess);
    EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "dissociated with the pointer outside the window";

    // The mode gone while another window had the focus: the focus coming back asks for it again.
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_Event focus {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&focus);
    EXPECT_TRUE(PumpUntil([] { return SDL_GetRelativeMouseMode() == SDL_TRUE; }, 1.0)) << "asked again on the focus's return";

    ASSERT_EQ(CGAssociateMouseAndMouseCursorPosition(true), kCGErrorSuccess);
    EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "associated again: the pointer moves the cursor";
    DisposeWindow(window);
    PumpUntil([] { return false; }, 0.1);
}
