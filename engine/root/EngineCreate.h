// Creating the engine with every manager in its fixed order, and tearing the
// engine's own part down at the end of the run.
#pragma once

class MorvekEngine;

namespace Morvek {
struct EngineStartupOptions;
struct PhysicsCompHooks;
}

MorvekEngine* MorvekCreateEngine(const Morvek::EngineStartupOptions& options, int deviceArgA, int deviceArgB);
void MorvekCreateManagers(MorvekEngine* engine, const Morvek::EngineStartupOptions& options, int deviceArgA, int deviceArgB);
void MorvekApplyStartupOptions(MorvekEngine* engine, const Morvek::EngineStartupOptions& options);
void MorvekReadEngineSettings(MorvekEngine* engine);   // "Plenk\EngineSettings\DefaultSettings.engine.xml", locked for the run
void MorvekCreatePhysics(bool flag);
void MorvekPhysicsStepCallback(float dt);   // the physics world's step callback
void MorvekRegisterEnginePlugIns();
// What the physics components ask of their entities' animation and
// characters; with it, a character's motion through the frame: playback
// reads and feeds the character's motion delta, and the physics components
// take its velocity.
void MorvekBindPhysicsCompHooks(Morvek::PhysicsCompHooks& hooks);
void MorvekBindCharacterMotion(Morvek::PhysicsCompHooks& hooks);
void MorvekEngineShutdown();
void MorvekBindUIServices();   // the UI manager's services from the engine
void MorvekBindDebugMenu();    // the debug menus' input, pause and drawing (with the UI's services)
// Frees every manager the engine made and clears its pointer. The game's own
// run ends the process instead; tests and tools that make the engine more
// than once call it after MorvekEngineShutdown.
void MorvekDestroyManagers();

// Where the window goes: both of windowX and windowY at -1 centre it on a
// screen of the given size (a double-wide desktop counts as half its width).
void MorvekPlaceWindow(const Morvek::EngineStartupOptions& options, int screenWidth, int screenHeight, int* x, int* y);

// Ends the process at once with the code, after giving the display back.
[[noreturn]] void MorvekExitProcess(int code);

constexpr int kExitDeviceFailure = 1092;
