// How the shell reaches the game's main window, which the window emulation
// creates: it installs these hooks when the first game window appears and
// clears them when that window goes. Until then every query answers "no
// window" and the shell only records state.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>

#include <cstdint>

namespace QEL {

struct GameWindowLink {
    // Calls the main window's procedure directly (WM_ACTIVATEAPP and friends).
    intptr_t (*callWindowProc)(uint32_t message, uintptr_t wParam, intptr_t lParam) = nullptr;
    // Posts a message to the main window's queue.
    bool (*postMessage)(uint32_t message, uintptr_t wParam, intptr_t lParam) = nullptr;
    // The content rectangle in global coordinates.
    bool (*getContentBounds)(CGRect* bounds) = nullptr;
    void (*setContentBounds)(const CGRect& bounds) = nullptr;
    void (*show)(bool visible) = nullptr;
    // The window's QuickDraw port.
    struct OpaqueGrafPtr* (*port)() = nullptr;
};

void SetGameWindowLink(const GameWindowLink* link); // null: the main window is gone
const GameWindowLink* GetGameWindowLink();          // null while there is no main window

} // namespace QEL
