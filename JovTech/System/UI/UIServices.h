// What the game UI asks of the layers above it: input, the engine's
// options, frame clock and loading screen, the renderer, the game's level
// flow, the game Lua state, the directly drawn HUD and the save data. The
// engine binds them at start-up; an open slot makes its operation do
// nothing (or answer false or 0).
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstdint>

namespace Morvek {

struct UIServices {
    // Input (controller 0 for the maps).
    void (*resetAllControllers)() = nullptr;
    bool (*isInputMapActive)(const char* map, int controller) = nullptr;
    bool (*pushInputMap)(const char* map, int controller) = nullptr;   // false when there is no such map
    void (*removeInputMap)(const char* map, int controller) = nullptr;
    bool (*isActionPressed)(uint32_t actionCrc, int controller) = nullptr;
    bool (*uiInputAllowed)() = nullptr;   // the player manager lets the UI's input events through
    bool (*isUsingKeyboardAndMouse)() = nullptr;   // the keyboard and mouse play (the fonts' key pictures)
    void (*updateInput)(float dt) = nullptr;        // the input layer's frame, for screens outside the engine's frame
    float (*actionAxis)(uint32_t actionCrc, int controller) = nullptr;   // 0 without the action
    bool (*isButtonPressed)(int button, int controller) = nullptr;     // a raw pad button went down this frame
    bool (*cursor)(int* x, int* y, bool* pressed) = nullptr;   // the mouse's pointer in the window's pixels, its left button gone down this frame

    // The engine.
    bool (*isUIOff)() = nullptr;          // the start-up option that turns the UI off
    bool (*isUIDrawingOff)() = nullptr;   // the start-up option that turns UI drawing off
    bool (*isPackBuilding)() = nullptr;   // the engine makes the level pack
    const float* realFrameTime = nullptr; // the frame's unscaled step, seconds
    bool (*isLoadingScreenUp)() = nullptr;
    void (*beginLoadingScreen)() = nullptr;
    void (*finishAsyncUIWork)() = nullptr;
    void (*goToLevel)(const char* level) = nullptr;
    const char* (*campaignLevelKey)(int index) = nullptr;   // a level entry's text of the current campaign; null past the list
    bool (*doGameLua)(const char* text, const char* chunkName) = nullptr;   // in the game's Lua state

    // The render device.
    void (*screenSize)(int* width, int* height, bool* widescreen) = nullptr;
    float (*brightness)() = nullptr;      // -1 to 1

    // The directly drawn HUD and the save data.
    void (*setHudSwitches)(bool show) = nullptr;   // enemy status bars and target brackets
    void (*resetAdvancedPowerIcons)() = nullptr;
    void (*resetNonKivraUI)() = nullptr;
    bool (*subtitlesOn)() = nullptr;
    bool (*isAutoSaveAllowed)() = nullptr;
    void (*finishPendingSave)() = nullptr;   // waits (a few frames at most) for a save handed to the platform

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

UIServices& GetUIServices();
void ResetUIServices();   // every slot open again (tests)

} // namespace Morvek
